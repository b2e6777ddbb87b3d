/*
 * Checks how launcher search ranks applications: the points an entry earns for a query, the order
 * of the hits, text matching that ignores case, and the result picked by index. A score adds up a
 * name part, the best match among stem, program and window class, and a small bonus for the
 * comment. The entry constants are shared by several tables, so changing one can shift
 * expectations far from it. Tests of the launcher state fill in the applications and the query
 * first and then read the results, which have to keep up with both.
 */
#include "launcher/search.hpp"

#include <gtest/gtest.h>

#include "launcher/mod.hpp"

#include <optional>
#include <string>
#include <vector>

namespace halvoris::launcher {
namespace {

// Optional texts left out stay empty, so an entry built without a comment or window class cannot
// earn points from them.
AppEntry entry(std::string id, std::string name, std::string exec, std::optional<std::string> comment = {},
               std::optional<std::string> wm_class = {}) {
  AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  e.comment = std::move(comment);
  e.startup_wm_class = std::move(wm_class);
  return e;
}

struct ScoreCase {
  const char* label;
  AppEntry app;
  const char* query;
  // An empty value means the entry is no hit at all and is left out of the results; it is not the
  // same as a score of zero.
  std::optional<std::int32_t> expected;
};

class ScoreTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreTest, ScoresTheEntry) {
  const auto& c = GetParam();
  // The raw text goes through Query first, which is why upper-case queries such as "FIRE" are
  // expected to score like "fire".
  EXPECT_EQ(score(c.app, Query(c.query)), c.expected);
}

// Name, stem and program all begin alike here, so "fire" earns 50 for the name and 40 once for
// stem and program together, 90 in all. The f in "freely" adds 10 for the query "f", giving 100.
const AppEntry kFirefox = entry("firefox.desktop", "Firefox", "firefox %u", "Browse the Web freely");
const AppEntry kTerminal = entry("org.example.Terminal.desktop", "Terminal", "console");
const AppEntry kFiles = entry("org.example.Files.desktop", "Files", "nautilus --new-window");
// "alarm" and "timers" occur in the comment alone, and a comment adds points to a hit but does not
// make one.
const AppEntry kClock = entry("clock.desktop", "Clock", "gnome-clocks", "Alarms and timers");
const AppEntry kCode = entry("code-oss.desktop", "Code", "/usr/share/code/code --unity-launch %F", "Code editor");
const AppEntry kChat = entry("org.example.Chat.desktop", "Chat", "flatpak run org.example.Chat", {}, "electron-chat");
// For "gimp" the stem is equal (80) and the program merely begins with it (40). The better one
// counts, so the result is 80 and not 120.
const AppEntry kGimp = entry("gimp.desktop", "GNU Image Manipulation Program", "/usr/bin/gimp-2.10 %U");
const AppEntry kEditeur = entry("editeur.desktop", "Éditeur", "ed");
// This id and the next differ in letter case. ".DESKTOP" is not stripped, so the stem still equals
// the whole query "odd.desktop"; ".desktop" is stripped, which leaves "odd" and no match.
const AppEntry kUpperSuffix = entry("Odd.DESKTOP", "W", "w");
const AppEntry kLowerSuffix = entry("odd.desktop", "W", "w");
const AppEntry kNoCommand = entry("blank.desktop", "Blank", "   ");

// The name gives 100 when equal, 50 when it begins with the query and 25 when it contains it; stem
// and program give 80, 40 and 20 on the same scale. The highest case is "code" on kCode: 100 for
// the name, 80 for the program and 10 for the comment, 190 in total.
INSTANTIATE_TEST_SUITE_P(
    Search, ScoreTest,
    ::testing::Values(
        ScoreCase{"name_and_stem_begin", kFirefox, "fire", 90},
        ScoreCase{"name_equals_stem_and_program_equal", kFirefox, "firefox", 180},
        ScoreCase{"comment_adds_to_a_hit", kFirefox, "f", 100},
        ScoreCase{"name_begins_stem_contains", kTerminal, "term", 70},
        ScoreCase{"program_only", kFiles, "naut", 40},
        ScoreCase{"comment_alone_is_no_hit", kClock, "alarm", std::nullopt},
        ScoreCase{"highest_possible", kCode, "code", kMaxScore},
        ScoreCase{"program_after_last_slash", kCode, "code --unity", std::nullopt},
        ScoreCase{"window_class_begins", kChat, "electron", 40},
        ScoreCase{"program_is_the_first_word", kChat, "flatpak", 80},
        ScoreCase{"later_words_are_not_the_program", kChat, "run", std::nullopt},
        ScoreCase{"stem_equals_beats_program_begins", kGimp, "gimp", 80},
        ScoreCase{"directories_of_the_program_do_not_match", kGimp, "bin", std::nullopt},
        ScoreCase{"upper_case_query", kFirefox, "FIRE", 90},
        ScoreCase{"non_ascii_folded", kEditeur, "ÉDIT", 50},
        ScoreCase{"non_ascii_query_against_lower", kEditeur, "éditeur", 100},
        ScoreCase{"suffix_test_is_case_sensitive", kUpperSuffix, "odd.desktop", 80},
        ScoreCase{"suffix_dropped_from_stem", kLowerSuffix, "odd.desktop", std::nullopt},
        ScoreCase{"blank_command_has_an_empty_program", kNoCommand, "bl", 90},
        ScoreCase{"no_field_contains", kFirefox, "zzz", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

struct OrderCase {
  const char* label;
  const char* query;
  std::vector<std::string> ids;
};

class SearchOrderTest : public ::testing::TestWithParam<OrderCase> {
 protected:
  // Sorted by name, as discovery gives the list.
  std::vector<AppEntry> apps = {
      entry("alpha-notes.desktop", "Alpha Notes", "alpha"),
      entry("beta-notes.desktop", "Beta Notes", "beta"),
      kChat,
      kClock,
      kFiles,
      kFirefox,
      entry("notes.desktop", "Notes", "notes"),
      kTerminal,
  };
};

TEST_P(SearchOrderTest, ReturnsBestFirst) {
  const auto& c = GetParam();
  std::vector<std::string> ids;
  // Comparing the collected ids as a whole checks the order and the number of hits together. For
  // "fi" Firefox scores 50 + 40 and Files 50 + 20, so Firefox comes first although Files stands
  // earlier in the list.
  for (const auto& e : search(apps, c.query)) ids.push_back(e.id);
  EXPECT_EQ(ids, c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchOrderTest,
    ::testing::Values(
        // Notes: name 100 + stem and program 80; the other two 25 + 20 each and keep their order.
        OrderCase{"ties_keep_list_order", "notes", {"notes.desktop", "alpha-notes.desktop", "beta-notes.desktop"}},
        OrderCase{"upper_case_same_order", "NOTES", {"notes.desktop", "alpha-notes.desktop", "beta-notes.desktop"}},
        OrderCase{"comment_only_entry_left_out", "timers", {}},
        OrderCase{"mixed_fields", "fi", {"firefox.desktop", "org.example.Files.desktop"}},
        OrderCase{"nothing_matches", "qqq", {}}),
    [](const auto& info) { return std::string(info.param.label); });

struct ContainsCase {
  const char* label;
  const char* query;
  const char* text;
  bool expected;
};

class ContainsTest : public ::testing::TestWithParam<ContainsCase> {};

// Case folding goes beyond ASCII: "ΣΟΦ" is found in "σοφία" and "É" in "café". An empty query is
// contained in any text, even an empty one.
TEST_P(ContainsTest, FoldsBothSides) {
  const auto& c = GetParam();
  EXPECT_EQ(contains_ignore_case(Query(c.query), c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Search, ContainsTest,
                         ::testing::Values(ContainsCase{"empty_query_in_empty_text", "", "", true},
                                           ContainsCase{"empty_query", "", "Firefox", true},
                                           ContainsCase{"ascii_mixed_case", "FoX", "fIrEfOx", true},
                                           ContainsCase{"greek", "ΣΟΦ", "σοφία", true},
                                           ContainsCase{"accented_upper", "É", "café", true},
                                           ContainsCase{"longer_query", "firefoxes", "Firefox", false},
                                           ContainsCase{"invalid_utf8_does_not_match_letters", "a", "\xff\xfe", false}),
                         [](const auto& info) { return std::string(info.param.label); });

struct SelectedCase {
  const char* label;
  const char* query;
  std::size_t selected;
  std::optional<std::string> id;
};

class SelectedResultTest : public ::testing::TestWithParam<SelectedCase> {};

// The launcher answers from the results it keeps for its query.
TEST_P(SelectedResultTest, PicksFromTheResults) {
  const auto& c = GetParam();
  LauncherState state;
  state.apps = {kFiles, kFirefox, kTerminal};
  state.query = c.query;
  // The index counts into the ranked results, not into apps: with "fi", index 0 is Firefox
  // although Files is apps[0]. An index beyond the two hits gives no id.
  state.selected = c.selected;
  EXPECT_EQ(selected_result_id(state), c.id);
}

// The results the launcher keeps follow its query as it is typed, erased and typed again, and a list of
// applications put in place of the old one is searched afresh.
TEST(LauncherResults, FollowTheQueryAndTheList) {
  LauncherState state;
  state.apps = {kFiles, kFirefox, kTerminal};
  // The order of the queries matters: going from "fir" back to "fi" must bring Files back, and
  // "zzz" followed by "fi" must recover from an empty result. Results that were merely narrowed
  // from the previous ones would fail here.
  for (const char* q : {"f", "fi", "fir", "fi", "", "t", "zzz", "fi"}) {
    state.query = q;
    EXPECT_EQ(state.results(), search_hits(state.apps, q)) << "query \"" << q << "\"";
  }
  // The query is still "fi" from the last round, so only the list changes. Results remembered by
  // query alone would miss the new entry and stay at two.
  state.apps = {kFiles, kFirefox, kTerminal, entry("fig.desktop", "Fig", "fig")};
  EXPECT_EQ(state.results(), search_hits(state.apps, "fi"));
  EXPECT_EQ(state.results().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Search, SelectedResultTest,
    ::testing::Values(SelectedCase{"empty_query", "", 0, std::nullopt},
                      SelectedCase{"first", "fi", 0, "firefox.desktop"},
                      SelectedCase{"second", "fi", 1, "org.example.Files.desktop"},
                      SelectedCase{"past_the_results", "fi", 3, std::nullopt},
                      SelectedCase{"no_results", "zzz", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// The cursor is passed on from call to call and moves past each hit. The hits come in list order,
// not by score: 70 at index 0, then 90 at index 2 with Clock skipped. Once nothing is left, the
// cursor rests at the end of the list.
TEST(NextScoredMatch, WalksTheListAndStopsAtTheEnd) {
  const std::vector<AppEntry> apps = {kFiles, kClock, kFirefox};
  const Query q("fi");
  std::size_t cursor = 0;
  EXPECT_EQ(next_scored_match(apps, q, cursor), (ScoredMatch{50 + 20, 0}));
  EXPECT_EQ(next_scored_match(apps, q, cursor), (ScoredMatch{50 + 40, 2}));
  EXPECT_EQ(next_scored_match(apps, q, cursor), std::nullopt);
  EXPECT_EQ(cursor, apps.size());
}

}  // namespace
}  // namespace halvoris::launcher
