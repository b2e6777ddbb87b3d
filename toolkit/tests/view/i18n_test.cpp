/*
 * Checks the translation catalogue against a tab-separated fixture, then the lookups built on it.
 * translate takes the locale as an argument, while tr and the date names follow the process-wide
 * interface locale that set_ui_locale changes. Because that locale is shared, the tests that
 * change it use the Locale fixture, which puts en back afterwards. The last test reads the locale
 * on one thread while another changes it.
 */
#include "ovk/i18n.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ovk/widget/date_picker.hpp"

namespace ovk::i18n {
namespace {

// The expected catalogue, one key a line, texts in the locale order of the header line.
struct Expected {
  std::vector<std::string> locales;
  std::vector<std::vector<std::string>> rows;  // key, then one text per locale
};

// Splits each line at tabs. The header's first cell stands over the key column and is skipped, so
// locales[l] belongs to row[l + 1]. If the file cannot be opened, both lists stay empty and the
// comparison of locales fails first.
Expected read_expected() {
  std::ifstream in(OVK_TEST_FIXTURES "/view/toolkit_translations.tsv");
  Expected e;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
    if (header) {
      e.locales.assign(cells.begin() + 1, cells.end());
      header = false;
    } else {
      e.rows.push_back(cells);
    }
  }
  return e;
}

// Restores the interface locale after each test.
class Locale : public ::testing::Test {
 protected:
  void TearDown() override { set_ui_locale("en"); }
};

TEST(Catalogue, EveryLocaleHasEveryKeyWithItsText) {
  Expected e = read_expected();
  ASSERT_EQ(e.locales, (std::vector<std::string>{"de", "en", "es", "fr", "it", "pt", "pt_BR"}));
  ASSERT_EQ(e.rows.size(), 23u);
  const Catalogue& c = translations();
  EXPECT_EQ(c.size(), e.locales.size());
  for (std::size_t l = 0; l < e.locales.size(); ++l) {
    auto locale = c.find(e.locales[l]);
    ASSERT_NE(locale, c.end()) << "missing locale " << e.locales[l];
    // Catches surplus keys, which the loop over the expected rows would not notice.
    EXPECT_EQ(locale->second.size(), e.rows.size()) << "extra or missing keys in " << e.locales[l];
    for (const auto& row : e.rows) {
      auto text = locale->second.find(row[0]);
      ASSERT_NE(text, locale->second.end()) << e.locales[l] << " lacks " << row[0];
      EXPECT_EQ(text->second, row[l + 1]) << e.locales[l] << " " << row[0];
      EXPECT_EQ(translate(e.locales[l], row[0]), row[l + 1]);
    }
  }
}

struct FallbackCase {
  const char* name;
  const char* tag;
  const char* key;
  std::optional<std::string> want;
};

class Translate : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Translate, FallsBackByCuttingTheTagThenToEnglish) {
  const FallbackCase& c = GetParam();
  EXPECT_EQ(translate(c.tag, c.key), c.want);
}

// A tag is shortened at hyphens until a locale matches, then English is tried: de-AT is cut to de.
// pt-BR with a hyphen does not match pt_BR, so it falls to pt and gives Cortar instead of
// Recortar. de_CH has no hyphen to cut and ends at English.
INSTANTIATE_TEST_SUITE_P(
    Tags, Translate,
    ::testing::Values(FallbackCase{"exact", "fr", "context_menu.paste", "Coller"},
                      FallbackCase{"region_cut", "de-AT", "context_menu.delete", "Löschen"},
                      FallbackCase{"pt_hyphen_finds_pt", "pt-BR", "context_menu.cut", "Cortar"},
                      FallbackCase{"pt_underscore_exact", "pt_BR", "context_menu.cut", "Recortar"},
                      FallbackCase{"private_use_marker_removed", "de-x-foo", "context_menu.copy", "Kopieren"},
                      FallbackCase{"several_subtags", "it-CH-x-bar-baz", "context_menu.cut", "Taglia"},
                      FallbackCase{"unknown_language", "sv", "context_menu.copy", "Copy"},
                      FallbackCase{"unknown_with_region", "ja-JP", "date_picker.month_5", "May"},
                      FallbackCase{"empty_tag", "", "context_menu.paste", "Paste"},
                      FallbackCase{"only_dashes", "--x", "context_menu.paste", "Paste"},
                      FallbackCase{"underscore_is_not_cut", "de_CH", "context_menu.copy", "Copy"},
                      FallbackCase{"missing_key", "de", "no.such.key", std::nullopt},
                      FallbackCase{"missing_key_unknown_tag", "sv-SE", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Locale, TrFollowsTheInterfaceLocale) {
  EXPECT_EQ(*ui_locale(), "en");
  EXPECT_EQ(tr("context_menu.copy"), "Copy");

  set_ui_locale("it-CH");
  std::vector<std::string> menu;
  for (const char* k :
       {"context_menu.copy", "context_menu.cut", "context_menu.paste", "context_menu.delete"}) {
    menu.push_back(tr(k));
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"Copia", "Taglia", "Incolla", "Elimina"}));

  // The catalogue has no ja, so the texts come from English.
  set_ui_locale("ja");
  EXPECT_EQ(tr("context_menu.paste"), "Paste");
  EXPECT_EQ(tr("date_picker.month_12"), "December");
  // A key that no locale has is shown as the key itself.
  EXPECT_EQ(tr("context_menu.undo"), "context_menu.undo");
}

// Months count from 1 and weekdays from 0 for Sunday, so 13 and 7 are the first numbers past the
// end. They give a question mark, as does month 0.
TEST_F(Locale, DateNames) {
  using widget::date_picker::month_name;
  using widget::date_picker::weekday_short;
  EXPECT_EQ(month_name(0), "?");
  EXPECT_EQ(month_name(13), "?");
  EXPECT_EQ(month_name(255), "?");
  EXPECT_EQ(month_name(1), "January");
  EXPECT_EQ(weekday_short(3), "W");
  EXPECT_EQ(weekday_short(7), "?");
  EXPECT_EQ(weekday_short(0), "S");

  set_ui_locale("fr");
  EXPECT_EQ(month_name(3), "Mars");
  set_ui_locale("es");
  EXPECT_EQ(weekday_short(3), "X");
  set_ui_locale("de");
  EXPECT_EQ(month_name(12), "Dezember");
  EXPECT_EQ(weekday_short(6), "S");
}

TEST_F(Locale, ReadersSeeAWholeTagWhileItChanges) {
  std::atomic<bool> stop{false};
  // Odd steps set fr and even ones pt_BR. stop is set after the last change, which ends the loop
  // below.
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) set_ui_locale(i % 2 ? "fr" : "pt_BR");
    stop = true;
  });
  while (!stop) {
    std::string seen = *ui_locale();
    // en is allowed because the reader may run before the writer's first change. The tag and the
    // text come from separate calls and may belong to different locales, so each is checked on its
    // own.
    ASSERT_TRUE(seen == "en" || seen == "fr" || seen == "pt_BR") << seen;
    std::string text = tr("context_menu.cut");
    ASSERT_TRUE(text == "Cut" || text == "Couper" || text == "Recortar") << text;
  }
  writer.join();
}

}  // namespace
}  // namespace ovk::i18n
