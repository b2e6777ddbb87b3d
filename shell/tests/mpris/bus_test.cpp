// The media-player bus thread on a private session bus, with the scriptable test player.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <sstream>

#include "missing_dependency.hpp"
#include "mpris/player.hpp"
#include "mpris/support.hpp"

namespace halvoris::mpris {
namespace {

using namespace std::chrono_literals;
using testing::BusUnderTest;
using testing::PrivateBus;
using testing::TestPlayer;

// Runs the media-player thread against a private bus and plays the other parties itself: scripted
// players take names and emit changes, while the test reads snapshots and art requests and sends
// commands and art results. Snapshots are kept in order. The count returned by settle() doubles as
// the starting index for wait_for(), so a test can ask for what came after a given moment.
// Starting the thread before or after the players decides whether their state arrives by a first
// read or as they appear.
const std::string kA = "org.mpris.MediaPlayer2.xa";
// Sorts after kA, which matters when both players have the same status.
const std::string kB = "org.mpris.MediaPlayer2.xb";

// Captures the name by value, so the predicate remains valid after the argument is gone.
auto by_name(const std::string& name) {
  return [name](const MprisSnapshot& s) { return s.bus_name == name; };
}
// Matches the snapshot sent when there is no current player.
auto is_empty = [](const MprisSnapshot& s) { return s.empty(); };

class MprisBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing daemon is reported as a missing dependency before the bus check below can fail for
    // the same reason.
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) OVK_MISSING_DEPENDENCY() << "dbus-daemon missing";
    ASSERT_TRUE(bus.ok()) << "private bus did not start";
  }
  // A player that owns `name` with the given state set before it appears.
  std::unique_ptr<TestPlayer> player(const std::string& name, const std::vector<std::string>& setup) {
    auto p = std::make_unique<TestPlayer>(bus);
    // The state is set before the name is taken, so the thread can't read a half-prepared player.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    for (const auto& line : setup) EXPECT_TRUE(p->run(line)) << line;
    EXPECT_TRUE(p->run("own " + name));
    return p;
  }
  // Not part of SetUp, so that a test can place players on the bus before the thread connects.
  BusUnderTest& start() {
    shell = std::make_unique<BusUnderTest>(bus.address());
    return *shell;
  }

  // Declared before shell, so it is destroyed after it and the thread under test still has its bus
  // while it ends.
  PrivateBus bus;
  std::unique_ptr<BusUnderTest> shell;
};

TEST_F(MprisBus, WithNoPlayerExactlyOneEmptySnapshotIsSent) {
  auto& s = start();
  ASSERT_TRUE(s.wait_for(is_empty));
  // Waiting for the stream to settle catches a second, redundant snapshot that wait_for would not
  // notice.
  EXPECT_EQ(s.settle(), 1u);
}

TEST_F(MprisBus, APlayerPresentAtStartIsReadAndAsksForItsArt) {
  // No art server is needed: the bus thread merely passes the URL on as a request, and the
  // snapshot has no art until a result comes back.
  auto p = player(kA, {"set status Playing", "set title Song", "set artist Band", "set next 1",
                       "set art http://127.0.0.1:1/a.png"});
  auto& s = start();
  auto snap = s.wait_for(by_name(kA));
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, "Song");
  EXPECT_EQ(snap->artist, "Band");
  EXPECT_EQ(snap->art_url, "http://127.0.0.1:1/a.png");
  EXPECT_FALSE(snap->art);
  EXPECT_TRUE(snap->playing);
  EXPECT_TRUE(snap->can_go_next);
  // The player did not set this property, so it counts as false.
  EXPECT_FALSE(snap->can_go_previous);
  EXPECT_EQ(s.art_requests(), (std::vector<ArtRequest>{{kA, "http://127.0.0.1:1/a.png"}}));
}

TEST_F(MprisBus, TheCurrentPlayerFollowsStatusesAndVanishing) {
  auto& s = start();
  ASSERT_TRUE(s.wait_for(is_empty));
  auto b = player(kB, {"set status Playing", "set title B"});
  ASSERT_TRUE(s.wait_for(by_name(kB)));
  auto a = player(kA, {"set status Paused", "set title A"});
  // Playing beats paused, whatever the names.
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot&) { return true; }, s.settle() - 1));
  EXPECT_EQ(s.snapshots().back().bus_name, kB);
  // Each step builds on the one before. With kB playing, kA wins once it plays too, by the smaller
  // name, and loses when it stops. The status "playing" in lower case then makes kB unusable,
  // leaving nobody. A paused kA is chosen, and when it quits there is nobody again until kB
  // reports Paused.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string want;  // the current player's name afterwards; empty: none
  } steps[] = {
      {"BothPlayingSmallerNameWins", [&] { a->run("emit status Playing"); }, kA},
      {"StoppedIsNeverChosen", [&] { a->run("emit status Stopped"); }, kB},
      {"LowerCasePlayingIsNotPlaying", [&] { b->run("emit status playing"); }, ""},
      {"PausedIsChosen", [&] { a->run("emit status Paused"); }, kA},
      {"VanishedPlayerIsRemoved", [&] { a->quit(); }, ""},
      {"RemainingPlayerComesBack", [&] { b->run("emit status Paused"); }, kB},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before the action, so the wait below accepts only snapshots that the action caused.
    const auto before = s.settle();
    step.act();
    auto snap = s.wait_for([](const MprisSnapshot&) { return true; }, before);
    ASSERT_TRUE(snap);
    // The first new snapshot may not be the last, so the verdict is read once the stream is quiet.
    s.settle();
    EXPECT_EQ(s.snapshots().back().bus_name, step.want);
  }
}

TEST_F(MprisBus, NamesThatAreNotPlayersSendNothing) {
  auto& s = start();
  ASSERT_TRUE(s.wait_for(is_empty));
  const auto before = s.settle();
  auto other = player("org.example.NotAPlayer", {"set status Playing"});
  // It takes no well-known name, so its signal comes from a connection that is not a player.
  auto plain = std::make_unique<TestPlayer>(bus);  // a unique name only
  ASSERT_TRUE(plain->run("emit title x"));
  other->quit();
  // The count also covers the other player's departure, which must be as silent as its arrival.
  EXPECT_EQ(s.settle(), before);
}

TEST_F(MprisBus, AReturningPlayerHasExactlyOneWatcher) {
  auto& s = start();
  ASSERT_TRUE(s.wait_for(is_empty));
  auto first = player(kA, {"set status Playing", "set title One"});
  ASSERT_TRUE(s.wait_for(by_name(kA)));
  first->quit();
  // Searching from the start would match the empty snapshot sent before the player appeared. Going
  // back one from the count still includes a snapshot that has already arrived.
  ASSERT_TRUE(s.wait_for(is_empty, s.settle() - 1));
  auto again = player(kA, {"set status Playing", "set title Two"});
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.title == "Two"; }));
  const auto before = s.settle();
  ASSERT_TRUE(again->run("emit title Three"));
  // One change must give one snapshot; a watcher left over from the first appearance would publish
  // a second.
  EXPECT_EQ(s.settle(), before + 1);
  EXPECT_EQ(s.snapshots().back().title, "Three");
}

TEST_F(MprisBus, OnlyTheOwnerAndTheBusSpeakForAPlayer) {
  auto a = player(kA, {"set status Playing", "set title Real"});
  auto& s = start();
  ASSERT_TRUE(s.wait_for(by_name(kA)));
  // This connection does not own kA, so neither its property change nor its claim about the owner
  // may count.
  auto forger = std::make_unique<TestPlayer>(bus);
  ASSERT_TRUE(forger->run("emit title Forged"));
  ASSERT_TRUE(forger->run("forge-owner " + kA));
  // The real change comes last, so once it is seen the forged messages have had their chance to
  // take effect.
  ASSERT_TRUE(a->run("emit title Real2"));
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.title == "Real2"; }));
  s.settle();
  // Looks at the whole history, because a forged title that the real one soon replaced would not
  // show in the last snapshot.
  for (const auto& snap : s.snapshots()) {
    EXPECT_NE(snap.title, "Forged");
    EXPECT_EQ(snap.bus_name, kA);
  }
}

TEST_F(MprisBus, ANameThatPassesToANewOwnerKeepsItsRecordAndFollowsTheNewOwner) {
  auto first = std::make_unique<TestPlayer>(bus);
  for (const char* line : {"set status Playing", "set title First"}) ASSERT_TRUE(first->run(line));
  // The name has to be claimed as replaceable, or the second player could not take it while the
  // first holds it.
  ASSERT_TRUE(first->run("own-replaceable " + kA));
  auto& s = start();
  ASSERT_TRUE(s.wait_for(by_name(kA)));

  auto second = std::make_unique<TestPlayer>(bus);
  const auto before = s.settle();
  ASSERT_TRUE(second->run("take " + kA));
  ASSERT_TRUE(s.wait_for(by_name(kA), before));
  s.settle();
  // The new owner has set no title, so "First" shows that the existing record was kept when the
  // name changed hands.
  EXPECT_EQ(s.snapshots().back().title, "First");

  // The old owner no longer speaks for the name; the new one does.
  ASSERT_TRUE(first->run("emit title Stale"));
  ASSERT_TRUE(second->run("emit title Second"));
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.title == "Second"; }, before));
  s.settle();
  // Even a brief appearance of the old owner's title counts as a failure.
  for (const auto& snap : s.snapshots()) EXPECT_NE(snap.title, "Stale");
}

TEST_F(MprisBus, ValuesOfTheWrongKindCountAsAbsent) {
  // One property of the wrong kind leaves the others intact: with metadata-string the title and
  // artist are lost but can_go_next survives. A plain string is not accepted as an artist list,
  // while a list of variants is. Without a usable status the player is not chosen, so the snapshot
  // is empty.
  struct Case {
    const char* odd;
    std::string title, artist;
    bool can_go_next;
    bool shown;
  } cases[] = {
      {"status-number", "", "", false, false},
      {"next-number", "Song", "Band", false, true},
      {"metadata-string", "", "", true, true},
      {"artist-string", "Song", "", true, true},
      {"artist-variants", "Song", "Band", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.odd);
    // A bus of its own for each case keeps players of earlier cases out and leaves kA free to be
    // taken.
    PrivateBus own_bus;
    ASSERT_TRUE(own_bus.ok());
    TestPlayer p(own_bus);
    for (const char* line : {"set status Playing", "set title Song", "set artist Band", "set next 1"})
      ASSERT_TRUE(p.run(line));
    // Comes after the normal values, which it overrides, and before the name is owned, so the
    // first read already meets the odd one.
    ASSERT_TRUE(p.run(std::string("odd ") + c.odd));
    ASSERT_TRUE(p.run("own " + kA));
    BusUnderTest s(own_bus.address());
    ASSERT_TRUE(s.wait_for([](const MprisSnapshot&) { return true; }));
    // The player was there before the thread started, so the very first snapshot must already
    // reflect it.
    const auto& snap = s.snapshots().front();
    EXPECT_EQ(!snap.empty(), c.shown);
    // An empty snapshot has no player fields to compare.
    if (!c.shown) continue;
    EXPECT_EQ(snap.title, c.title);
    EXPECT_EQ(snap.artist, c.artist);
    EXPECT_EQ(snap.can_go_next, c.can_go_next);
  }
}

TEST_F(MprisBus, SignalsThatChangeNothingStillPublishOnlyForThePlayerInterface) {
  auto a = player(kA, {"set status Playing", "set title Song"});
  auto& s = start();
  ASSERT_TRUE(s.wait_for(by_name(kA)));
  // A change on another interface sends nothing; one on the player interface sends a snapshot even
  // if it is empty or unusable. A status of the wrong kind in a signal leaves the earlier status
  // in place, so the player still counts as playing.
  struct Case {
    const char* command;
    std::size_t snapshots;
  } cases[] = {{"emit-root", 0}, {"emit-empty", 1}, {"emit-status-number", 1}, {"emit next 1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto before = s.settle();
    ASSERT_TRUE(a->run(c.command));
    EXPECT_EQ(s.settle(), before + c.snapshots);
    EXPECT_TRUE(s.snapshots().back().playing);
    EXPECT_EQ(s.snapshots().back().title, "Song");
  }
  // The last case really did change a value, and it must have been taken over.
  EXPECT_TRUE(s.snapshots().back().can_go_next);
}

// A URL past the bound is no URL: nothing is asked of the art thread, and the player has no art.
TEST_F(MprisBus, AnArtUrlPastTheBoundAsksForNoArt) {
  const std::string long_url = "http://h/" + std::string(kMaxArtUrlBytes, 'a') + ".png";
  auto a = player(kA, {"set status Playing", "set title Song", "set art " + long_url});
  auto& s = start();
  auto snap = s.wait_for(by_name(kA));
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->art_url);
  const auto before = s.settle();
  // The same URL again as a change signal, since the first read and later signals both have to
  // apply the bound.
  ASSERT_TRUE(a->run("emit art " + long_url));
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return !x.art_url && !x.art; }, before));
  ASSERT_TRUE(a->run("emit art http://h/short.png"));
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.art_url == "http://h/short.png"; }, before));
  // The short URL is the sole request on record, so neither long one was asked for in the
  // meantime.
  EXPECT_EQ(s.art_requests(), (std::vector<ArtRequest>{{kA, "http://h/short.png"}}));
}

TEST_F(MprisBus, ArtFollowsTheUrlAndLateArtIsDropped) {
  auto a = player(kA, {"set status Playing", "set title Song", "set art http://h/one.png"});
  auto& s = start();
  ASSERT_TRUE(s.wait_for(by_name(kA)));
  auto art = MprisArt{1, 1, std::make_shared<const ovk::Image>(ovk::Image{1, 1, {9, 9, 9, 255}})};

  // The test takes the place of the art thread: a result counts when its player and URL match the
  // current record.
  s.art_results.send({kA, "http://h/one.png", art});
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.art.has_value(); }));

  // A new track: its URL replaces the old art at once.
  auto before = s.settle();
  ASSERT_TRUE(a->run("emit title Next http://h/two.png") && a->run("emit art http://h/two.png"));
  auto snap = s.wait_for([](const MprisSnapshot& x) { return x.art_url == "http://h/two.png"; }, before);
  ASSERT_TRUE(snap);
  // The old picture must be gone in the first snapshot with the new URL, or the new track would
  // show the wrong cover.
  EXPECT_FALSE(snap->art);
  EXPECT_EQ(s.art_requests().back(), (ArtRequest{kA, "http://h/two.png"}));

  // The previous track's art arriving late is dropped, yet a snapshot is sent.
  before = s.settle();
  s.art_results.send({kA, "http://h/one.png", art});
  // The dropped result still brings exactly one snapshot, and that one has no art.
  EXPECT_EQ(s.settle(), before + 1);
  EXPECT_FALSE(s.snapshots().back().art);

  s.art_results.send({kA, "http://h/two.png", art});
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.art.has_value(); }, before + 1));
  // Comparing pointers shows that the image is shared with the snapshot and its pixels are not
  // copied.
  EXPECT_EQ(s.snapshots().back().art->pixels.get(), art.pixels.get());

  // Metadata without an art URL clears URL and art.
  ASSERT_TRUE(a->run("emit art "));
  // Starts at before + 2 to pass over the snapshot for the late art and the one for the second
  // picture.
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return !x.art_url && !x.art; }, before + 2));
}

// Replaces the named logger in spdlog's global registry with one that writes to a string. It must
// be created before the code under test first logs under that name.
class Logged {
 public:
  explicit Logged(const std::string& name) : name_(name) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    // Registering a name that already exists throws, so an earlier logger is removed first.
    spdlog::drop(name_);
    auto logger = std::make_shared<spdlog::logger>(name_, sink);
    // Level and text without a time, so that lines can be compared literally.
    logger->set_pattern("%l %v");
    // The message about ignored players is written at debug and would otherwise be filtered out.
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::debug);
    spdlog::register_logger(logger);
  }
  // Frees the name so that the next test can register its own logger.
  ~Logged() { spdlog::drop(name_); }
  std::string text() const { return out_.str(); }

 private:
  std::string name_;
  // The sink holds a reference to this stream, not a copy.
  std::ostringstream out_;
};

TEST(MprisBusUnreachable, EndsAtOnceWithOneErrorAndNoSnapshot) {
  Logged log("halvoris::mpris::bus");
  auto [snap_tx, snap_rx] = channel::make<MprisSnapshot>();
  auto [cmd_tx, cmd_rx] = channel::make<MprisCommand>();
  auto [req_tx, req_rx] = channel::make<ArtRequest>();
  auto [res_tx, res_rx] = channel::make<ArtResult>();
  // Called directly on the test's thread, so the test gets further only if run() returns by
  // itself. The channel ends are moved in and are gone once it has returned.
  bus::run(std::move(snap_tx), std::move(cmd_rx), std::move(req_tx), std::move(res_rx),
           "unix:path=/nonexistent/halvoris-test-bus");
  EXPECT_TRUE(snap_rx.drain().empty());
  // The command channel's receiving end is gone with the thread, so the loop's sends fail.
  EXPECT_FALSE(cmd_tx.send({MprisCommand::Kind::Next, "org.mpris.MediaPlayer2.a"}));
  const auto text = log.text();
  // Position 0 means that nothing was logged before this error; the newline count below rules out
  // anything after it.
  EXPECT_EQ(text.find("error mpris: cannot connect to session bus: "), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(MprisBus, FollowsAtMostSixtyFourPlayersAndTakesNewOnesOnceOneLeaves) {
  Logged log("halvoris::mpris::bus");
  auto& s = start();
  ASSERT_TRUE(s.wait_for(is_empty));
  // Adding 10 keeps the number at two digits, p10 to p79, so alphabetical order is also numerical
  // order.
  auto name = [](int i) { return "org.mpris.MediaPlayer2.p" + std::to_string(10 + i); };
  // 70 names, the smaller ones last: the six that come when 64 are followed would each be current.
  TestPlayer p(bus);
  ASSERT_TRUE(p.run("set status Playing"));
  // Names are claimed from p79 down to p10. The first 64, p79 to p16, fill the places; p15 to p10
  // come too late, though they sort before the rest.
  for (int i = 69; i >= 0; --i) ASSERT_TRUE(p.run("own " + name(i)));
  // name(0) is claimed last, so its message shows that the earlier names have been handled as
  // well.
  ASSERT_TRUE(testing::eventually([&] { return log.text().find("ignoring " + name(0)) != std::string::npos; }))
      << log.text();
  s.settle();
  // name(6) is the 64th name claimed and the smallest of those followed, so it is current.
  EXPECT_EQ(s.snapshots().back().bus_name, name(6));
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(log.text().find("debug mpris: following 64 players already, ignoring " + name(i) + "\n"),
              std::string::npos)
        << log.text();
  EXPECT_EQ(log.text().find("ignoring " + name(6)), std::string::npos) << log.text();

  // The current player leaves: the next followed one is current, and the ignored names stay ignored.
  ASSERT_TRUE(p.run("release " + name(6)));
  // name(7) is the next smallest. One of the ignored names would have come out ahead of it had it
  // been picked up when the place became free.
  ASSERT_TRUE(s.wait_for(by_name(name(7)), s.settle() - 1));
  // Its place goes to the next name that appears; the one after that finds no room again.
  const std::string fresh = "org.mpris.MediaPlayer2.a", late = "org.mpris.MediaPlayer2.A";
  ASSERT_TRUE(p.run("own " + fresh));
  ASSERT_TRUE(s.wait_for(by_name(fresh)));
  // Uppercase sorts before lowercase, so this name would become current at once if it were
  // followed.
  ASSERT_TRUE(p.run("own " + late));
  ASSERT_TRUE(testing::eventually([&] { return log.text().find("ignoring " + late) != std::string::npos; }));
  s.settle();
  EXPECT_EQ(s.snapshots().back().bus_name, fresh);
  // Checks the whole history, since the name must not be current even for a moment.
  for (const auto& snap : s.snapshots()) EXPECT_NE(snap.bus_name, late);
}

TEST_F(MprisBus, CommandsReachThePlayerAndFailuresAreLogged) {
  Logged log("halvoris::mpris::bus");
  auto a = player(kA, {"set status Paused", "set title Song"});
  auto& s = start();
  ASSERT_TRUE(s.wait_for(by_name(kA)));
  // Pairs each command with the method the player must receive, so that a mix-up between them is
  // noticed.
  struct Case {
    MprisCommand::Kind kind;
    const char* method;
  } cases[] = {{MprisCommand::Kind::PlayPause, "PlayPause"},
               {MprisCommand::Kind::Next, "Next"},
               {MprisCommand::Kind::Previous, "Previous"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The command carries the player's name, so it goes to that player and does not depend on
    // which one is current.
    s.commands.send({c.kind, kA});
    EXPECT_TRUE(a->wait_calls(c.method, 1));
  }
  // The player's own status change, not the command, brings the next snapshot.
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.playing; }));

  // Nobody owns this name, so the call fails; the expected result is a warning naming both method
  // and player.
  s.commands.send({MprisCommand::Kind::Next, "org.mpris.MediaPlayer2.gone"});
  EXPECT_TRUE(testing::eventually(
      [&] { return log.text().find("warning mpris Next on org.mpris.MediaPlayer2.gone: ") != std::string::npos; }))
      << log.text();
}

}  // namespace
}  // namespace halvoris::mpris
