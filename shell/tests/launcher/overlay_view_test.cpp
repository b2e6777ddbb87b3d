// The launcher overlay's content: what the settled launcher shows in each orientation for each query,
// and the empty form while it moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw/layout.hpp"
#include "i18n.hpp"
#include "launcher/tree.hpp"
#include "overlays/launcher.hpp"
#include "overlays/views.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/software_canvas.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace el = ovk::element;
using testing::all_of;
using testing::ShellHarness;
using testing::texts;

launcher::AppEntry app(std::string id, std::string name, std::string exec = "prog") {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  return e;
}

struct ViewCase {
  const char* name;
  std::uint32_t w, h;
  std::vector<launcher::AppEntry> apps;
  std::vector<std::string> dock;
  std::vector<std::string> recents;
  std::string query;
  std::vector<std::string> want_texts;  // every text of the view, in order
  std::vector<std::uint32_t> grid_columns;
  bool action_strip;
};

class LauncherOverlayView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(LauncherOverlayView, ShowsTheSectionsOrResults) {
  const auto& c = GetParam();
  config::ShellConfig cfg;
  for (const auto& id : c.dock) cfg.dock.items.push_back(config::DockItem::app(id));
  ShellHarness h(cfg);
  auto& s = h.start();
  s.launcher.apps = c.apps;
  h.resize(c.w, c.h);
  s.launcher.recents = c.recents;
  s.launcher.query = c.query;
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  const auto view = overlays::launcher_view(s);
  EXPECT_EQ(texts(view), c.want_texts);
  std::vector<std::uint32_t> columns;
  for (const auto* g : all_of<el::WrapGrid>(view)) columns.push_back(g->columns);
  EXPECT_EQ(columns, c.grid_columns);
  // Six buttons in the strip: only landscape has one.
  EXPECT_EQ(all_of<el::Pressable>(view).size(), c.action_strip ? 6u : 0u);
  ASSERT_EQ(all_of<el::TextEdit>(view).size(), 1u);
  EXPECT_EQ(all_of<el::Scroll>(view).size(), 1u);
}

const std::vector<launcher::AppEntry> kApps{app("fox.desktop", "Firefox", "firefox %u"),
                                            app("files.desktop", "Files", "nautilus"),
                                            app("term.desktop", "Terminal", "console")};

std::string tr(std::string_view key) { return i18n::tr(key); }

INSTANTIATE_TEST_SUITE_P(
    Table, LauncherOverlayView,
    ::testing::Values(
        ViewCase{"PortraitEverything", 1080, 2340, kApps, {}, {}, "", {"Firefox", "Files", "Terminal"}, {5}, false},
        ViewCase{"PortraitResultsBestFirst", 1080, 2340, kApps, {}, {}, "fi", {"Firefox", "Files"}, {5}, false},
        ViewCase{"PortraitNoApps", 1080, 2340, {}, {}, {}, "", {tr("launcher_no_apps")}, {}, false},
        ViewCase{"PortraitNoMatch", 1080, 2340, kApps, {}, {}, "zzz",
                 {i18n::tr("launcher_no_match", "query", "zzz")}, {}, false},
        ViewCase{"LandscapeSections", 2000, 1000, kApps, {"term.desktop", "gone.desktop"}, {"files.desktop"}, "",
                 {tr("launcher_pinned"), "Terminal", tr("launcher_recents"), "Files", tr("launcher_all"), "Firefox",
                  "Files", "Terminal"},
                 {16, 16, 16}, true},
        ViewCase{"LandscapeUninstalledPinsLeaveNoSection", 1000, 500, kApps, {"gone.desktop"}, {}, "",
                 {tr("launcher_all"), "Firefox", "Files", "Terminal"}, {9}, true},
        ViewCase{"LandscapeNoAppsShowsOnlyTheAllHeading", 500, 400, {}, {}, {}, "", {tr("launcher_all")}, {6}, true},
        ViewCase{"LandscapeNoMatch", 2000, 1000, kApps, {}, {}, "zzz",
                 {i18n::tr("launcher_no_match", "query", "zzz")}, {}, true},
        ViewCase{"LandscapeResults", 2000, 1000, kApps, {"term.desktop"}, {}, "term", {"Terminal"}, {16}, true},
        // The orientation is the surface's (W <= H), not that of the viewport below the status strip.
        ViewCase{"NearSquarePortrait", 1000, 1010, kApps, {}, {}, "", {"Firefox", "Files", "Terminal"}, {5}, false},
        ViewCase{"NearSquareLandscape", 1010, 1000, kApps, {}, {}, "",
                 {tr("launcher_all"), "Firefox", "Files", "Terminal"}, {9}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(LauncherOverlayView, EmptyWhileItMoves) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = kApps;
  h.resize(1080, 2340);
  s.launcher.open_anim = animation::Anim{1.0f, std::nullopt};
  const auto view = overlays::launcher_view(s);
  const auto* spacer = view.as<el::Spacer>();
  ASSERT_NE(spacer, nullptr);
  EXPECT_FALSE(spacer->width);
  EXPECT_FALSE(spacer->height);
  EXPECT_EQ(spacer->weight, 1u);
}

// The portrait grid is a share of the surface's width at every output scale: its labels too, whose text
// size the toolkit multiplies by the scale.
TEST(LauncherOverlayView, PortraitGridFollowsTheWidth) {
  for (const float scale : {1.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    ShellHarness h;
    auto& s = h.start();
    s.launcher.apps = kApps;
    h.resize(1080, 2340, scale);
    s.launcher.settled_open = true;
    const auto view = overlays::launcher_view(s);
    const auto grids = all_of<el::WrapGrid>(view);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0]->column_spacing, ovk::Length::px(63));  // round(0.0583 × 1080)
    const auto buttons = all_of<el::Button>(view);
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons[0]->icon_size, ovk::Length::px(140));  // round(0.13 × 1080)
    const auto labels = all_of<el::Text>(view);
    EXPECT_EQ(labels[0]->size, ovk::Length::px(20 / scale));  // round(0.0187 × 1080) pixels of the surface
  }
}

// Behind the drawer: the wallpaper's own pixels at the drawer's height from its left edge, what its crop
// for that viewport shows, and no crop copied; a picture narrower than the viewport is stretched over it.
struct BackCase {
  const char* name;
  std::uint32_t image_w, image_h;
  float want_w;  // drawn width on the 720 x 1412 drawer (1440 less the 28-pixel status strip)
};

class LauncherBackground : public ::testing::TestWithParam<BackCase> {};

TEST_P(LauncherBackground, IsTheWallpapersLeftPartWithoutACopy) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  h.resize(720, 1440);
  auto pixels = std::make_shared<const ovk::Image>(
      ovk::Image{c.image_w, c.image_h, std::vector<std::uint8_t>(std::size_t{c.image_w} * c.image_h * 4, 90)});
  s.wallpaper = std::make_shared<const ovk::wallpaper::Wallpaper>(ovk::wallpaper::Wallpaper::from_image(pixels));
  s.launcher.settled_open = true;
  const auto view = overlays::launcher_view(s);
  const auto images = all_of<el::Image>(view);
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images[0]->pixels, pixels);
  ASSERT_TRUE(images[0]->size);
  EXPECT_EQ(images[0]->size->width, ovk::Length::px(c.want_w));
  EXPECT_EQ(images[0]->size->height, ovk::Length::px(1412));
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherBackground,
                         ::testing::Values(BackCase{"Wide", 1920, 960, 1920.0f * 1412.0f / 960.0f},
                                           BackCase{"Narrow", 400, 1600, 720.0f},
                                           BackCase{"OnePixelFallback", 1, 1, 1412.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

// Where the settled launcher's buttons land once laid out on the overlay's canvas: the action strip's
// six in the left padding and over the full height, every application cell to the right of them.
struct StripCase {
  const char* name;
  std::uint32_t w, h;
  const char* query;
};

class LauncherActionStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(LauncherActionStrip, SitsAtTheLeftEdgeBesideTheGrid) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  for (int i = 0; i < 60; ++i)
    s.launcher.apps.push_back(app("app" + std::to_string(i) + ".desktop", "Application " + std::to_string(i)));
  h.resize(c.w, c.h);
  s.launcher.query = c.query;
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  const std::uint32_t H = overlays::launcher_height(s);
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(c.w, H)};
  ovk::draw::SurfaceLayout layout;
  auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  ovk::draw::layout::paint_element(overlays::launcher_view(s), canvas, ovk::Rect{0, 0, float(c.w), float(H)}, ctx, 0);
  std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);

  std::vector<ovk::Rect> actions, cells;
  for (const auto& r : layout.records) {
    const Message* m = testing::shell_message(ovk::Interaction::press_message(r.interaction));
    if (!m) continue;
    if (std::holds_alternative<message::LaunchApp>(*m))
      cells.push_back(r.rect);
    else if (std::holds_alternative<message::PowerMenuAction>(*m) || std::holds_alternative<message::OpenSettings>(*m) ||
             std::holds_alternative<message::ToggleLauncher>(*m))
      actions.push_back(r.rect);
  }
  ASSERT_EQ(actions.size(), 6u);
  ASSERT_FALSE(cells.empty());
  const float pad = 80.0f;  // the content's left padding, 80·s
  for (const auto& a : actions) {
    EXPECT_GE(a.x, 0.0f);
    EXPECT_LE(a.x + a.width, pad) << "an action button at x = " << a.x;
  }
  for (const auto& cell : cells) EXPECT_GE(cell.x, pad) << "an application cell at x = " << cell.x;
  // The strip spans the height and pushes its buttons down to its bottom padding of 24·s.
  EXPECT_NEAR(actions.back().y + actions.back().height, float(H) - 24.0f, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherActionStrip,
                         ::testing::Values(StripCase{"Desktop", 1920, 1080, ""},
                                           StripCase{"DesktopWithAQuery", 1920, 1080, "application 1"},
                                           StripCase{"NearSquare", 1010, 1000, ""}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
