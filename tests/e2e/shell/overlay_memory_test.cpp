// The shell's overlays opened and closed over and over through its socket on headless sway, on both
// back-ends: whatever an overlay's surface made (buffers, the EGL window surface, textures, shader
// programs) goes with it, so the resident memory stays where the first round left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::Backend;
using halvoris::e2e::ShellSession;

struct Overlay {
  const char* name;
  const char* open;
  const char* close;
};

constexpr Overlay kOverlays[] = {
    {"launcher", R"({"action":"toggle_launcher"})", R"({"action":"toggle_launcher"})"},
    {"quick settings", R"({"action":"open_quick_settings"})", R"({"action":"open_quick_settings"})"},
    {"calendar", R"({"action":"toggle_calendar"})", R"({"action":"toggle_calendar"})"},
    {"power menu", R"({"action":"show_power_menu"})", R"({"action":"show_homescreen"})"},
};

constexpr int kRounds = 30;
constexpr std::uint64_t kAllowedGrowthKib = 5 * 1024;

// A band across the top of the 720 × 1440 screen that each of the overlays covers or changes: captured
// alone and uncompressed, it is many times quicker to take than the whole screen.
constexpr const char* kBand = "0,100 720x160";

// The share of a 16-pixel grid of samples in which `png` differs from `home`.
double changed(const bench::Png& png, const bench::Png& home) {
  if (png.width != home.width || png.height != home.height) return 1;
  std::size_t differ = 0, samples = 0;
  for (std::uint32_t y = 0; y < png.height; y += 16) {
    for (std::uint32_t x = 0; x < png.width; x += 16) {
      differ += !bench::near(png.at(x, y), home.at(x, y), 4);
      ++samples;
    }
  }
  return samples ? double(differ) / double(samples) : 0;
}

class OverlayMemory : public ::testing::TestWithParam<Backend> {
 protected:
  // The band as the screen shows it now.
  std::optional<bench::Png> band(const ShellSession& session) const {
    if (bench::run({.argv = {"grim", "-g", kBand, "-l", "0", shot_}, .env = session.sway().client_env()}).status != 0)
      return std::nullopt;
    return bench::read_png(shot_);
  }
  // Captures until `seen` holds for one, or the deadline passes.
  bool wait_band(const ShellSession& session, const std::function<bool(const bench::Png&)>& seen) const {
    const auto end = bench::deadline_in(15s * halvoris::e2e::patience(GetParam()));
    while (std::chrono::steady_clock::now() < end) {
      if (auto png = band(session); png && seen(*png)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string shot_ = std::string(HALVORIS_E2E_OUT) + "/overlay-memory-" + halvoris::e2e::name_of(GetParam()) + ".png";
};

TEST_P(OverlayMemory, ThirtyRoundsOfEveryOverlayLeaveTheResidentMemoryWhereTheFirstLeftIt) {
  ShellSession session({.width = 720, .height = 1440, .apps = halvoris::e2e::generated_apps(40), .backend = GetParam()});
  std::filesystem::create_directories(HALVORIS_E2E_OUT);
  session.start();
  ASSERT_TRUE(session.wait_running(20s)) << session.log();
  ASSERT_TRUE(session.put_background_beneath_shell());
  ASSERT_TRUE(session.sway().screenshot_settled(shot_, 20s)) << session.log();
  ASSERT_TRUE(halvoris::e2e::drawn_with(GetParam(), session.log())) << session.log();
  const auto home = band(session);
  ASSERT_TRUE(home);

  // Shown once a good part of the band changed, gone once it looks as before again (the clock may
  // have moved on).
  const auto open_and_close = [&](const Overlay& o) {
    return session.request(o.open) &&
           wait_band(session, [&](const bench::Png& p) { return changed(p, *home) > 0.2; }) &&
           session.request(o.close) &&
           wait_band(session, [&](const bench::Png& p) { return changed(p, *home) < 0.01; });
  };
  const auto usage = [&] { return halvoris::e2e::usage_of(session.pid()).value_or(halvoris::e2e::ProcessUsage{}); };
  // The private memory once it has stopped moving: a closed overlay's buffers go when the compositor
  // releases them and the rasteriser's threads return what they freed, a moment after the screen
  // already looks as before. Two readings half a second apart within 256 KiB, or the last after 5 s.
  const auto settled_anon = [&] {
    std::uint64_t last = usage().anon_kib;
    const auto end = bench::deadline_in(5s);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(500ms);
      const std::uint64_t now = usage().anon_kib;
      if ((now > last ? now - last : last - now) < 256) return now;
      last = now;
    }
    return last;
  };

  // The first rounds fill what stays for good (icons, glyphs, the launcher's model, the programs of the
  // GPU canvas). What a round leaves behind stays and adds up: it raises even the lowest reading of the
  // last rounds above the highest of the first ones, where the buffers of a surface the rasteriser is
  // still letting go of only raise a reading now and then.
  std::string readings;
  std::uint64_t baseline = 0, last = std::numeric_limits<std::uint64_t>::max();
  for (int round = 1; round <= kRounds; ++round) {
    for (const Overlay& o : kOverlays)
      ASSERT_TRUE(open_and_close(o)) << o.name << " did not open and close in round " << round << "; " << shot_
                                     << "\n" << session.log();
    const auto u = usage();
    ASSERT_GT(u.rss_kib, 0u);
    readings += " " + std::to_string(u.rss_kib) + "/" + std::to_string(u.anon_kib);
    if (round >= 2 && round <= 4) baseline = std::max(baseline, settled_anon());
    if (round > kRounds - 3) last = std::min(last, settled_anon());
  }
  // The figures belong in the run's output whether the bound holds or not.
  std::printf("overlay memory on %s: private KiB after rounds 2-4 at most %llu, after the last three at least "
              "%llu; resident/private KiB after each round:%s\n",
              halvoris::e2e::name_of(GetParam()), static_cast<unsigned long long>(baseline),
              static_cast<unsigned long long>(last), readings.c_str());
  // Under the sanitizers the rounds still run, for what they see in every opening and closing.
  if (!bench::kSanitized) {
    EXPECT_LT(last, baseline + kAllowedGrowthKib)
        << "private memory after the first rounds " << baseline << " KiB, at the end " << last << " KiB";
  }
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), session.log())) << session.log();
}

// A surface draws into one buffer while the compositor shows the other, so it keeps two while it
// animates; once nothing has been drawn for a moment the one that is not shown goes back, on the main
// surface and on every overlay that stays.
TEST(IdleBuffers, AfterEveryOverlayTheHomeScreenKeepsOneBufferOfSharedMemory) {
  ShellSession session({.width = 720, .height = 1440, .apps = halvoris::e2e::generated_apps(40)});
  session.start();
  ASSERT_TRUE(session.wait_running(20s)) << session.log();
  const std::string shot = std::string(HALVORIS_E2E_OUT) + "/idle-buffers.png";
  std::filesystem::create_directories(HALVORIS_E2E_OUT);
  ASSERT_TRUE(session.sway().screenshot_settled(shot, 20s)) << session.log();
  for (const Overlay& o : kOverlays) {
    ASSERT_TRUE(session.request(o.open)) << o.name;
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(session.request(o.close)) << o.name;
    std::this_thread::sleep_for(400ms);
  }
  // A pan of the home pages and a repaint of the main surface, so that it has drawn into both buffers.
  ASSERT_TRUE(session.request(R"({"action":"reveal_dock"})"));
  ASSERT_TRUE(session.request(R"({"action":"hide_dock"})"));
  ASSERT_TRUE(session.sway().screenshot_settled(shot, 20s)) << session.log();
  const std::uint64_t buffer_kib = 720ull * 1440 * 4 / 1024;
  std::uint64_t shm = 0;
  const auto end = std::chrono::steady_clock::now() + 10s;
  do {
    std::this_thread::sleep_for(250ms);
    shm = halvoris::e2e::usage_of(session.pid()).value_or(halvoris::e2e::ProcessUsage{}).shm_kib;
  } while (shm > buffer_kib + buffer_kib / 4 && std::chrono::steady_clock::now() < end);
  std::printf("idle buffers: %llu KiB of shared memory, one main buffer is %llu KiB\n",
              static_cast<unsigned long long>(shm), static_cast<unsigned long long>(buffer_kib));
  EXPECT_LE(shm, buffer_kib + buffer_kib / 4) << session.log();
}

INSTANTIATE_TEST_SUITE_P(Backends, OverlayMemory, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const auto& info) { return std::string(halvoris::e2e::name_of(info.param)); });

}  // namespace
