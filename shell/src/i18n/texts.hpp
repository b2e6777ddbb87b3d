#pragma once
// The shell's own texts: 71 keys, each in all seven locales.
#include <array>
#include <cstddef>
#include <string_view>

namespace halvoris::i18n::texts {

inline constexpr std::size_t kLocaleCount = 7;
inline constexpr std::size_t kKeyCount = 71;
inline constexpr std::array<std::string_view, kLocaleCount> kLocales = {"de", "en", "es",   "fr",
                                                                        "it", "pt", "pt_BR"};

struct KeyTexts {
  std::string_view key;
  std::array<std::string_view, kLocaleCount> texts;  // in the order of kLocales
};

extern const std::array<KeyTexts, kKeyCount> kTable;

}  // namespace halvoris::i18n::texts
