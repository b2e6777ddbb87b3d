#pragma once
// Filtering the launcher's application list by the typed query, best match first. Nothing is indexed:
// every call folds each compared field of every entry anew, which stays well inside a keystroke for a
// thousand applications.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/app_grid.hpp"

namespace halvoris::launcher {

// `text` in the form search compares: Unicode lower case (ill-formed UTF-8 bytes kept as they are).
[[nodiscard]] std::string fold_case(std::string_view text);

// The query folded once, so scanning a list does not fold it again for every entry.
class Query {
 public:
  explicit Query(std::string_view text) : folded_(fold_case(text)) {}
  [[nodiscard]] std::string_view folded() const { return folded_; }

 private:
  std::string folded_;
};

// True when the lower-case text contains the lower-case query (Unicode lower-casing in the root locale,
// then a plain substring test). Every text contains the empty query.
[[nodiscard]] bool contains_ignore_case(const Query& query, std::string_view text);

// A hit: its score and its place in the application list.
struct ScoredMatch {
  std::int32_t score = 0;
  std::size_t index = 0;
  bool operator==(const ScoredMatch&) const = default;
};

// Highest score a hit can reach: the name equals the query (100), the id stem, program or window class
// equals it (80), and the comment contains it (10).
inline constexpr std::int32_t kMaxScore = 190;

// The entry's score for the query; none when it is not a hit (a comment alone never makes one).
[[nodiscard]] std::optional<std::int32_t> score(const AppEntry& entry, const Query& query);

// The first hit at or after `cursor`, which is left just past it (at the end when there is none).
[[nodiscard]] std::optional<ScoredMatch> next_scored_match(std::span<const AppEntry> apps, const Query& query,
                                                           std::size_t& cursor);

// Every hit, best first; hits of equal score keep the list's order. The views use this: it copies no
// entry, which is most of what `search` costs when a short query matches nearly everything.
[[nodiscard]] std::vector<ScoredMatch> search_hits(std::span<const AppEntry> apps, std::string_view query);

// The matching entries (copies), best first.
[[nodiscard]] std::vector<AppEntry> search(std::span<const AppEntry> apps, std::string_view query);

}  // namespace halvoris::launcher
