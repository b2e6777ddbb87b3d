#pragma once
// Reading the single values of the settings file: numbers, booleans, the theme and layout names, the lists
// and the dock and grid entries, each with its fixed error messages.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "config.hpp"

namespace halvoris::config::values {

// A reading error on its way out: the position is filled in by the first caller that knows one, and
// every table reader puts its key in front of the path.
struct Error {
  std::string message;
  std::vector<std::string> key_path;
  std::optional<SourcePosition> position;
};
template <class T>
using Result = std::expected<T, Error>;

[[nodiscard]] std::unexpected<Error> fail(std::string message);
// Gives `e` the position of `at` unless it has one already.
void locate(Error& e, const toml::source_region& at);
[[nodiscard]] SourcePosition position_of(const toml::source_region& at);

// The keys of a table in the order they stand in the text (toml++ keeps them sorted by name).
struct Entry {
  const toml::key* key;
  const toml::node* value;
};
[[nodiscard]] std::vector<Entry> in_document_order(const toml::table& t);

// True for an array made of `[[header]]` tables rather than an inline array.
[[nodiscard]] bool is_array_of_tables(const toml::node& n);

// The shortest plain decimal digits that read back as `x`, never with an exponent, ".0" when integral;
// "inf", "-inf", and `nan_text` for NaN.
[[nodiscard]] std::string plain_float(double x, std::string_view nan_text);

// How a value is named in a message: "integer `1`", "string \"x\"", "sequence", "map", ...
[[nodiscard]] std::string found(const toml::node& n);

[[nodiscard]] Result<std::uint64_t> read_u64(const toml::node& n);
[[nodiscard]] Result<float> read_f32(const toml::node& n);
[[nodiscard]] Result<bool> read_bool(const toml::node& n);
[[nodiscard]] Result<ThemePreference> read_theme(const toml::node& n);
[[nodiscard]] Result<DisplayMode> read_display_mode(const toml::node& n);
[[nodiscard]] Result<DockItem> read_dock_item(const toml::node& n);
[[nodiscard]] Result<GridItem> read_grid_item(const toml::node& n);

// An array (inline or of tables) read element by element; an element's error without a position of its
// own points at the whole element.
template <class T>
[[nodiscard]] Result<std::vector<T>> read_list(const toml::node& n,
                                               const std::function<Result<T>(const toml::node&)>& element) {
  const toml::array* a = n.as_array();
  if (a == nullptr) return fail("invalid type: " + found(n) + ", expected a sequence");
  std::vector<T> out;
  out.reserve(a->size());
  for (const toml::node& e : *a) {
    auto r = element(e);
    if (!r) {
      locate(r.error(), e.source());
      return std::unexpected(std::move(r.error()));
    }
    out.push_back(std::move(*r));
  }
  return out;
}

// The float reader's narrowing: nearest 32-bit float, infinity of the same sign past the largest.
[[nodiscard]] float narrow_to_f32(double x);

}  // namespace halvoris::config::values
