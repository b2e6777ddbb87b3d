/*
 * Stores texts by locale and key, resolves a key for the current locale and fills in placeholders.
 * A tr call copies the current locale, tries that tag, then shorter ones, then "en", and falls
 * back to the key itself. Lookups hand out views into one static table, so a text is copied only
 * when tr builds its result.
 */
#include "i18n.hpp"

#include "i18n/texts.hpp"
#include "ovk/i18n.hpp"

namespace halvoris::i18n {

void Translations::add(std::string_view locale, std::string_view key, std::string_view text) {
  // Searching by view first spares building a locale string when the locale is already there. A
  // repeated key takes the later text.
  auto it = texts_.find(locale);
  if (it == texts_.end())
    it = texts_.emplace(std::string(locale), std::map<std::string, std::string, std::less<>>{}).first;
  it->second.insert_or_assign(std::string(key), std::string(text));
}

std::optional<std::string_view> Translations::lookup(std::string_view locale, std::string_view key) const {
  auto it = texts_.find(locale);
  if (it == texts_.end()) return std::nullopt;
  auto text = it->second.find(key);
  if (text == it->second.end()) return std::nullopt;
  return std::string_view(text->second);
}

std::vector<std::string_view> Translations::locales() const {
  std::vector<std::string_view> out;
  for (const auto& [locale, keys] : texts_) {
    if (!keys.empty()) out.emplace_back(locale);
  }
  return out;
}

Translations load_translations() {
  Translations t;
  for (const texts::KeyTexts& row : texts::kTable) {
    for (std::size_t i = 0; i < texts::kLocaleCount; ++i) t.add(texts::kLocales[i], row.key, row.texts[i]);
  }
  return t;
}

const Translations& translations() {
  // Initialised once even when several threads arrive together, and const afterwards, so the views
  // lookup returns stay valid while the table lives.
  static const Translations table = load_translations();
  return table;
}

// The shell keeps no tag of its own: its texts and the toolkit's (calendar names, the text menu) read the
// one interface locale, so a change can never reach one table and miss the other.
std::string current_locale() {
  return *ovk::i18n::ui_locale();
}

void set_current_locale(std::string locale) {
  ovk::i18n::set_ui_locale(std::move(locale));
}

std::optional<std::string_view> lookup_fallback(std::string_view locale) {
  const std::size_t dash = locale.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // "de-x-foo" is cut to "de-x", and the loop then leaves "de". The result is a view into the
  // caller's string.
  std::string_view part = locale.substr(0, dash);
  while (part.ends_with("-x")) part.remove_suffix(2);
  return part;
}

std::optional<std::string_view> try_translate(std::string_view locale, std::string_view key) {
  const Translations& table = translations();
  std::optional<std::string_view> tag = locale;
  // Each fallback is shorter than the tag before it, so the loop ends.
  while (tag) {
    if (auto text = table.lookup(*tag, key)) return text;
    tag = lookup_fallback(*tag);
  }
  return table.lookup("en", key);
}

std::string replace_placeholders(std::string_view text, std::span<const std::string_view> names,
                                 std::span<const std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // compare clamps its count at the end of the text, so a lone final '%' is simply copied.
    if (text.compare(i, 2, "%{") == 0) {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        const std::string_view name = text.substr(i + 2, close - i - 2);
        bool replaced = false;
        // The first matching name wins, and a name without a value at its index counts as unknown.
        for (std::size_t n = 0; n < names.size() && n < values.size(); ++n) {
          if (names[n] == name) {
            out += values[n];
            replaced = true;
            break;
          }
        }
        if (!replaced) out += text.substr(i, close - i + 1);
        // Scanning resumes after the brace in the source text, so placeholders inside an inserted
        // value are not expanded. For "%{n} files", close is 3 and i becomes 4.
        i = close + 1;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::string tr(std::string_view key) {
  const std::string locale = current_locale();
  return std::string(try_translate(locale, key).value_or(key));
}

std::string tr(std::string_view key, std::string_view name, std::string_view value) {
  const std::string locale = current_locale();
  const std::string_view text = try_translate(locale, key).value_or(key);
  const std::string_view names[] = {name};
  const std::string_view values[] = {value};
  return replace_placeholders(text, names, values);
}

}  // namespace halvoris::i18n
