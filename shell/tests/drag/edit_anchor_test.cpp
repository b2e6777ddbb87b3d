// The edit menu's anchor is the held icon as it is drawn: the home screen (and, in the desktop layout, the
// desktop dock overlay) is laid out with the toolkit's own pass, and the centre of every widget whose long
// press opens the edit menu is compared with the anchor `begin_edit` gives for the same source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drag.hpp"
#include "draw/layout.hpp"
#include "homescreen/view/geometry.hpp"
#include "overlays/desktop_dock.hpp"
#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "ovk/render/software_canvas.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using IS = m::ItemSource;

struct Held {
  m::OpenEditMenu opens;
  ovk::Rect rect;  // main-surface pixels
};

// Lays `view` out on a surface of w × h whose top-left corner sits at `top` in the main surface.
std::vector<Held> held_widgets(const ovk::Element& view, std::uint32_t w, std::uint32_t h, float top) {
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(w, h)};
  ovk::draw::SurfaceLayout layout;
  auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  ovk::draw::layout::paint_element(view, canvas, ovk::Rect{0, 0, float(w), float(h)}, ctx, 0);
  std::vector<Held> out;
  for (const auto& r : ctx.records) {
    const auto* button = r.interaction.as<ovk::interaction::Button>();
    if (!button) continue;
    const auto msg = testing::tree::shell_message(button->long_press);
    const auto* opens = msg ? std::get_if<m::OpenEditMenu>(&*msg) : nullptr;
    if (!opens) continue;
    out.push_back({*opens, ovk::Rect{r.rect.x, top + r.rect.y, r.rect.width, r.rect.height}});
  }
  return out;
}

std::string describe(const IS& source) {
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, IS::Dock>) return "dock " + std::to_string(s.index);
        if constexpr (std::is_same_v<T, IS::Page>)
          return "page " + std::to_string(s.page) + " item " + std::to_string(s.index);
        if constexpr (std::is_same_v<T, IS::Desktop>) return "desktop item " + std::to_string(s.index);
        if constexpr (std::is_same_v<T, IS::Running>) return "running " + s.desktop_id;
        return "launcher";
      },
      source.value);
}

struct AnchorCase {
  const char* name;
  config::DisplayMode mode;
  std::uint32_t w, h;
  float scale;
  std::size_t held;  // held widgets drawn: dock items, grid items and running applications
};
void PrintTo(const AnchorCase& c, std::ostream* os) {
  *os << c.name;
}

class EditAnchor : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(EditAnchor, IsOnTheHeldIconAsDrawn) {
  const auto& c = GetParam();
  config::ShellConfig cfg;
  cfg.display.mode = c.mode;
  // The second dock item is not installed: the paged dock leaves its slot empty, the desktop dock closes up.
  for (const char* id : {"a", "gone", "b", "c"})
    cfg.dock.items.push_back(config::DockItem::app(std::string(id) + ".desktop"));
  const std::vector<config::GridItem> grid = {config::GridItem::app("d.desktop", {0, 0}),
                                              config::GridItem::app("e.desktop", {2, 1}),
                                              config::GridItem::app("f.desktop", {1, 3})};
  cfg.mobile.pages = {config::Page{grid}};
  cfg.desktop.items = grid;
  testing::ShellHarness h(cfg);
  auto& s = h.start();
  const auto icon = testing::write_icon(h.dir() / "icons" / "app.svg");
  for (const char* id : {"a", "b", "c", "d", "e", "f", "r"})
    s.launcher.apps.push_back(testing::app(std::string(id) + ".desktop", id, icon));
  s.running.assign(1, "r.desktop", "r");  // running, not in the dock: the desktop dock shows it last
  h.resize(c.w, c.h, c.scale);

  auto held = held_widgets(s.view(), c.w, c.h, 0.0f);
  if (s.desktop_layout()) {
    ASSERT_TRUE(overlays::desktop_dock_shown(s));
    const std::uint32_t bar = overlays::desktop_dock_height(s);
    auto dock = held_widgets(overlays::desktop_dock_view(s), c.w, bar, float(c.h - bar));
    held.insert(held.end(), dock.begin(), dock.end());
  }
  ASSERT_EQ(held.size(), c.held);
  const bool landscape = c.w > c.h;
  const auto metrics = homescreen::view::grid_metrics(c.w, c.h, landscape);
  const auto band = homescreen::view::grid_band(c.w, c.h, landscape);
  for (const Held& w : held) {
    SCOPED_TRACE(describe(w.opens.source) + " (" + w.opens.desktop_id + ")");
    const auto target = drag::begin_edit(s, w.opens.source, w.opens.desktop_id);
    ASSERT_TRUE(target);
    EXPECT_NEAR(target->anchor_x, w.rect.x + w.rect.width / 2.0f, 1.0f);
    const bool grid = std::holds_alternative<IS::Page>(w.opens.source.value) ||
                      std::holds_alternative<IS::Desktop>(w.opens.source.value);
    if (grid) {
      // The icon sits at the top of its cell; the anchor is the cell's middle.
      EXPECT_NEAR(target->anchor_y, w.rect.y + metrics.cell_h / 2.0f, 1.0f);
    } else if (s.desktop_layout()) {
      EXPECT_NEAR(target->anchor_y, w.rect.y + w.rect.height / 2.0f, 1.0f);
    } else {
      // The middle of the dock band, on the drawn dock column: the icon, its gap and the running dot.
      EXPECT_NEAR(target->anchor_y, (band.grid_bottom + band.content_bottom) / 2.0f, 1.0f);
      EXPECT_GE(target->anchor_y, w.rect.y);
      EXPECT_LE(target->anchor_y, w.rect.y + 1.225f * w.rect.height);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditAnchor,
    ::testing::Values(AnchorCase{"PhonePages", config::DisplayMode::Mobile, 1080, 2340, 2.0f, 6},
                      AnchorCase{"SmallPhonePages", config::DisplayMode::Mobile, 480, 960, 1.0f, 6},
                      AnchorCase{"LandscapePages", config::DisplayMode::Mobile, 1920, 1080, 1.0f, 6},
                      AnchorCase{"Desktop", config::DisplayMode::Desktop, 1920, 1080, 1.0f, 7},
                      AnchorCase{"DesktopScale2", config::DisplayMode::Desktop, 2560, 1440, 2.0f, 7},
                      AnchorCase{"PortraitDesktop", config::DisplayMode::Desktop, 800, 1280, 1.0f, 7}),
    [](const auto& i) { return std::string(i.param.name); });

// A held source that names nothing drawn gives no edit target: the launcher has no place to edit, and an
// index into the pages or the desktop may be stale after the layout changed between the hold and the
// message. Any other target carries its label and whether the application runs.
struct TargetCase {
  const char* name;
  IS source;
  const char* id;
  std::optional<std::string> label;  // none: no edit target
  bool running = false;
};
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

class EditTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EditTargets, OnlyForAnItemThatIsThere) {
  const auto& c = GetParam();
  config::ShellConfig cfg;
  cfg.dock.items = {config::DockItem::app("a.desktop")};
  cfg.mobile.pages = {config::Page{{config::GridItem::app("d.desktop", {0, 0})}}};
  cfg.desktop.items = {config::GridItem::app("e.desktop", {1, 1})};
  testing::ShellHarness h(cfg);
  auto& s = h.start();
  s.launcher.apps = {testing::app("a.desktop", "Alpha", std::nullopt)};
  s.running.assign(1, "a.desktop", "a");  // running and docked: not a running-only slot
  s.running.assign(2, "r.desktop", "r");
  h.resize(1080, 2340);
  const auto target = drag::begin_edit(s, c.source, c.id);
  ASSERT_EQ(target.has_value(), c.label.has_value());
  if (!target) return;
  EXPECT_EQ(target->id, c.id);
  EXPECT_EQ(target->label, *c.label);
  EXPECT_EQ(target->source, c.source);
  EXPECT_EQ(target->running, c.running);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditTargets,
    ::testing::Values(TargetCase{"Launcher", IS{IS::Launcher{}}, "a.desktop", std::nullopt},
                      TargetCase{"DockItemNamedByTheApplication", IS{IS::Dock{0}}, "a.desktop", "Alpha",
                                 true},
                      // The dock's arithmetic takes any index; the menu of a stale one still has a place.
                      TargetCase{"DockIndexBeyondTheItems", IS{IS::Dock{5}}, "a.desktop", "Alpha", true},
                      TargetCase{"PageItemNamedByItsId", IS{IS::Page{0, 0}}, "d.desktop", "d.desktop"},
                      TargetCase{"NoSuchPage", IS{IS::Page{1, 0}}, "d.desktop", std::nullopt},
                      TargetCase{"NoSuchPageItem", IS{IS::Page{0, 1}}, "d.desktop", std::nullopt},
                      TargetCase{"DesktopItem", IS{IS::Desktop{0}}, "e.desktop", "e.desktop"},
                      TargetCase{"NoSuchDesktopItem", IS{IS::Desktop{1}}, "e.desktop", std::nullopt},
                      TargetCase{"RunningOnly", IS{IS::Running{"r.desktop"}}, "r.desktop", "r.desktop", true},
                      TargetCase{"RunningButDocked", IS{IS::Running{"a.desktop"}}, "a.desktop", std::nullopt},
                      TargetCase{"NotRunning", IS{IS::Running{"x.desktop"}}, "x.desktop", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
