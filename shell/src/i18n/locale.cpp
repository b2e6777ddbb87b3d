/*
 * Picks the interface locale by trying sources in a fixed order until one yields a locale the text
 * table holds. Variables and files share one path: the raw value is normalized, then matched
 * against the table. An unusable value counts as absent, so the search moves on to the next
 * source.
 */
#include "i18n/locale.hpp"

#include <algorithm>

#include "config/file.hpp"
#include "config/utf8.hpp"
#include "i18n.hpp"

namespace halvoris::i18n::locale {
namespace {

std::optional<std::string> from_value(std::string_view value) {
  auto candidate = normalize_locale(value);
  if (!candidate) return std::nullopt;
  return match_available_locale(std::move(*candidate));
}

// Only the first line that starts with "LANG=" counts; when its value is unusable, later ones are not read.
std::optional<std::string> from_file(const std::filesystem::path& path) {
  auto text = config::file::read_all(path, config::file::kLocaleFileMaxBytes);
  if (!text || !config::utf8::is_valid(*text)) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    // Without a line feed, nl is npos and substr takes the whole rest, so an unterminated last
    // line is still read.
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("LANG=")) continue;
    std::string_view value = line.substr(5);
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    return from_value(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> normalize_locale(std::string_view value) {
  const std::string_view trimmed = config::utf8::trim_white_space(value);
  if (trimmed.empty() || trimmed == "C" || trimmed == "POSIX") return std::nullopt;
  // "C.UTF-8" passes the test above and becomes "C", which is then rejected by the matching unless
  // the table has such a locale.
  return std::string(trimmed.substr(0, trimmed.find('.')));
}

std::optional<std::string> match_available_locale(std::string candidate) {
  const std::vector<std::string_view> available = translations().locales();
  auto is_available = [&](std::string_view tag) {
    return std::find(available.begin(), available.end(), tag) != available.end();
  };
  if (is_available(candidate)) return candidate;
  // "de_AT" is not in the table, so "de" is tried. "pt_BR" has its own texts and was already
  // returned whole.
  std::string language = candidate.substr(0, candidate.find('_'));
  if (is_available(language)) return language;
  return std::nullopt;
}

std::string choose_ui_locale(const config::xdg::Environment& env) {
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = env.var(name);
    if (!value) continue;
    // LC_ALL=C does not end the search: with LANG=de_DE.UTF-8 the result is still "de".
    if (auto match = from_value(*value)) return *match;
  }
  for (std::string_view file : {"/etc/locale.conf", "/etc/default/locale"}) {
    if (auto match = from_file(env.system_path(file))) return *match;
  }
  return "en";
}

void select_ui_locale() {
  select_ui_locale(config::xdg::Environment::process());
}

void select_ui_locale(const config::xdg::Environment& env) {
  set_current_locale(choose_ui_locale(env));
}

}  // namespace halvoris::i18n::locale
