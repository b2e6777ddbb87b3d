// A real player: mpv with its MPRIS plugin on a private session bus, checked with playerctl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "mpris/support.hpp"
#include "support/test_env.hpp"

namespace halvoris::mpris {
namespace {

using namespace std::chrono_literals;
using testing::BusUnderTest;
using testing::eventually;
using testing::PrivateBus;

constexpr const char* kMpv = "/usr/bin/mpv";
constexpr const char* kPlayerctl = "/usr/bin/playerctl";
constexpr const char* kPlugin = "/usr/lib/mpv-mpris/mpris.so";
const std::string kName = "org.mpris.MediaPlayer2.mpv";

// A second of a 440 Hz tone as a WAV file whose INFO list names the title and the artist, the tags
// mpv passes on as MPRIS metadata.
void write_tone(const std::filesystem::path& path, const std::string& title, const std::string& artist) {
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  };
  auto tag = [&](const char* id, std::string text) {
    text += '\0';
    if (text.size() % 2) text += '\0';
    std::string out = id;
    u32(out, static_cast<std::uint32_t>(text.size()));
    return out + text;
  };
  const std::uint32_t rate = 8000;
  std::string samples;
  for (std::uint32_t i = 0; i < rate; ++i)
    u16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
  std::string info = "INFO" + tag("INAM", title) + tag("IART", artist);
  std::string body = "WAVEfmt ";
  u32(body, 16);
  u16(body, 1);
  u16(body, 1);
  u32(body, rate);
  u32(body, rate * 2);
  u16(body, 2);
  u16(body, 16);
  body += "LIST";
  u32(body, static_cast<std::uint32_t>(info.size()));
  body += info + "data";
  u32(body, static_cast<std::uint32_t>(samples.size()));
  body += samples;
  std::string file = "RIFF";
  u32(file, static_cast<std::uint32_t>(body.size()));
  std::ofstream(path, std::ios::binary) << file << body;
}

class Mpv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {kMpv, kPlayerctl, kPlugin, "/usr/bin/dbus-daemon"})
      if (::access(p, R_OK) != 0) GTEST_SKIP() << p << " missing";
    ASSERT_TRUE(bus.ok());
    write_tone(dir.path() / "first.wav", "First Tone", "Band A");
    write_tone(dir.path() / "second.wav", "Second Tone", "Band B");
    mpv = bench::Process::start({.argv = {kMpv, "--no-config", std::string("--script=") + kPlugin, "--ao=null",
                                          "--vo=null", "--idle=no", "--loop-file=inf",
                                          (dir.path() / "first.wav").string(), (dir.path() / "second.wav").string()},
                                 .env = bus.env()});
  }
  void TearDown() override { mpv.stop(); }

  std::string playerctl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kPlayerctl, "--player=mpv"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = bench::run({.argv = argv, .env = bus.env()}, 5s);
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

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
    const auto before = s.snapshots().size();
    s.commands.send({step.kind, kName});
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
  EXPECT_TRUE(s.wait_for([](const MprisSnapshot& x) { return x.empty(); }, before));
}

}  // namespace
}  // namespace halvoris::mpris
