// The volume, mute and brightness workers: what each value becomes, collapsing of values sent while a
// worker is busy, hung tools, and the backlight probe over a test root.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.hpp"
#include "support/syscall_filter.hpp"
#include "system/audio.hpp"
#include "system/brightness.hpp"
#include "system/fake_tools.hpp"

namespace halvoris::system {
namespace {

using namespace std::chrono_literals;
using testing::FakeTools;
using Argv = std::vector<std::string>;

Argv set_volume_call(const std::string& v) { return {"wpctl", "set-volume", "@DEFAULT_AUDIO_SINK@", v}; }

TEST(VolumeText, TwoDecimalsOfFullScale) {
  struct {
    std::uint8_t percent;
    const char* text;
  } cases[] = {{0, "0.00"}, {5, "0.05"}, {7, "0.07"}, {75, "0.75"}, {100, "1.00"}, {150, "1.50"}, {255, "2.55"}};
  for (const auto& c : cases) EXPECT_EQ(audio::volume_text(c.percent), c.text) << int(c.percent);
}

TEST(VolumeWorker, ValuesSentWhileBusyCollapseToTheNewest) {
  FakeTools tools{"wpctl"};
  tools.set("wpctl", "sleep", "1");
  auto worker = audio::make_volume_worker(tools.platform(), 10s);
  ASSERT_TRUE(worker.send(10));
  ASSERT_TRUE(tools.wait_for_calls(1));  // the first run is under way and sleeps
  ASSERT_TRUE(worker.send(20));
  ASSERT_TRUE(worker.send(30));
  EXPECT_EQ(tools.calls().size(), 1u);  // the sends returned while the worker was still busy

  ASSERT_TRUE(tools.wait_for_calls(2));
  EXPECT_FALSE(tools.wait_for_calls(3, 2500ms));
  EXPECT_EQ(tools.calls(), (std::vector<Argv>{set_volume_call("0.10"), set_volume_call("0.30")}));
}

TEST(VolumeWorker, AHungToolNeitherBlocksTheSenderNorStopsTheWorker) {
  FakeTools tools{"wpctl"};
  tools.set("wpctl", "sleep", "4");
  auto worker = audio::make_volume_worker(tools.platform(), 1500ms);
  ASSERT_TRUE(worker.send(10));
  ASSERT_TRUE(tools.wait_for_calls(1));
  ASSERT_TRUE(worker.send(55));  // returns at once although wpctl hangs
  ASSERT_TRUE(tools.wait_for_calls(2));
  EXPECT_EQ(tools.calls()[1], set_volume_call("0.55"));
}

TEST(VolumeWorker, AMissingToolLosesOnlyThatValue) {
  FakeTools tools;
  auto worker = audio::make_volume_worker(tools.platform(), 5s);
  ASSERT_TRUE(worker.send(10));
  std::this_thread::sleep_for(200ms);
  tools.add("wpctl");
  ASSERT_TRUE(worker.send(20));
  ASSERT_TRUE(tools.wait_for_calls(1));
  EXPECT_EQ(tools.calls(), std::vector<Argv>{set_volume_call("0.20")});
}

TEST(MuteWorker, SendsOneOrZero) {
  FakeTools tools{"wpctl"};
  auto worker = audio::make_mute_worker(tools.platform(), 5s);
  ASSERT_TRUE(worker.send(true));
  ASSERT_TRUE(tools.wait_for_calls(1));
  ASSERT_TRUE(worker.send(false));
  ASSERT_TRUE(tools.wait_for_calls(2));
  EXPECT_EQ(tools.calls(), (std::vector<Argv>{{"wpctl", "set-mute", "@DEFAULT_AUDIO_SINK@", "1"},
                                              {"wpctl", "set-mute", "@DEFAULT_AUDIO_SINK@", "0"}}));
}

TEST(RawLevel, RoundsHalfUpAndNeverBlanks) {
  struct {
    std::uint8_t percent;
    std::uint32_t max;
    std::uint32_t raw;
  } cases[] = {
      {50, 255, 128}, {100, 255, 255}, {40, 255, 102}, {5, 10, 1},
      {0, 255, 1},          // one raw step, not 0: 0 blanks many panels
      {1, 10, 1},           // rounds to 0, raised to one step
      {150, 100, 100},      // above full scale stays at the maximum
      {100, 4294967295u, 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(brightness::raw_level(c.percent, c.max), c.raw) << int(c.percent) << " of " << c.max;
}

struct ProbeCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // path under /sys/class/backlight -> content
  std::vector<std::string> brightness_dirs;                 // "brightness" made a directory: not writable
  std::optional<std::string> chosen;                        // device directory name
  std::uint32_t max = 0;
  std::optional<std::string> written_back;  // the chosen brightness file afterwards; none: as it was
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class BacklightProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(BacklightProbe, ChoosesTheFirstUsableDevice) {
  const auto& c = GetParam();
  FakeTools tools;
  auto base = tools.root() / "sys/class/backlight";
  for (const auto& [path, text] : c.files) testing::write_file(base / path, text);
  for (const auto& d : c.brightness_dirs) std::filesystem::create_directories(base / d / "brightness");

  auto b = brightness::probe_backlight(tools.platform());

  ASSERT_EQ(b.has_value(), c.chosen.has_value());
  if (b) {
    EXPECT_EQ(b->path, base / *c.chosen / "brightness");
    EXPECT_EQ(b->max, c.max);
  }
  // The chosen device's level is written back as plain digits; every other file holds what it held.
  for (const auto& [path, text] : c.files) {
    const bool chosen_level = c.chosen && path == *c.chosen + "/brightness";
    const std::string expected = chosen_level && c.written_back ? *c.written_back : text;
    EXPECT_EQ(testing::read_file(base / path), expected) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BacklightProbe,
    ::testing::Values(
        ProbeCase{"NoDevice", {}, {}, std::nullopt, 0},
        ProbeCase{"MaxZeroSkipped",
                  {{"intel_backlight/max_brightness", "0\n"}, {"intel_backlight/brightness", "0"},
                   {"amdgpu_bl0/max_brightness", "255\n"}, {"amdgpu_bl0/brightness", "80"}},
                  {}, "amdgpu_bl0", 255},
        ProbeCase{"MaxBetweenSpaces",
                  {{"acpi_video0/max_brightness", " 255 \n"}, {"acpi_video0/brightness", " 9\n"}},
                  {}, "acpi_video0", 255, "9"},
        // The level read with its plus sign and line end goes back as 80.
        ProbeCase{"MaxWithPlus", {{"backlight/max_brightness", "+255"}, {"backlight/brightness", "+80\n"}}, {},
                  "backlight", 255, "80"},
        ProbeCase{"UnreadableMaxesSkipped",
                  {{"intel_backlight/max_brightness", "-1"}, {"intel_backlight/brightness", "1"},
                   {"amdgpu_bl0/max_brightness", ""}, {"amdgpu_bl0/brightness", "1"},
                   {"acpi_video0/max_brightness", "4294967296"}, {"acpi_video0/brightness", "1"},
                   {"backlight/max_brightness", "ten"}, {"backlight/brightness", "1"}},
                  {}, std::nullopt, 0},
        ProbeCase{"FirstInOrderWins",
                  {{"intel_backlight/max_brightness", "937"}, {"intel_backlight/brightness", "400"},
                   {"acpi_video0/max_brightness", "100"}, {"acpi_video0/brightness", "50"}},
                  {}, "intel_backlight", 937},
        // An unreadable level is not replaced by the maximum: the file only has to open for writing.
        ProbeCase{"LettersInBrightnessAreLeftAlone",
                  {{"intel_backlight/max_brightness", "100"}, {"intel_backlight/brightness", "bright"}},
                  {}, "intel_backlight", 100},
        ProbeCase{"UnwritableDeviceSkipped",
                  {{"intel_backlight/max_brightness", "100"}, {"backlight/max_brightness", "50"}, {"backlight/brightness", "5"}},
                  {"intel_backlight"}, "backlight", 50},
        ProbeCase{"DeviceWithoutBrightnessFileSkipped",
                  {{"intel_backlight/max_brightness", "100"}}, {}, std::nullopt, 0}),
    [](const auto& info) { return info.param.name; });

bool wait_for_content(const std::filesystem::path& p, const std::string& text) {
  auto end = std::chrono::steady_clock::now() + 10s;
  while (testing::read_file(p) != text) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(BrightnessWorker, WritesTheRawLevelToTheChosenDevice) {
  FakeTools tools{"brightnessctl"};
  auto dir = tools.root() / "sys/class/backlight/amdgpu_bl0";
  testing::write_file(dir / "max_brightness", "255\n");
  testing::write_file(dir / "brightness", "+80\n");
  auto worker = brightness::make_brightness_worker(tools.platform(), 5s);
  ASSERT_TRUE(worker.send(40));
  EXPECT_TRUE(wait_for_content(dir / "brightness", "102"));
  ASSERT_TRUE(worker.send(100));
  EXPECT_TRUE(wait_for_content(dir / "brightness", "255"));
  ASSERT_TRUE(worker.send(0));
  EXPECT_TRUE(wait_for_content(dir / "brightness", "1"));
  EXPECT_TRUE(tools.calls().empty());  // no fallback to the tool while a device is there
}

// Every write of the calling thread of exactly `size` bytes to a descriptor above standard error takes
// nothing and says so with 0, as a device attribute may.
bool writes_of_size_take_nothing_on_this_thread(std::uint32_t size) {
  return testing::fail_calls_of_size_on_this_thread(SYS_write, size, 0);
}

TEST(BrightnessWorker, ADeviceThatTakesNothingFailsTheWriteInsteadOfHoldingTheWorker) {
  testing::CapturedLog log;
  FakeTools tools{"brightnessctl"};
  const auto file = tools.root() / "brightness";
  testing::write_file(file, "80");
  const brightness::Backlight device{file, 255};
  // The worker's own thread, where the filter stays: a write that is asked again for ever never returns.
  auto done = std::make_shared<std::promise<bool>>();
  auto returned = done->get_future();
  std::thread([done, device, platform = tools.platform()] {
    // 40 % of 255 is written as "102".
    if (!writes_of_size_take_nothing_on_this_thread(3)) return done->set_value(false);
    brightness::apply_brightness(platform, device, 40, 5s);
    done->set_value(true);
  }).detach();
  ASSERT_EQ(returned.wait_for(10s), std::future_status::ready) << "the write is asked again for ever";
  ASSERT_TRUE(returned.get()) << "the kernel refused the seccomp filter";
  EXPECT_EQ(log.lines({"halvoris::system::brightness"}),
            (std::vector<testing::LogLine>{{"halvoris::system::brightness", spdlog::level::err,
                                            "Direct sysfs brightness write failed: failed to write whole buffer"}}));
  EXPECT_TRUE(tools.calls().empty()) << "no fallback to the tool for a device that is there";
}

// A driver whose brightness file opens but refuses what is written: the level written back during the
// probe fails, so that device is skipped and the next one is chosen.
TEST(BacklightProbe, ADeviceThatRefusesItsLevelWrittenBackIsSkipped) {
  FakeTools tools;
  auto base = tools.root() / "sys/class/backlight";
  testing::write_file(base / "intel_backlight/max_brightness", "100\n");
  testing::write_file(base / "intel_backlight/brightness", "+80\n");  // written back as "80": refused
  testing::write_file(base / "amdgpu_bl0/max_brightness", "255\n");
  testing::write_file(base / "amdgpu_bl0/brightness", "120\n");  // written back as "120": taken
  // The probe runs on a thread of its own, where the filter stays; none from it: the filter was refused.
  using Probed = std::optional<std::optional<brightness::Backlight>>;
  auto done = std::make_shared<std::promise<Probed>>();
  auto probed = done->get_future();
  std::thread([done, platform = tools.platform()] {
    if (!writes_of_size_take_nothing_on_this_thread(2)) return done->set_value(std::nullopt);
    done->set_value(brightness::probe_backlight(platform));
  }).detach();
  ASSERT_EQ(probed.wait_for(10s), std::future_status::ready);
  const Probed result = probed.get();
  ASSERT_TRUE(result) << "the kernel refused the seccomp filter";
  const auto& b = *result;
  ASSERT_TRUE(b);
  EXPECT_EQ(b->path, base / "amdgpu_bl0/brightness");
  EXPECT_EQ(b->max, 255u);
  EXPECT_EQ(testing::read_file(base / "amdgpu_bl0/brightness"), "120");
}

TEST(BrightnessWorker, UsesBrightnessctlWithoutADevice) {
  FakeTools tools{"brightnessctl"};
  auto worker = brightness::make_brightness_worker(tools.platform(), 5s);
  ASSERT_TRUE(worker.send(40));
  ASSERT_TRUE(tools.wait_for_calls(1));
  ASSERT_TRUE(worker.send(0));
  ASSERT_TRUE(tools.wait_for_calls(2));
  EXPECT_EQ(tools.calls(), (std::vector<Argv>{{"brightnessctl", "set", "40%"}, {"brightnessctl", "set", "1"}}));
}

TEST(BrightnessWorker, KeepsTheDeviceChosenAtItsFirstValue) {
  FakeTools tools{"brightnessctl"};
  auto worker = brightness::make_brightness_worker(tools.platform(), 5s);
  ASSERT_TRUE(worker.send(40));
  ASSERT_TRUE(tools.wait_for_calls(1));
  auto dir = tools.root() / "sys/class/backlight/intel_backlight";
  testing::write_file(dir / "max_brightness", "100");
  testing::write_file(dir / "brightness", "7");
  ASSERT_TRUE(worker.send(60));
  ASSERT_TRUE(tools.wait_for_calls(2));
  EXPECT_EQ(tools.calls()[1], (Argv{"brightnessctl", "set", "60%"}));
  EXPECT_EQ(testing::read_file(dir / "brightness"), "7");
}

}  // namespace
}  // namespace halvoris::system
