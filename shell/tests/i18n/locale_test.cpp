// Choosing the interface language from the locale variables and the system's locale files.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "i18n.hpp"
#include "i18n/locale.hpp"
#include "ovk/i18n.hpp"
#include "support/test_env.hpp"

namespace halvoris::i18n::locale {
namespace {

using halvoris::testing::FakeEnv;
using halvoris::testing::LocaleFrom;
using halvoris::testing::ScratchDir;
using halvoris::testing::write_file;

// An absent optional means the file is not created at all, which is not the same as an empty file.
// The chosen text is a tag of the translation table, such as "pt" for pt_PT, and not the locale as
// the variable spells it.
struct Case {
  const char* name;
  std::map<std::string, std::string> vars;
  std::optional<std::string> locale_conf;     // /etc/locale.conf, absent when none
  std::optional<std::string> default_locale;  // /etc/default/locale
  const char* chosen;
};

TEST(UiLocale, Selection) {
  // The rows pin the order in which the sources are asked: LC_ALL, LC_MESSAGES, LANG, then
  // locale.conf, then default/locale, and "en" when none fits. A source with an unusable value
  // hands over to the next one instead of ending the search, so LC_ALL=C with LANG=de_DE.UTF-8
  // gives "de".
  const Case cases[] = {
      {"pt_BR", {{"LANG", "pt_BR.UTF-8"}}, {}, {}, "pt_BR"},
      {"pt_PT falls to pt", {{"LANG", "pt_PT.UTF-8"}}, {}, {}, "pt"},
      {"en_US", {{"LANG", "en_US.UTF-8"}}, {}, {}, "en"},
      {"bare language", {{"LANG", "fr"}}, {}, {}, "fr"},
      {"modifier kept, language matches", {{"LANG", "de_DE@euro"}}, {}, {}, "de"},
      {"LC_ALL C hands over", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {}, {}, "de"},
      {"LC_ALL C.UTF-8 hands over", {{"LC_ALL", "C.UTF-8"}, {"LANG", "it_IT.UTF-8"}}, {}, {}, "it"},
      {"POSIX hands over", {{"LC_ALL", "POSIX"}, {"LANG", "es"}}, {}, {}, "es"},
      {"lower-case posix is no keyword and matches nothing", {{"LC_ALL", "posix"}}, {}, {}, "en"},
      {"LC_ALL wins", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}, {}, {}, "fr"},
      {"unknown LC_MESSAGES hands over",
       {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "es_ES.UTF-8"}},
       {},
       {},
       "es"},
      {"dash is no separator", {{"LANG", "de-DE"}}, {}, {}, "en"},
      {"case matters", {{"LANG", "DE_de"}}, {}, {}, "en"},
      {"blanks only", {{"LC_ALL", "  \t "}, {"LANG", "pt"}}, {}, {}, "pt"},
      {"empty value", {{"LC_ALL", ""}, {"LANG", "it"}}, {}, {}, "it"},
      {"unicode blanks trimmed",
       {{"LANG",
         "\xC2\xA0"
         "fr_FR.UTF-8\xE2\x80\x83"}},
       {},
       {},
       "fr"},
      {"locale.conf quoted", {}, "LANG=\"it_IT.UTF-8\"\n", {}, "it"},
      {"locale.conf CRLF", {}, "LC_TIME=C\r\nLANG=\"it_IT.UTF-8\"\r\n", {}, "it"},
      {"locale.conf single quotes", {}, "LANG='it_IT'\n", "LANG=de_DE\n", "de"},
      {"blank before quote keeps it", {}, "LANG= \"es\"\n", {}, "en"},
      {"only the first LANG= line", {}, "LANG=ja_JP.UTF-8\nLANG=fr_FR.UTF-8\n", "LANG=es_ES\n", "es"},
      {"indented, exported and commented lines don't count",
       {},
       " LANG=fr\nexport LANG=fr\n#LANG=fr\nLANGUAGE=fr\n",
       "LANG=pt_BR.UTF-8",
       "pt_BR"},
      {"locale.conf without LANG", {}, "LC_ALL=de\n", "LANG=fr\n", "fr"},
      {"locale.conf not UTF-8", {}, "LANG=de\n\xff\n", "LANG=es\n", "es"},
      {"default/locale alone", {}, {}, "LANG=\"pt_PT.UTF-8\"\n", "pt"},
      {"environment before files", {{"LANG", "de"}}, "LANG=fr\n", {}, "de"},
      {"unusable environment, then files", {{"LANG", "C"}}, "LANG=fr\n", {}, "fr"},
      {"nothing at all", {}, {}, {}, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each row, so that no row finds a file written by the row before.
    ScratchDir root;
    if (c.locale_conf) write_file(root.path() / "etc" / "locale.conf", *c.locale_conf);
    if (c.default_locale) write_file(root.path() / "etc" / "default" / "locale", *c.default_locale);
    FakeEnv fake(c.vars);
    // Points the lookup at the files just written instead of the machine's own /etc.
    fake.root = root.path();
    EXPECT_EQ(choose_ui_locale(fake.env()), c.chosen);
  }
}

TEST(UiLocale, NormalizeAndMatch) {
  // Blanks go first, then everything from the dot on, so "@euro" disappears along with ".UTF-8".
  EXPECT_EQ(normalize_locale(" de_DE.UTF-8@euro "), "de_DE");
  // Without a dot nothing is cut and the modifier stays; the match still finds "de" from the part
  // before the underscore.
  EXPECT_EQ(normalize_locale("de_DE@euro"), "de_DE@euro");
  // An empty result is still a value, unlike the keyword C, which gives none; the matching step is
  // what turns the empty string down.
  EXPECT_EQ(normalize_locale(".UTF-8"), "");
  EXPECT_EQ(normalize_locale("C"), std::nullopt);
  // An exact entry comes before the bare language: pt_BR has its own texts, while pt_AO has none
  // and ends at "pt".
  EXPECT_EQ(match_available_locale("pt_BR"), "pt_BR");
  EXPECT_EQ(match_available_locale("pt_AO"), "pt");
  EXPECT_EQ(match_available_locale(""), std::nullopt);
  // Matching strips no quotes, so a quoted value must lose them while the file is read or it is
  // unusable.
  EXPECT_EQ(match_available_locale("'it_IT'"), std::nullopt);
}

TEST(UiLocale, SelectSetsTheCurrentLocale) {
  // The table has no es_MX, so the current locale becomes "es", the entry that matched.
  FakeEnv fake(std::map<std::string, std::string>{{"LC_MESSAGES", "es_MX.UTF-8"}});
  select_ui_locale(fake.env());
  EXPECT_EQ(current_locale(), "es");
  EXPECT_EQ(tr("qs_sound"), "Sonido");
  // The locale is shared by the whole process, so a later test would otherwise start in Spanish.
  set_current_locale("en");
}

// One choice serves the shell's texts and the toolkit's (the text menu, the calendar's names), and every
// new choice reaches both: the rows run in order, each changing the language of the one before.
TEST(UiLocale, EachChoiceReachesTheShellAndTheToolkitTexts) {
  struct Row {
    const char* lang;
    const char* shell_sound;  // "qs_sound"
    const char* toolkit_cut;  // "context_menu.cut"
  };
  // Both Portuguese rows say "Som", so between them the toolkit's word alone shows that the choice
  // changed. The last row goes back to English from another language.
  const Row rows[] = {
      {"de_DE.UTF-8", "Ton", "Ausschneiden"},
      {"pt_BR.UTF-8", "Som", "Recortar"},
      {"pt_PT.UTF-8", "Som", "Cortar"},
      {"it_IT.UTF-8", "Audio", "Taglia"},
      {"C", "Sound", "Cut"},
  };
  LocaleFrom english("C");  // and English again at the end
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    // The temporary FakeEnv lives to the end of this statement, so nothing that refers to it may
    // be used after the call.
    select_ui_locale(FakeEnv(std::map<std::string, std::string>{{"LANG", r.lang}}).env());
    EXPECT_EQ(tr("qs_sound"), r.shell_sound);
    EXPECT_EQ(ovk::i18n::tr("context_menu.cut"), r.toolkit_cut);
  }
}

}  // namespace
}  // namespace halvoris::i18n::locale
