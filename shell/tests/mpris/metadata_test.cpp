// Reading what players say: status texts, the metadata dictionary and property-change signals.
#include <gtest/gtest.h>

#include "mpris/player.hpp"

namespace halvoris::mpris {
namespace {

using sdbus::Variant;
using Strings = std::vector<std::string>;

// Turns what a media player reports into typed values and checks each result against a table. A
// row holds an input and the expected outcome, and a loop compares the two. Metadata rows go
// straight to bus::parse_metadata, while signal rows pass through check() to
// bus::properties_event, whose Metadata entry fills the same title, artist and art URL. Input of
// the wrong type or an empty text is expected to leave its field absent instead of failing the
// call.
TEST(StatusFromText, OnlyTheExactWordsCount) {
  // "Stopped" lands on Other, the same value as an unknown word, a different case or a trailing
  // space, so callers can't tell a stopped player from an unreadable status.
  struct Case {
    const char* text;
    PlaybackStatus want;
  } cases[] = {
      {"Playing", PlaybackStatus::Playing}, {"Paused", PlaybackStatus::Paused},
      {"Stopped", PlaybackStatus::Other},   {"playing", PlaybackStatus::Other},
      {"Playing ", PlaybackStatus::Other},  {"", PlaybackStatus::Other},
  };
  // The quotes in the failure message make a trailing space or an empty text visible.
  for (const auto& c : cases) EXPECT_EQ(status_from_text(c.text), c.want) << '"' << c.text << '"';
}

// The prefix includes its final dot: "org.mpris.MediaPlayer2." passes with nothing after it, while
// the same text without the dot does not.
TEST(IsMprisName, ThePrefixDecidesCaseSensitively) {
  struct Case {
    const char* name;
    bool want;
  } cases[] = {
      {"org.mpris.MediaPlayer2.mpv", true},  {"org.mpris.MediaPlayer2.", true},
      {"org.mpris.MediaPlayer2", false},     {"org.mpris.mediaplayer2.mpv", false},
      {":1.42", false},                      {"org.freedesktop.DBus", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_mpris_name(c.name), c.want) << c.name;
}

struct MetadataCase {
  const char* name;
  Metadata metadata;
  // Filled in this order by the rows below, where {} stands for an absent field.
  std::optional<std::string> title, artist, art_url;
};

// Variants live in the test body: they need the D-Bus library, which is gone before static values are.
TEST(ParseMetadata, GivesTheUsableFields) {
  const MetadataCase cases[] = {
        MetadataCase{"Empty", {}, {}, {}, {}},
        MetadataCase{"AllThree",
                     {{"xesam:title", Variant(std::string("Song"))},
                      {"xesam:artist", Variant(Strings{"Band"})},
                      {"mpris:artUrl", Variant(std::string("file:///a.png"))}},
                     "Song", "Band", "file:///a.png"},
        MetadataCase{"FirstOfTwoArtists", {{"xesam:artist", Variant(Strings{"One", "Two"})}}, {}, "One", {}},
        MetadataCase{"EmptyArtistList", {{"xesam:artist", Variant(Strings{})}}, {}, {}, {}},
        MetadataCase{"EmptyFirstArtist", {{"xesam:artist", Variant(Strings{"", "Two"})}}, {}, {}, {}},
        MetadataCase{"ArtistAsNumbers", {{"xesam:artist", Variant(std::vector<std::int32_t>{1})}}, {}, {}, {}},
        MetadataCase{"ArtistAsPlainText", {{"xesam:artist", Variant(std::string("Band"))}}, {}, {}, {}},
        MetadataCase{"ArtistsWrappedInVariants",
                     {{"xesam:artist", Variant(std::vector<Variant>{Variant(std::string("Band"))})}},
                     {},
                     "Band",
                     {}},
        MetadataCase{"WrappedArtistsWithANumber",
                     {{"xesam:artist",
                       Variant(std::vector<Variant>{Variant(std::string("Band")), Variant(std::int32_t{3})})}},
                     {},
                     {},
                     {}},
        MetadataCase{"EmptyTitle", {{"xesam:title", Variant(std::string())}}, {}, {}, {}},
        MetadataCase{"TitleAsNumber", {{"xesam:title", Variant(std::int32_t{5})}}, {}, {}, {}},
        MetadataCase{"EmptyArtUrl", {{"mpris:artUrl", Variant(std::string())}}, {}, {}, {}},
        MetadataCase{"ArtUrlOfTheBound",
                     {{"mpris:artUrl", Variant("file:///" + std::string(kMaxArtUrlBytes - 8, 'a'))}},
                     {},
                     {},
                     "file:///" + std::string(kMaxArtUrlBytes - 8, 'a')},
        MetadataCase{"ArtUrlPastTheBound",
                     {{"mpris:artUrl", Variant("file:///" + std::string(kMaxArtUrlBytes - 7, 'a'))}},
                     {},
                     {},
                     {}},
        MetadataCase{"KeysAreExact", {{"xesam:Title", Variant(std::string("Song"))}}, {}, {}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = bus::parse_metadata(c.metadata);
    // These compare optionals, so an absent field and a present but empty string count as
    // different.
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.artist, c.artist);
    EXPECT_EQ(got.art_url, c.art_url);
  }
}

// The limit counts bytes, yet the cut must not split a UTF-8 character. With 1023 letters and a
// two-byte "é" the text is 1025 bytes long; cutting at 1024 would leave half of the "é", so 1023
// bytes are expected.
TEST(ParseMetadata, CutsLongTitlesAndArtistsAtAWholeCharacter) {
  // The limit is written out here as 1024, so these rows have to change along with it.
  const std::string a(1024, 'a');
  auto first = [&](std::size_t n) { return a.substr(0, n); };
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"ExactlyTheLimit", a, a},
      {"OneByteOver", a + "b", a},
      {"TwoByteCharacterAcrossTheLimit", first(1023) + "é", first(1023)},
      {"ThreeByteCharacterAcrossTheLimit", first(1022) + "€x", first(1022)},
      {"FourByteCharacterAcrossTheLimit", first(1021) + "\U0001D11E", first(1021)},
      {"MultiByteCharacterEndingAtTheLimit", first(1022) + "é" + "tail", first(1022) + "é"},
      {"TenMegabytes", std::string(10 << 20, 'x'), std::string(1024, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs each text through both accepted artist forms, a plain string list and a list of
    // variants, so that the cut holds for either.
    for (const auto& artist : {Variant(Strings{c.text}), Variant(std::vector<Variant>{Variant(c.text)})}) {
      auto got = bus::parse_metadata({{"xesam:title", Variant(c.text)}, {"xesam:artist", artist}});
      // Must stay fatal, because the lines below dereference both optionals.
      ASSERT_TRUE(got.title && got.artist);
      EXPECT_EQ(*got.title, c.want);
      EXPECT_EQ(*got.artist, c.want);
      // The cut text holds no more than it shows: the long one's buffer is gone with it.
      EXPECT_LT(got.title->capacity(), 2 * kMaxTextBytes);
      EXPECT_LT(got.artist->capacity(), 2 * kMaxTextBytes);
    }
  }
}

struct SignalCase {
  const char* name;
  const char* interface_name;
  std::map<std::string, Variant> changed;
  // False only for a signal about another interface. A player signal with no usable change still
  // gives an event, with its change fields unset.
  bool gives_event;
  std::optional<std::string> title, artist;
  // Has three outcomes: the default value when the signal says nothing about art, Cleared when new
  // metadata comes without a URL, and a string when it brings one.
  event::ArtUrlChange art_url;
  // Absent means the signal did not carry a usable flag, which differs from a flag reported as
  // false.
  std::optional<bool> can_go_next, can_go_previous;
  std::optional<PlaybackStatus> status;
};

const char* kPlayer = "org.mpris.MediaPlayer2.Player";
Metadata title_only() { return {{"xesam:title", Variant(std::string("Song"))}}; }

// Being a separate function, it limits a failed ASSERT to one row: only check() returns, and the
// loop in the test goes on to the next case.
void check(const SignalCase& c) {
  SCOPED_TRACE(c.name);
  auto ev = bus::properties_event("org.mpris.MediaPlayer2.t", c.interface_name, c.changed);
  ASSERT_EQ(ev.has_value(), c.gives_event);
  // Reached without a value only when none was expected, so there is nothing left to compare.
  if (!ev) return;
  EXPECT_EQ(ev->bus_name, "org.mpris.MediaPlayer2.t");
  EXPECT_EQ(ev->title, c.title);
  EXPECT_EQ(ev->artist, c.artist);
  EXPECT_EQ(ev->art_url, c.art_url);
  EXPECT_EQ(ev->can_go_next, c.can_go_next);
  EXPECT_EQ(ev->can_go_previous, c.can_go_previous);
  EXPECT_EQ(ev->status, c.status);
}

TEST(PropertiesEvent, CarriesExactlyTheChangesOfTheFourProperties) {
  // Trailing fields that a row leaves out are value-initialised and so expect no change. Metadata
  // replaces the earlier dictionary as a whole, which is why a title alone also expects Cleared
  // art. A value of the wrong type is ignored without suppressing the event, whereas "Stopped" is
  // a real change, to Other.
  const SignalCase cases[] = {
        SignalCase{"RootInterfaceGivesNothing", "org.mpris.MediaPlayer2",
                   {{"PlaybackStatus", Variant(std::string("Playing"))}}, false},
        SignalCase{"OtherPropertiesOnly", kPlayer, {{"Volume", Variant(0.5)}}, true},
        SignalCase{"NothingChanged", kPlayer, {}, true},
        SignalCase{"TitleWithoutArtistOrArt", kPlayer, {{"Metadata", Variant(title_only())}}, true, "Song", {},
                   event::Cleared{}},
        SignalCase{"ArtUrlSet", kPlayer,
                   {{"Metadata", Variant(Metadata{{"mpris:artUrl", Variant(std::string("http://h/a"))}})}},
                   true, {}, {}, std::string("http://h/a")},
        SignalCase{"MetadataNotADictionary", kPlayer, {{"Metadata", Variant(std::string("Song"))}}, true},
        SignalCase{"StatusAsNumberIgnored", kPlayer, {{"PlaybackStatus", Variant(std::int32_t{0})}}, true},
        SignalCase{"StatusText", kPlayer, {{"PlaybackStatus", Variant(std::string("Paused"))}}, true, {}, {}, {},
                   {}, {}, PlaybackStatus::Paused},
        SignalCase{"Stopped", kPlayer, {{"PlaybackStatus", Variant(std::string("Stopped"))}}, true, {}, {}, {}, {},
                   {}, PlaybackStatus::Other},
        SignalCase{"NavigationFlags", kPlayer,
                   {{"CanGoNext", Variant(true)}, {"CanGoPrevious", Variant(false)}}, true, {}, {}, {}, true, false},
        SignalCase{"NavigationAsNumbersIgnored", kPlayer, {{"CanGoNext", Variant(std::int32_t{1})}}, true}};
  for (const auto& c : cases) check(c);
}

// A map from string to string is a different D-Bus type from a map from string to variant, so it
// is refused even though its keys would fit.
TEST(MetadataOf, TakesOnlyADictionaryOfVariants) {
  EXPECT_TRUE(bus::metadata_of(Variant(title_only())).has_value());
  EXPECT_FALSE(bus::metadata_of(Variant(std::string("x"))).has_value());
  EXPECT_FALSE(bus::metadata_of(Variant(std::map<std::string, std::string>{{"a", "b"}})).has_value());
}

}  // namespace
}  // namespace halvoris::mpris
