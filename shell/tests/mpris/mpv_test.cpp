// A real player: mpv with its MPRIS plugin on a private session bus, checked with playerctl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "media_player.hpp"
#include "missing_dependency.hpp"
#include "mpris/support.hpp"
#include "support/test_env.hpp"

namespace halvoris::mpris {
namespace {

using namespace std::chrono_literals;
using testing::BusUnderTest;
using testing::eventually;
using testing::PrivateBus;

// Runs a real mpv for each test and checks that the shell's bus thread follows it. SetUp writes
// two tagged tone files and starts the player on them; each test then attaches a BusUnderTest to
// the same bus, sends commands through its channel and waits for matching snapshots. Snapshots
// collect in one growing list, so a test notes its length before acting and accepts only later
// entries.
const std::string kName = "org.mpris.MediaPlayer2.mpv";

class Mpv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = bench::media_player_missing()) OVK_MISSING_DEPENDENCY() << *missing << " missing";
    // The address stays empty if the daemon prints none in time; failing here keeps the test body
    // from running.
    ASSERT_TRUE(bus.ok());
    bench::write_tone(dir.path() / "first.wav", "First Tone", "Band A");
    // Next and Previous need a second track, and its different title shows that they worked.
    bench::write_tone(dir.path() / "second.wav", "Second Tone", "Band B");
    mpv = bench::start_media_player({dir.path() / "first.wav", dir.path() / "second.wav"}, bus.address());
  }
  void TearDown() override { mpv.stop(); }

  std::string playerctl(const std::vector<std::string>& args) { return bench::playerctl(bus.address(), args); }

  // Declared first so that it is destroyed last, after the player that is connected to it.
  PrivateBus bus;
  halvoris::testing::ScratchDir dir;
  bench::Process mpv;
};

TEST_F(Mpv, AppearsWithItsTagsAndFollowsTheTransportCommands) {
  BusUnderTest s(bus.address());
  auto first = s.wait_for([](const MprisSnapshot& x) { return x.bus_name == kName && x.title == "First Tone"; });
  ASSERT_TRUE(first) << "mpv never became the current player";
  EXPECT_EQ(first->artist, "Band A");
  EXPECT_TRUE(first->playing);
  EXPECT_EQ(playerctl({"status"}), "Playing");

  struct Step {
    MprisCommand::Kind kind;
    const char* status;   // what playerctl reports afterwards
    const char* title;    // and the title
  } steps[] = {
      {MprisCommand::Kind::PlayPause, "Paused", "First Tone"},
      {MprisCommand::Kind::PlayPause, "Playing", "First Tone"},
      {MprisCommand::Kind::Next, "Playing", "Second Tone"},
      {MprisCommand::Kind::Previous, "Playing", "First Tone"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(method_name(step.kind)) + " to " + step.title);
    // Without this mark the second step, playing "First Tone" again, would be satisfied at once by
    // the snapshot from before the pause.
    const auto before = s.snapshots().size();
    s.commands.send({step.kind, kName});
    // Commands take effect asynchronously, so the status is polled instead of read once.
    EXPECT_TRUE(eventually([&] { return playerctl({"status"}) == step.status; }, 5s)) << playerctl({"status"});
    EXPECT_TRUE(eventually([&] { return playerctl({"metadata", "title"}) == step.title; }, 5s));
    const bool playing = std::string(step.status) == "Playing";
    auto snap = s.wait_for(
        [&](const MprisSnapshot& x) { return x.bus_name == kName && x.playing == playing && x.title == step.title; },
        before, 5s);
    EXPECT_TRUE(snap) << "the shell did not follow";
  }
}

TEST_F(Mpv, LeavesTheCardWhenItQuits) {
  BusUnderTest s(bus.address());
  ASSERT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.bus_name == kName; }));
  const auto before = s.snapshots().size();
  mpv.stop();
  // Counts only snapshots after the quit, since an empty one may have arrived before mpv appeared.
  EXPECT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.empty(); }, before));
}

}  // namespace
}  // namespace halvoris::mpris
