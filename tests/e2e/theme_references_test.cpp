// A hostile theme on a real headless sway: a theme.json of a few hundred kilobytes whose references
// name one gradient of 2000 stops five thousand times. Under an address-space limit far above what the
// example needs, it reports the theme error the way any broken default theme is reported, and runs
// with the built-in fallback, which shows its notice, instead of running out of memory at its first
// paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "sway.hpp"

namespace {

namespace fs = std::filesystem;

// The example takes about 330 MiB of address space on the software renderer; copying the gradient at
// every reference would take several gigabytes.
constexpr unsigned long long kAddressSpace = 1ull << 30;

const bench::Rgba kFallbackRed{191, 26, 26, 255};

// A themes directory whose `default` theme is that document.
std::string hostile_themes_dir() {
  const fs::path dir = fs::path(bench::make_temp_dir("hostile-theme")) / "default";
  fs::create_directories(dir);
  std::string stops;
  for (int i = 0; i < 2000; ++i)
    stops += (i ? "," : "") + std::string(R"({"pos":)") + std::to_string(i) + R"(,"color":"#102030"})";
  std::string slots;
  for (int i = 0; i < 5000; ++i)
    slots += (i ? ",\"s" : "\"s") + std::to_string(i) + R"(":{"type":"surface","fill":"@g"})";
  std::ofstream(dir / "theme.json") << R"({"theme":{"id":"default","name":"Hostile"},)"
                                    << R"("gradients":{"g":{"type":"linear","angle_deg":0,"stops":[)" << stops
                                    << R"(]}},"modes":{"light":{"slots":{)" << slots << R"(}},"dark":{}}})";
  return dir.parent_path().string();
}

TEST(HostileThemeOnSway, ReferencesThatWouldFillTheMemoryGiveTheFallback) {
  const std::string themes = hostile_themes_dir();
  ASSERT_LT(fs::file_size(fs::path(themes) / "default/theme.json"), 400u * 1024u);
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = sway.client_env();
  env["OVK_THEMES_DIR"] = themes;
  env["OVK_FORCE_SOFTWARE"] = "1";
  env["HELLO_LAYOUT"] = "1";
  std::vector<std::string> argv{OVK_HELLO};
  // The sanitizers reserve terabytes of address space of their own: there the limit cannot be set.
  if (!bench::kSanitized) argv = {"prlimit", "--as=" + std::to_string(kAddressSpace), "--", OVK_HELLO};
  auto app = bench::Process::start({.argv = argv, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame", std::chrono::seconds(20))) << app.err();
  EXPECT_NE(app.err().find("[ovk] default theme not found (invalid colour `references to `gradients` and "
                           "`inset_stacks` copy more than 1000000 values into the document` (expected "
                           "#RRGGBB, #RRGGBBAA or rgb[a](\xE2\x80\xA6))); using embedded B/W fallback."),
            std::string::npos)
      << app.err();
  fs::create_directories(OVK_E2E_OUT);
  const std::string path = std::string(OVK_E2E_OUT) + "/hostile-theme-fallback.png";
  auto png = sway.screenshot_until(path, [](const bench::Png& p) {
    return p.width == 720u && bench::near(p.at(2, 2), kFallbackRed, 10) && bench::near(p.at(717, 22), kFallbackRed, 10);
  });
  EXPECT_TRUE(png.has_value()) << "the fallback notice across the top: " << path << "\n" << app.err();
  EXPECT_FALSE(app.wait(std::chrono::milliseconds(200)).has_value()) << "the example keeps running: " << app.err();
}

}  // namespace
