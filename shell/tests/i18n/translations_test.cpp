// The shell's translation table: completeness, placeholders, lookups with fallback, and filling.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "i18n.hpp"

namespace halvoris::i18n {
namespace {

// Kept sorted, because the first test compares this list with the table's own, order included. A
// new language has to go in at its sorted place.
const std::vector<std::string> kLocales = {"de", "en", "es", "fr", "it", "pt", "pt_BR"};

// Every key the screens ask for, with the one placeholder its texts carry ("" for none).
const std::map<std::string, std::string> kKeys = {
    {"appinfo_app_id", "id"},
    {"appinfo_close", ""},
    {"appinfo_executable", "exec"},
    {"appinfo_not_found", ""},
    {"calendar_next_month", ""},
    {"calendar_previous_month", ""},
    {"calendar_title", ""},
    {"dock_title", ""},
    {"editmenu_cancel", ""},
    {"editmenu_close", ""},
    {"editmenu_info", ""},
    {"editmenu_remove", ""},
    {"editmenu_uninstall", ""},
    {"endsession_cancel", ""},
    {"endsession_close_anyway", ""},
    {"endsession_close_first", ""},
    {"endsession_closing", ""},
    {"endsession_force", ""},
    {"endsession_open_apps", ""},
    {"endsession_stuck_hint", ""},
    {"endsession_stuck_title", ""},
    {"endsession_title_logout", ""},
    {"endsession_title_poweroff", ""},
    {"endsession_title_reboot", ""},
    {"homescreen_empty_hint", ""},
    {"homescreen_empty_title", ""},
    {"homescreen_page", "number"},
    {"launcher_all", ""},
    {"launcher_close", ""},
    {"launcher_no_apps", ""},
    {"launcher_no_match", "query"},
    {"launcher_pinned", ""},
    {"launcher_recents", ""},
    {"launcher_search_placeholder", ""},
    {"launcher_title", ""},
    {"osd_brightness", "value"},
    {"osd_muted", ""},
    {"osd_unmuted", ""},
    {"osd_volume", "value"},
    {"power_cancel", ""},
    {"power_lock_screen", ""},
    {"power_log_out", ""},
    {"power_menu_title", ""},
    {"power_off", ""},
    {"power_restart", ""},
    {"power_suspend", ""},
    {"qs_airplane_mode", ""},
    {"qs_bluetooth", ""},
    {"qs_brightness", ""},
    {"qs_dark_mode", ""},
    {"qs_display", ""},
    {"qs_do_not_disturb", ""},
    {"qs_flashlight", ""},
    {"qs_media_next", ""},
    {"qs_media_pause", ""},
    {"qs_media_play", ""},
    {"qs_media_previous", ""},
    {"qs_mobile_data", ""},
    {"qs_no_playback_history", ""},
    {"qs_rotation_lock", ""},
    {"qs_settings", ""},
    {"qs_sound", ""},
    {"qs_status_connected", ""},
    {"qs_status_off", ""},
    {"qs_status_on", ""},
    {"qs_title", ""},
    {"qs_volume", ""},
    {"qs_vpn", ""},
    {"qs_wifi", ""},
    {"uninstall_fallback_name", ""},
    {"uninstall_not_implemented", "name"},
};

// Collects the names between "%{" and "}" in the order they stand, repeats included. In "Volume
// %{value}%" the opening is at 7 and the brace at 14, so the five characters from 9 on give
// "value".
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> out;
  // The search goes on just behind the opening, not behind the closing brace, so an opening inside
  // a name is reported too: "%{a%{b}" gives "a%{b" and "b", and the comparison with the expected
  // name fails.
  for (std::size_t i = text.find("%{"); i != std::string_view::npos; i = text.find("%{", i + 2)) {
    const std::size_t close = text.find('}', i);
    // With no brace from here on, no later opening can be closed either, so the scan may stop.
    if (close == std::string_view::npos) break;
    out.emplace_back(text.substr(i + 2, close - i - 2));
  }
  return out;
}

// Restores the process-wide locale after a test that changes it.
class CurrentLocale : public ::testing::Test {
 protected:
  // Doing this in the destructor covers a test that a failed ASSERT leaves early.
  ~CurrentLocale() override { set_current_locale("en"); }
};

TEST(Translations, EveryKeyInEveryLocaleWithItsPlaceholder) {
  // The table is checked from both sides: its list of locales must equal the expected one, and
  // then each pair of locale and key must have a text.
  const Translations& table = translations();
  std::vector<std::string> locales;
  for (auto l : table.locales()) locales.emplace_back(l);
  EXPECT_EQ(locales, kLocales);
  // A key dropped from the list above would simply go unchecked, and one entered twice collapses
  // in the map. The fixed count catches both, and has to change together with the list.
  ASSERT_EQ(kKeys.size(), 71u);
  for (const auto& [key, placeholder] : kKeys) {
    // A list rather than a flag, so that the comparison demands the placeholder exactly once and
    // no other beside it.
    const std::vector<std::string> expected =
        placeholder.empty() ? std::vector<std::string>{} : std::vector<std::string>{placeholder};
    for (const auto& locale : kLocales) {
      // This lookup has no fallback, so pt_BR needs an entry of its own for each key even where
      // its text equals that of pt.
      auto text = table.lookup(locale, key);
      // It has to be an ASSERT, since the next checks dereference the text.
      ASSERT_TRUE(text) << locale << " lacks " << key;
      EXPECT_FALSE(text->empty()) << locale << " " << key;
      EXPECT_EQ(placeholders(*text), expected) << locale << " " << key << ": " << *text;
    }
  }
}

TEST(Translations, LoadBuildsAFreshTableWithNothingElse) {
  // Built separately from the shared table that translations() returns, so the loading itself is
  // under test.
  const Translations fresh = load_translations();
  for (const auto& locale : kLocales) {
    EXPECT_FALSE(fresh.lookup(locale, "not_a_key")) << locale;
  }
  // The table is asked for the exact tag. The dash form and the empty tag get an answer in
  // try_translate, which walks the fallbacks, and not here.
  EXPECT_FALSE(fresh.lookup("pt-BR", "qs_display"));
  EXPECT_FALSE(fresh.lookup("", "qs_display"));
}

TEST(Translations, TextsAsWritten) {
  struct Case {
    const char* locale;
    const char* key;
    const char* text;
  } cases[] = {
      {"pt_BR", "qs_display", "Tela"},
      {"pt", "qs_display", "Ecrã"},
      {"de", "qs_display", "Bildschirm"},
      {"en", "qs_wifi", "WiFi"},
      {"de", "qs_wifi", "WLAN"},
      {"en", "launcher_no_match", "No apps match \"%{query}\""},
      {"fr", "launcher_no_match", "Aucune application ne correspond à \"%{query}\""},
      {"en", "endsession_closing", "Closing applications…"},
      {"fr", "endsession_close_first", "Fermer d’abord les applications"},
      {"es", "endsession_title_logout", "¿Cerrar sesión?"},
      {"it", "uninstall_not_implemented", "Disinstalla %{name} — non implementato"},
      {"en", "uninstall_not_implemented", "Uninstall %{name} — not implemented"},
      {"pt_BR", "power_log_out", "Sair"},
      {"de", "qs_do_not_disturb", "Nicht stören"},
      {"en", "homescreen_page", "Page %{number}"},
      {"fr", "power_menu_title", "Menu d'alimentation"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translations().lookup(c.locale, c.key), c.text) << c.locale << " " << c.key;
  }
}

// The tag loses its last dash and what follows, then any one-character part left at the end:
// "en-x-private" becomes "en-x" and then "en". An underscore does not separate, so "pt_BR" has no
// fallback. An empty result, as for "-", still counts as a fallback and differs from none.
TEST(Translations, LookupFallback) {
  struct Case {
    const char* tag;
    std::optional<std::string_view> fallback;
  } cases[] = {
      {"pt_BR", std::nullopt},
      {"de", std::nullopt},
      {"", std::nullopt},
      {"zh-Hant", "zh"},
      {"zh-Hant-TW", "zh-Hant"},
      {"en-x-private", "en"},
      {"-x-y", ""},
      {"a-x-x-b", "a"},
      {"de-", "de"},
      {"-", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_fallback(c.tag), c.fallback) << c.tag;
}

// The tag itself is tried first, then its fallbacks one by one, and English last: "de-AT-x-foo"
// goes to "de-AT" and then to "de", which has the text. Only a key that English lacks as well
// gives none.
TEST(Translations, TryTranslateFollowsTheChain) {
  struct Case {
    const char* tag;
    const char* key;
    std::optional<std::string_view> text;
  } cases[] = {
      {"pt_BR", "qs_display", "Tela"},
      {"pt-BR", "qs_display", "Ecrã"},  // not in the table; its fallback "pt" is
      {"de-AT-x-foo", "qs_display", "Bildschirm"},
      {"xx", "qs_wifi", "WiFi"},
      {"", "qs_wifi", "WiFi"},
      {"PT_br", "qs_display", "Display"},  // case matters
      {"de", "no_such_key", std::nullopt},
      {"en", "no_such_key", std::nullopt},
      {"zz-Yy-Ww", "no_such_key", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(try_translate(c.tag, c.key), c.text) << c.tag << " " << c.key;
}

// A placeholder without a matching name stays as it stands, and so do a lone percent sign and an
// opening without its brace. An inserted value is not searched again: the value "%{value}" comes
// out unchanged, where a second pass would go round in circles.
TEST(Translations, PlaceholderReplacement) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    const char* out;
  } cases[] = {
      {"Volume %{value}%", "value", "40", "Volume 40%"},
      {"Volume %{value}%", "value", "0", "Volume 0%"},
      {"Volume %{value}%", "other", "40", "Volume %{value}%"},
      {"%{a}%{a} %{b}", "a", "x", "xx %{b}"},
      {"100% sure %", "value", "1", "100% sure %"},
      {"unclosed %{value", "value", "1", "unclosed %{value"},
      {"%{value}", "value", "%{value}", "%{value}"},
      {"", "value", "1", ""},
  };
  for (const auto& c : cases) {
    // Names and values are two lists paired by position, so they must be equally long.
    const std::string_view names[] = {c.name};
    const std::string_view values[] = {c.value};
    EXPECT_EQ(replace_placeholders(c.text, names, values), c.out) << c.text;
  }
}

TEST(Translations, TwoNamesAtOnce) {
  const std::string_view names[] = {"a", "b"};
  const std::string_view values[] = {"1", "2"};
  // The text uses the names in the opposite order to the list, which shows that they are found by
  // name and not by position.
  EXPECT_EQ(replace_placeholders("%{b}-%{a}-%{c}", names, values), "2-1-%{c}");
}

TEST_F(CurrentLocale, StartsAsEnglish) {
  // This holds only as long as each test that ran earlier in the process has put English back.
  EXPECT_EQ(current_locale(), "en");
}

TEST_F(CurrentLocale, ScreensSeeTheCurrentLocale) {
  // English and French have the same text here, so the step to German is the one that proves the
  // switch.
  EXPECT_EQ(tr("osd_volume", "value", "40"), "Volume 40%");
  set_current_locale("fr");
  EXPECT_EQ(tr("osd_volume", "value", "40"), "Volume 40%");
  set_current_locale("de");
  EXPECT_EQ(tr("osd_volume", "value", "40"), "Lautstärke 40%");
  EXPECT_EQ(tr("qs_sound"), "Ton");
  set_current_locale("en");
  EXPECT_EQ(tr("launcher_no_match", "query", "abc"), "No apps match \"abc\"");
  // The inner call is finished before the outer one fills its placeholder, so a translated text
  // can serve as a value in another.
  EXPECT_EQ(tr("uninstall_not_implemented", "name", tr("uninstall_fallback_name")),
            "Uninstall this app — not implemented");
  // A missing key shows the key itself, placeholders filled as usual.
  EXPECT_EQ(tr("missing_key"), "missing_key");
  EXPECT_EQ(tr("missing %{value}", "value", "7"), "missing 7");
}

}  // namespace
}  // namespace halvoris::i18n
