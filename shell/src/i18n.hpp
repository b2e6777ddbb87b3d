#pragma once
// The shell's translated texts: a table by locale and key, the process-wide current locale, the lookup
// with its fallback chain to "en", and the filling of %{name} placeholders.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris::i18n {

// A table of texts by locale and key.
class Translations {
 public:
  void add(std::string_view locale, std::string_view key, std::string_view text);
  // The text under exactly (locale, key); a view into the table.
  [[nodiscard]] std::optional<std::string_view> lookup(std::string_view locale, std::string_view key) const;
  // The locales that have at least one text, in byte order.
  [[nodiscard]] std::vector<std::string_view> locales() const;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts_;
};

// A new table holding the shell's 497 texts.
[[nodiscard]] Translations load_translations();

// The process-wide table, built at its first use and never changed afterwards.
[[nodiscard]] const Translations& translations();

// The process-wide current locale: "en" until start-up sets it. Read and replaced as a whole; it is the
// toolkit's interface locale, so setting it also changes the language of the toolkit's own texts.
[[nodiscard]] std::string current_locale();
void set_current_locale(std::string locale);

// The tag to try after `locale`: cut at its last '-', with trailing "-x" removed; none without a '-'.
[[nodiscard]] std::optional<std::string_view> lookup_fallback(std::string_view locale);

// The key's text in `locale`, else in its fallbacks, else in "en"; none when no locale has the key.
[[nodiscard]] std::optional<std::string_view> try_translate(std::string_view locale, std::string_view key);

// `text` with every "%{name}" whose name is in `names` replaced by the value at the same index; other
// placeholders are kept as written.
[[nodiscard]] std::string replace_placeholders(std::string_view text, std::span<const std::string_view> names,
                                               std::span<const std::string_view> values);

// The text of a key as a screen shows it: the current locale's, or the key itself when none has it.
[[nodiscard]] std::string tr(std::string_view key);
// The same with its one placeholder filled in (also when the key stands in for a missing text).
[[nodiscard]] std::string tr(std::string_view key, std::string_view name, std::string_view value);

}  // namespace halvoris::i18n
