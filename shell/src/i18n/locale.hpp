#pragma once
// Choosing the user-interface language once at start, from the locale variables and the system's locale
// files, among the locales the shell has texts for.
#include <optional>
#include <string>
#include <string_view>

#include "config/xdg.hpp"

namespace halvoris::i18n::locale {

// Trimmed and cut before the first '.'; none for an empty value, "C" or "POSIX".
[[nodiscard]] std::optional<std::string> normalize_locale(std::string_view value);

// The candidate itself when it is an available locale, else its part before the first '_' when that is.
[[nodiscard]] std::optional<std::string> match_available_locale(std::string candidate);

// LC_ALL, LC_MESSAGES, LANG, then the first "LANG=" line of /etc/locale.conf and of /etc/default/locale;
// "en" when none of them gives an available locale.
[[nodiscard]] std::string choose_ui_locale(const config::xdg::Environment& env);

// Makes the chosen locale the process-wide current locale.
void select_ui_locale();
void select_ui_locale(const config::xdg::Environment& env);

}  // namespace halvoris::i18n::locale
