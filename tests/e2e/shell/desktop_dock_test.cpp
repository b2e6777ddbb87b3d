// The desktop dock end to end: with QUARN_MOBILE=0 on a 1920 x 1080 output of the test compositor the
// shell shows its dock bar as an overlay of its own, holding the launcher button, the pinned
// applications and, after a separator, a running test window's application with its dot. An icon of
// the desktop grid dragged with the compositor's pointer onto the bar's first slot moves into the dock,
// and the settings file is written again with the new order. The compositor keeps the bar's height free,
// and a held cell's edit menu opens over that cell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "testcomp_session.hpp"

namespace halvoris::e2e {
namespace {

using bench::rgba;

using namespace std::chrono_literals;

constexpr std::uint32_t kAlphaIcon = 0xd03030ff;  // pinned first
constexpr std::uint32_t kBetaIcon = 0x30b040ff;   // pinned second
constexpr std::uint32_t kGammaIcon = 0x3050e0ff;  // not pinned, running
constexpr std::uint32_t kDeltaIcon = 0xe0c020ff;  // on the desktop grid, dragged onto the dock

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  [[nodiscard]] bool empty() const { return x1 < x0; }
  [[nodiscard]] int width() const { return empty() ? 0 : x1 - x0 + 1; }
  [[nodiscard]] int cx() const { return (x0 + x1) / 2; }
  [[nodiscard]] int cy() const { return (y0 + y1) / 2; }
};

Box find_colour(const bench::Png& png, std::uint32_t colour) {
  Box b{static_cast<int>(png.width), static_cast<int>(png.height), -1, -1};
  for (std::uint32_t y = 0; y < png.height; ++y)
    for (std::uint32_t x = 0; x < png.width; ++x)
      if (bench::near(png.at(x, y), rgba(colour), 6)) {
        b.x0 = std::min(b.x0, static_cast<int>(x));
        b.y0 = std::min(b.y0, static_cast<int>(y));
        b.x1 = std::max(b.x1, static_cast<int>(x));
        b.y1 = std::max(b.y1, static_cast<int>(y));
      }
  return b;
}

// The running dot sits centred below the icon, a gap of an eighth of the icon further down: pixels of
// text-primary that stand out from the card beside them.
bool has_dot(const bench::Png& png, const Box& icon) {
  for (int y = icon.y1 + 2; y < std::min(icon.y1 + icon.width() / 3, static_cast<int>(png.height)); ++y) {
    const bench::Rgba card = png.at(static_cast<std::uint32_t>(icon.x0 - 4), static_cast<std::uint32_t>(y));
    for (int x = icon.cx() - 3; x <= icon.cx() + 3; ++x) {
      const bench::Rgba p = png.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (std::abs(p.r - card.r) + std::abs(p.g - card.g) + std::abs(p.b - card.b) > 150) return true;
    }
  }
  return false;
}

const char* kSettings = R"([display]
mode = "auto"

[dock]
always_visible = true

[[dock.items]]
type = "app"
app_id = "tc-alpha.desktop"

[[dock.items]]
type = "app"
app_id = "tc-beta.desktop"

[[desktop.items]]
type = "app"
app_id = "tc-delta.desktop"
cell = [2, 1]
)";

ShellOnTestComp::Options desktop() {
  return {.width = 1920,
          .height = 1080,
          .settings = kSettings,
          .apps = {{.id = "tc-alpha", .name = "Alpha", .colour = kAlphaIcon},
                   {.id = "tc-beta", .name = "Beta", .colour = kBetaIcon},
                   {.id = "tc-gamma", .name = "Gamma", .colour = kGammaIcon},
                   {.id = "tc-delta", .name = "Delta", .colour = kDeltaIcon}},
          .env = {{"QUARN_MOBILE", "0"}}};
}

std::string xy(int x, int y) {
  return std::to_string(x) + " " + std::to_string(y);
}

// The pinned and running icons of a dock snapshot, when all three are there.
struct DockIcons {
  Box alpha, beta, gamma;
};
std::optional<DockIcons> dock_icons(const bench::Png& p) {
  DockIcons d{find_colour(p, kAlphaIcon), find_colour(p, kBetaIcon), find_colour(p, kGammaIcon)};
  if (d.alpha.empty() || d.beta.empty() || d.gamma.empty()) return std::nullopt;
  return d;
}

class DesktopDockOnTestComp : public ::testing::Test {
 protected:
  DesktopDockOnTestComp() : shell_(desktop()) {}

  // The dock once it has its final size. It is the shell's first overlay; the dragged icon's comes later.
  std::optional<bench::Png> wait_dock(const std::string& shot,
                                      const std::function<bool(const DockIcons&)>& also) {
    return shell_.wait_snapshot("ovk-overlay#0", shot, [&](const bench::Png& p) {
      auto d = dock_icons(p);
      return d && p.height == kDockHeight && also(*d);
    });
  }

  // 1920 x 1080 at scale 1: square cells of 85.33 px, so icons of 51 px and a bar of ceil(1.7 x 51).
  static constexpr int kIcon = 51;
  static constexpr std::uint32_t kDockHeight = 87;
  ShellOnTestComp shell_;
};

TEST_F(DesktopDockOnTestComp, ShowsThePinnedApplicationsAndARunningOneAfterTheSeparator) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  ASSERT_TRUE(shell_.open_window({.app_id = "tc-gamma", .colour = 0x3050e0}));
  ASSERT_TRUE(shell_.wait_log("app_id='tc-gamma'")) << shell_.log();

  auto dock = wait_dock("desktop_dock", [](const DockIcons&) { return true; });
  ASSERT_TRUE(dock) << ShellOnTestComp::out_path("desktop_dock") << "\n" << shell_.log();
  const DockIcons d = *dock_icons(*dock);
  EXPECT_NEAR(d.alpha.width(), kIcon, 1);
  // Pinned in their order, then the running one; neighbouring cells are one icon and the spacing apart.
  EXPECT_NEAR(d.beta.x0 - d.alpha.x0, kIcon + 14, 1);
  EXPECT_GT(d.gamma.x0, d.beta.x1 + 14);
  // The bar is centred: launcher button (one pitch left of the first pinned cell) to the running cell.
  const int first = d.alpha.x0 - (kIcon + 14);
  EXPECT_NEAR((first + d.gamma.x1) / 2.0, 960.0, 3.0);
  // Only the running application carries the dot.
  EXPECT_TRUE(has_dot(*dock, d.gamma));
  EXPECT_FALSE(has_dot(*dock, d.alpha));
  EXPECT_FALSE(has_dot(*dock, d.beta));
}

TEST_F(DesktopDockOnTestComp, ADesktopIconDraggedOntoTheFirstSlotMovesIntoTheDock) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  ASSERT_TRUE(shell_.open_window({.app_id = "tc-gamma", .colour = 0x3050e0}));
  auto before = wait_dock("desktop_dock_before_drop", [](const DockIcons&) { return true; });
  ASSERT_TRUE(before) << shell_.log();
  const DockIcons was = *dock_icons(*before);
  auto desk = shell_.wait_snapshot("ovk-wayland", "desktop_grid",
                                   [](const bench::Png& p) { return !find_colour(p, kDeltaIcon).empty(); });
  ASSERT_TRUE(desk) << ShellOnTestComp::out_path("desktop_grid") << "\n" << shell_.log();
  const Box delta = find_colour(*desk, kDeltaIcon);

  // Press the grid icon and move: past the drag distance the drag starts; the pointer stays with the main
  // surface while the button is held, so the dock's place is given in main-surface pixels.
  ASSERT_TRUE(shell_.command("pointer-down-layer ovk-wayland " + xy(delta.cx(), delta.cy()), "pointer "));
  const int tx = was.alpha.cx() - 10, ty = 1080 - static_cast<int>(kDockHeight) + was.alpha.cy();
  for (int step = 1; step <= 8; ++step) {
    const int x = delta.cx() + (tx - delta.cx()) * step / 8, y = delta.cy() + (ty - delta.cy()) * step / 8;
    ASSERT_TRUE(shell_.command("pointer-move " + xy(x, y), "pointer moved"));
    std::this_thread::sleep_for(30ms);
  }
  // The dragged icon follows the pointer in an overlay of its own, over the dock.
  auto dragged = shell_.wait_snapshot("ovk-overlay", "desktop_dock_dragged_icon", [&](const bench::Png& p) {
    const Box b = find_colour(p, kDeltaIcon);
    return !b.empty() && p.height == 1080 && std::abs(b.cx() - tx) < 60 && std::abs(b.cy() - ty) < 60;
  });
  EXPECT_TRUE(dragged) << ShellOnTestComp::out_path("desktop_dock_dragged_icon") << "\n" << shell_.log();
  // Over the left half of the first pinned cell a gap of one cell opens before it: the bar grows by one
  // pitch and stays centred, so that cell moves right by half a pitch.
  auto gap = wait_dock("desktop_dock_drop_gap", [&](const DockIcons& d) {
    return std::abs(d.alpha.x0 - (was.alpha.x0 + (kIcon + 14) / 2)) <= 1;
  });
  EXPECT_TRUE(gap) << ShellOnTestComp::out_path("desktop_dock_drop_gap") << "\n" << shell_.log();
  ASSERT_TRUE(shell_.command("pointer-up", "pointer up"));

  // The settings are written again: the icon leads the dock and has left the desktop grid.
  std::string text;
  for (auto end = bench::deadline_in(10s); std::chrono::steady_clock::now() < end;) {
    text = bench::read_file(shell_.settings_path().string());
    if (text.find("[desktop]\nitems = []") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  const auto at = [&](const std::string& id) { return text.find("app_id = \"" + id + "\""); };
  ASSERT_NE(at("tc-delta.desktop"), std::string::npos) << text;
  EXPECT_LT(at("tc-delta.desktop"), at("tc-alpha.desktop")) << text;
  EXPECT_LT(at("tc-alpha.desktop"), at("tc-beta.desktop")) << text;
  EXPECT_NE(text.find("[desktop]\nitems = []"), std::string::npos) << text;
  EXPECT_EQ(text.find("cell"), std::string::npos) << text;
  // And the bar shows it first, with the pinned cells after it.
  auto after = shell_.wait_snapshot("ovk-overlay#0", "desktop_dock_after_drop", [](const bench::Png& p) {
    const Box delta = find_colour(p, kDeltaIcon), alpha = find_colour(p, kAlphaIcon);
    return !delta.empty() && !alpha.empty() && delta.x1 < alpha.x0;
  });
  EXPECT_TRUE(after) << ShellOnTestComp::out_path("desktop_dock_after_drop") << "\n" << shell_.log();
}

// The bar's height is the band the compositor is asked to keep free, and a long press on a cell opens the
// edit menu over that cell: the card is at least 260 px wide (it grows to show its longest row whole),
// centred on the cell, its header's 27 px icon 12 px in from the card's corner. The pinned cells and the
// running one after the separator are each placed as the bar draws them.
TEST_F(DesktopDockOnTestComp, TheZoneIsTheBarAndAHeldCellOpensItsMenuOverIt) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  ASSERT_TRUE(shell_.open_window({.app_id = "tc-gamma", .colour = 0x3050e0}));
  auto dock = wait_dock("desktop_dock_held", [](const DockIcons&) { return true; });
  ASSERT_TRUE(dock) << ShellOnTestComp::out_path("desktop_dock_held") << "\n" << shell_.log();
  EXPECT_TRUE(shell_.compositor().wait_for_text(R"({"action":"set_dock_zone","height":)" +
                                                std::to_string(kDockHeight) + "}\n"))
      << ::testing::PrintToString(shell_.compositor().texts());
  const DockIcons d = *dock_icons(*dock);

  struct Held {
    const char* name;
    std::uint32_t colour;
    Box cell;
  };
  for (const Held& h : {Held{"pinned", kBetaIcon, d.beta}, Held{"running", kGammaIcon, d.gamma}}) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(
        shell_.command("pointer-down-layer ovk-overlay#0 " + xy(h.cell.cx(), h.cell.cy()), "pointer "));
    // Held until the menu shows: the shell times the hold from when its loop sees the press.
    const std::string shot = std::string("desktop_dock_menu_") + h.name;
    auto menu = shell_.wait_snapshot("ovk-overlay", shot, [&](const bench::Png& p) {
      return p.height == 1080 && find_colour(p, h.colour).width() >= 20;
    });
    ASSERT_TRUE(shell_.command("pointer-up", "pointer up"));
    ASSERT_TRUE(menu) << ShellOnTestComp::out_path(shot) << "\n" << shell_.log();
    const Box icon = find_colour(*menu, h.colour);
    EXPECT_NEAR(icon.width(), 27, 1);
    // The card spans its header's row from where the overlay's clear backdrop ends to where it starts again.
    const auto row = static_cast<std::uint32_t>((icon.y0 + icon.y1) / 2);
    const bench::Rgba backdrop = menu->at(0, row);
    const auto on_card = [&](int x) {
      return !bench::near(menu->at(static_cast<std::uint32_t>(x), row), backdrop, 12);
    };
    int left = icon.x0, right = icon.x1;
    while (left > 0 && on_card(left - 1)) --left;
    while (right + 1 < static_cast<int>(menu->width) && on_card(right + 1)) ++right;
    EXPECT_GE(right - left + 1, 260 - 2) << "the card's width on row " << row;
    EXPECT_NEAR((left + right + 1) / 2.0, (h.cell.x0 + h.cell.x1 + 1) / 2.0, 2.5) << "centred on the cell";
    EXPECT_NEAR(icon.x0 - left, 12, 1.5) << "the icon from the card's left edge";
    EXPECT_LT(icon.y1, 1080 - static_cast<int>(kDockHeight)) << "the card stands above the bar";
    // A press beside the card closes the menu; the newest overlay is the bar again.
    ASSERT_TRUE(shell_.command("pointer-click-layer ovk-overlay 40 40", "pointer "));
    EXPECT_TRUE(shell_.wait_snapshot("ovk-overlay", shot + "_closed", [](const bench::Png& p) {
      return p.height == kDockHeight;
    })) << shell_.log();
  }
}

}  // namespace
}  // namespace halvoris::e2e
