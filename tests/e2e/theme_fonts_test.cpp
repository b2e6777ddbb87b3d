// A theme's own font on every canvas: the example (HELLO_FONTS) shows a line in the theme's family "mono"
// above the same letters in the primary font, on its main surface and on an overlay at the bottom,
// under a fixture theme that declares that family. Ten narrow letters are far wider in the monospaced
// face than in a proportional one, so the widths tell which face drew them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"

namespace {

namespace fs = std::filesystem;

const bench::Rgba kPage{242, 242, 237, 255};
const bench::Rgba kOverlay{26, 140, 128, 255};

struct FontCase {
  const char* name;
  const char* force_software;  // OVK_FORCE_SOFTWARE
};
class ThemeFontsOnSway : public ::testing::TestWithParam<FontCase> {};

// The width of the ink in rows [y0, y1): pixels far from the background.
int ink_width(const bench::Png& png, std::uint32_t y0, std::uint32_t y1, bench::Rgba background) {
  int left = -1, right = -1;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = 0; x < png.width; ++x) {
      if (bench::near(png.at(x, y), background, 60)) continue;
      if (left < 0 || static_cast<int>(x) < left) left = static_cast<int>(x);
      right = std::max(right, static_cast<int>(x));
    }
  }
  return left < 0 ? 0 : right - left + 1;
}

struct Lines {
  int themed = 0, plain = 0;
};
// The two lines of a surface whose page starts at `top`: rows of 80 px from 24 and from 120.
Lines lines_at(const bench::Png& png, std::uint32_t top, bench::Rgba background) {
  return {ink_width(png, top + 24, top + 104, background), ink_width(png, top + 120, top + 200, background)};
}

TEST_P(ThemeFontsOnSway, TheThemesFaceDrawsOnTheMainSurfaceAndOnAnOverlay) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = sway.client_env();
  env["HELLO_FONTS"] = "1";
  env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes/with-fonts";
  env["OVK_FORCE_SOFTWARE"] = GetParam().force_software;
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  fs::create_directories(OVK_E2E_OUT);
  const std::string path = std::string(OVK_E2E_OUT) + "/theme-fonts-" + GetParam().name + ".png";
  constexpr std::uint32_t kOverlayTop = 1280 - 240;
  auto png = sway.screenshot_until(path, [](const bench::Png& p) {
    if (p.width != 720u || !bench::near(p.at(5, kOverlayTop + 5), kOverlay, 10)) return false;
    const Lines main = lines_at(p, 0, kPage), overlay = lines_at(p, kOverlayTop, kOverlay);
    return main.themed > 0 && main.plain > 0 && overlay.themed > 0 && overlay.plain > 0;
  });
  ASSERT_TRUE(png) << path << "\n" << app.err();
  const Lines main = lines_at(*png, 0, kPage), overlay = lines_at(*png, kOverlayTop, kOverlay);
  // Ten letters at 40 px: about 230 px in DejaVu Sans Mono, under half of that in the primary font.
  EXPECT_GT(main.themed, 200) << path;
  EXPECT_GT(main.themed * 10, main.plain * 16) << "main surface: " << main.themed << " vs " << main.plain;
  EXPECT_GT(overlay.themed * 10, overlay.plain * 16)
      << "overlay: " << overlay.themed << " vs " << overlay.plain << " in " << path;
  EXPECT_NEAR(overlay.themed, main.themed, 3) << "one face on both surfaces";
  EXPECT_NEAR(overlay.plain, main.plain, 3);
  if (std::string(GetParam().force_software) == "0") {
    EXPECT_NE(app.err().find("[ovk] render backend: GLES"), std::string::npos) << app.err();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ThemeFontsOnSway,
                         ::testing::Values(FontCase{"software", "1"}, FontCase{"gles", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
