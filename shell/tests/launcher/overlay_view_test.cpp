// The launcher overlay's content: what the settled launcher shows in each orientation for each query,
// and the empty form while it moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "i18n.hpp"
#include "launcher/tree.hpp"
#include "overlays/views.hpp"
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
        ViewCase{"LandscapeResults", 2000, 1000, kApps, {"term.desktop"}, {}, "term", {"Terminal"}, {16}, true}),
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

TEST(LauncherOverlayView, PortraitGridFollowsTheWidth) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = kApps;
  h.resize(1080, 2340);
  s.launcher.settled_open = true;
  const auto view = overlays::launcher_view(s);
  const auto grids = all_of<el::WrapGrid>(view);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0]->column_spacing, ovk::Length::px(63));  // round(0.0583 × 1080)
  const auto buttons = all_of<el::Button>(view);
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(buttons[0]->icon_size, ovk::Length::px(140));  // round(0.13 × 1080)
  const auto labels = all_of<el::Text>(view);
  EXPECT_EQ(labels[0]->size, ovk::Length::px(20));  // round(0.0187 × 1080)
}

}  // namespace
}  // namespace halvoris
