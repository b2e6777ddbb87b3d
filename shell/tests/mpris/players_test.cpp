// The player table's rules: which player is current, and how changes and art land on a record.
#include <gtest/gtest.h>

#include "mpris/players.hpp"

namespace halvoris::mpris::bus {
namespace {

// Applies the player table's rules to plain records, with no bus or player process involved.
// player() builds a record, choose_current picks one from a table and snapshot_of turns the choice
// into a snapshot. apply_properties changes one record and may return an ArtRequest; apply_art
// later puts a fetched picture on the record if that URL is still the wanted one. The two
// parameterised suites keep their inputs and expectations in rows, and each row runs as a test of
// its own.
MprisPlayer player(std::string name, PlaybackStatus status, std::string title = "t") {
  MprisPlayer p;
  p.bus_name = std::move(name);
  p.status = status;
  p.title = std::move(title);
  return p;
}

struct ChoiceCase {
  // Becomes part of the generated test name, so it must be unique within the suite and free of
  // spaces and punctuation.
  const char* name;
  std::vector<MprisPlayer> players;
  std::string want;  // empty: the empty snapshot
};

class ChooseCurrent : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseCurrent, PicksTheBestPlayer) {
  PlayerTable table;
  // Keyed by bus name, so two players of the same name in one row would collapse into the later
  // one.
  for (const auto& p : GetParam().players) table[p.bus_name] = p;
  auto snap = snapshot_of(choose_current(table));
  EXPECT_EQ(snap.bus_name, GetParam().want);
  if (GetParam().want.empty()) {
    // With no player chosen the whole snapshot must equal a default one; an empty name alone would
    // not show leftover titles or flags.
    EXPECT_EQ(snap, MprisSnapshot{});
  }
}

// Short names for the rows below. ApplyCase also uses Paused as a default, so these have to be
// declared before it.
constexpr auto Playing = PlaybackStatus::Playing;
constexpr auto Paused = PlaybackStatus::Paused;
constexpr auto Other = PlaybackStatus::Other;

// Status decides first: playing beats paused, and Other is never chosen, even when it is the only
// player. Among equals the smaller name wins, compared byte by byte, so "B" (0x42) comes before
// "a" (0x61) and "mpv" before "mpv2".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseCurrent,
    ::testing::Values(
        ChoiceCase{"NoPlayers", {}, ""},
        ChoiceCase{"TwoPlayingSmallerNameWins",
                   {player("org.mpris.MediaPlayer2.xb", Playing), player("org.mpris.MediaPlayer2.xa", Playing)},
                   "org.mpris.MediaPlayer2.xa"},
        ChoiceCase{"PlayingBeatsPausedWhateverTheNames",
                   {player("org.mpris.MediaPlayer2.a", Paused), player("org.mpris.MediaPlayer2.z", Playing)},
                   "org.mpris.MediaPlayer2.z"},
        ChoiceCase{"TwoPausedSmallerNameWins",
                   {player("org.mpris.MediaPlayer2.b", Paused), player("org.mpris.MediaPlayer2.a", Paused)},
                   "org.mpris.MediaPlayer2.a"},
        ChoiceCase{"PrefixIsSmaller",
                   {player("org.mpris.MediaPlayer2.mpv2", Playing), player("org.mpris.MediaPlayer2.mpv", Playing)},
                   "org.mpris.MediaPlayer2.mpv"},
        ChoiceCase{"BytewiseNotCaseless",
                   {player("org.mpris.MediaPlayer2.a", Playing), player("org.mpris.MediaPlayer2.B", Playing)},
                   "org.mpris.MediaPlayer2.B"},
        ChoiceCase{"StoppedOnlyPlayerNeverChosen", {player("org.mpris.MediaPlayer2.s", Other)}, ""},
        ChoiceCase{"StoppedLosesToPaused",
                   {player("org.mpris.MediaPlayer2.a", Other), player("org.mpris.MediaPlayer2.b", Paused)},
                   "org.mpris.MediaPlayer2.b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotOf, CopiesTheRecordAndSharesItsArt) {
  MprisPlayer p = player("org.mpris.MediaPlayer2.a", Paused, "Song");
  p.artist = "Band";
  p.art_url = "file:///a.png";
  p.can_go_next = true;
  p.art = MprisArt{1, 1, std::make_shared<const ovk::Image>(ovk::Image{1, 1, {1, 2, 3, 4}})};
  auto snap = snapshot_of(&p);
  EXPECT_EQ(snap.title, "Song");
  EXPECT_EQ(snap.artist, "Band");
  EXPECT_EQ(snap.art_url, "file:///a.png");
  EXPECT_FALSE(snap.playing);
  EXPECT_TRUE(snap.can_go_next);
  EXPECT_FALSE(snap.can_go_previous);
  ASSERT_TRUE(snap.art);
  // Compares addresses, not contents: the snapshot has to share the pixel buffer with the record
  // instead of copying it.
  EXPECT_EQ(snap.art->pixels.get(), p.art->pixels.get());
}

// Two pixels of four bytes each, hence the 8-byte buffer.
MprisArt some_art() { return MprisArt{2, 1, std::make_shared<const ovk::Image>(ovk::Image{2, 1, std::vector<std::uint8_t>(8)})}; }

// The expectation defaults equal the starting record, so a row spells out only what should differ.
// Changing the record set up in ApplyProperties means changing these defaults too.
struct ApplyCase {
  const char* name;
  event::Properties change;
  // Absent stands for a read that yields no boolean; the flag then keeps its earlier value.
  std::optional<bool> reread_next, reread_previous;  // what a fresh read gives
  // The record after, starting from: title "Old", artist "Was", URL "http://h/old" with art,
  // status Paused, both flags false.
  std::string title = "Old", artist = "Was";
  std::optional<std::string> url = "http://h/old";
  bool has_art = true;
  bool next = false, previous = false;
  PlaybackStatus status = Paused;
  // Absent by default: only a URL that differs from the stored one should ask for art.
  std::optional<ArtRequest> request;
};

class ApplyProperties : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyProperties, ChangesTheRecord) {
  const auto& c = GetParam();
  MprisPlayer p = player("org.mpris.MediaPlayer2.a", Paused, "Old");
  p.artist = "Was";
  p.art_url = "http://h/old";
  p.art = some_art();
  std::vector<std::string> reads;
  // Stands in for reading a property from the player, and logs each name so that the test can
  // check which reads were made.
  auto request = apply_properties(p, c.change, [&](const char* prop) -> std::optional<bool> {
    reads.emplace_back(prop);
    return std::string(prop) == "CanGoNext" ? c.reread_next : c.reread_previous;
  });
  EXPECT_EQ(p.title, c.title);
  EXPECT_EQ(p.artist, c.artist);
  EXPECT_EQ(p.art_url, c.url);
  EXPECT_EQ(p.art.has_value(), c.has_art);
  EXPECT_EQ(p.can_go_next, c.next);
  EXPECT_EQ(p.can_go_previous, c.previous);
  EXPECT_EQ(p.status, c.status);
  EXPECT_EQ(request, c.request);
  // A flag missing from the change must be read afresh exactly once, and a flag that came with it
  // not at all. The comparison also fixes the order, CanGoNext before CanGoPrevious.
  std::vector<std::string> want_reads;
  if (!c.change.can_go_next) want_reads.push_back("CanGoNext");
  if (!c.change.can_go_previous) want_reads.push_back("CanGoPrevious");
  EXPECT_EQ(reads, want_reads);
}

// Only the bus name is set; the remaining fields keep the defaults that mean nothing changed.
event::Properties change() { return {.bus_name = "org.mpris.MediaPlayer2.a"}; }
// Lets a row edit an otherwise empty change in place, naming just the fields it is about.
template <class F>
event::Properties change(F f) {
  auto c = change();
  f(c);
  return c;
}

// The three URL rows cover what can happen to art. A cleared URL drops both URL and picture. The
// same URL again keeps the picture and requests nothing, so repeated metadata costs no new fetch.
// A new URL drops the old picture at once and returns a request with the player's name and the new
// URL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyProperties,
    ::testing::Values(
        ApplyCase{.name = "NothingChangedStillRereadsTheFlags", .change = change(), .reread_next = true,
                  .reread_previous = true, .next = true, .previous = true},
        ApplyCase{.name = "RereadOfAnotherKindKeepsTheFlag", .change = change()},
        ApplyCase{.name = "StatusTitleArtist",
                  .change = change([](auto& c) {
                    c.status = Playing;
                    c.title = "New";
                    c.artist = "Band";
                  }),
                  .title = "New",
                  .artist = "Band",
                  .status = Playing},
        ApplyCase{.name = "GivenFlagsAreNotReread", .change = change([](auto& c) {
                    // The signal says true while a fresh read would say false, so a needless read
                    // that overrode the signal would show in the flags as well as in the log.
                    c.can_go_next = true;
                    c.can_go_previous = true;
                  }),
                  .reread_next = false, .reread_previous = false, .next = true, .previous = true},
        ApplyCase{.name = "ClearedUrlDropsUrlAndArt", .change = change([](auto& c) { c.art_url = event::Cleared{}; }),
                  .url = std::nullopt, .has_art = false},
        ApplyCase{.name = "SameUrlKeepsArtAndAsksNothing",
                  .change = change([](auto& c) { c.art_url = std::string("http://h/old"); })},
        ApplyCase{.name = "NewUrlDropsArtAndAsks",
                  .change = change([](auto& c) { c.art_url = std::string("http://h/new"); }),
                  .url = "http://h/new",
                  .has_art = false,
                  .request = ArtRequest{"org.mpris.MediaPlayer2.a", "http://h/new"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Art arrives some time after it was requested, and by then the track may have changed or the
// player may have left. The result therefore carries both bus name and URL, and both must match
// the table.
TEST(ApplyArt, LandsOnlyWhereTheUrlIsStillWanted) {
  struct Case {
    const char* name;
    std::string bus_name, url;
    bool lands;
  } cases[] = {
      {"CurrentUrl", "org.mpris.MediaPlayer2.a", "http://h/now", true},
      {"LateArtOfThePreviousTrack", "org.mpris.MediaPlayer2.a", "http://h/before", false},
      {"PlayerGone", "org.mpris.MediaPlayer2.gone", "http://h/now", false},
  };
  for (const auto& c : cases) {
    // A fresh table for each row, so art that landed in one case cannot make the next one pass.
    PlayerTable table;
    table["org.mpris.MediaPlayer2.a"] = player("org.mpris.MediaPlayer2.a", Playing);
    table["org.mpris.MediaPlayer2.a"].art_url = "http://h/now";
    EXPECT_EQ(apply_art(table, ArtResult{c.bus_name, c.url, some_art()}), c.lands) << c.name;
    // Checks the record besides the return value: a refused result must leave the existing player
    // without art.
    EXPECT_EQ(table["org.mpris.MediaPlayer2.a"].art.has_value(), c.lands) << c.name;
  }
}

}  // namespace
}  // namespace halvoris::mpris::bus
