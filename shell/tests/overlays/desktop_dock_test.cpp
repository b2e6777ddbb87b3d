// The desktop dock: when it is declared, its cells with their messages and dots, the separator before
// running applications, the gap a drag opens, its slide and its input strip.
#include <gtest/gtest.h>

#include <algorithm>

#include "homescreen/view/geometry.hpp"
#include "overlays/desktop_dock.hpp"
#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::overlays {
namespace {

namespace m = message;
namespace tree = testing::tree;
using ovk::Length;
using IS = m::ItemSource;
using dock::Geometry;

// The defaults give a dock that is declared whatever the orientation and fully out, so a test
// names only what it varies. The items keep the order of ids, and a position in that list is the
// index the dock's messages carry.
config::ShellConfig dock_config(std::vector<std::string> ids, bool always_visible = true,
                                config::DisplayMode mode = config::DisplayMode::Desktop) {
  config::ShellConfig cfg;
  cfg.display.mode = mode;
  cfg.dock.always_visible = always_visible;
  for (auto& id : ids) cfg.dock.items.push_back(config::DockItem::app(std::move(id)));
  return cfg;
}

// Mobile is the value of QUARN_MOBILE, with nullopt leaving the variable unset, which differs from
// "0". Progress is how far the dock has slid out, from 0 to 1.
struct ShownCase {
  const char* name;
  config::DisplayMode mode;
  std::optional<const char*> mobile;
  std::uint32_t w, h;
  bool always_visible;
  float progress;
  bool revealing;
  bool shown;
};

class DockShown : public ::testing::TestWithParam<ShownCase> {};

// The configuration and the environment are set before start(), the screen size and the slide
// state after it. The answer is checked twice, from desktop_dock_shown and from the shell's list
// of overlays, so the two can't drift apart.
TEST_P(DockShown, InTheDesktopLayoutWhileVisibleOrRevealing) {
  const auto& c = GetParam();
  testing::ShellHarness h(dock_config({}, c.always_visible, c.mode));
  if (c.mobile) h.fake.env.vars["QUARN_MOBILE"] = *c.mobile;
  auto& s = h.start();
  h.resize(c.w, c.h);
  s.dock.progress = c.progress;
  // An animation set while progress is still 0: the dock must be declared before any of it is
  // visible, or there would be nothing to slide in.
  if (c.revealing) s.dock.anim = animation::Anim{1.0f, std::nullopt};
  EXPECT_EQ(desktop_dock_shown(s), c.shown);
  const auto list = s.overlays();
  EXPECT_EQ(std::any_of(list.begin(), list.end(), [](const auto& o) { return o.id == 11u; }), c.shown);
}

using DM = config::DisplayMode;
// In Auto the orientation decides only while the variable is unset; "0" brings the dock to a
// portrait screen and "1" takes it from a landscape one. Mobile mode wins over "0". The last three
// rows switch off always_visible, so progress or a running animation decides.
INSTANTIATE_TEST_SUITE_P(
    Table, DockShown,
    ::testing::Values(ShownCase{"AutoPortraitNoHint", DM::Auto, std::nullopt, 1080, 1920, true, 0, false, false},
                      ShownCase{"AutoLandscapeNoHint", DM::Auto, std::nullopt, 1920, 1080, true, 0, false, true},
                      ShownCase{"AutoPortraitNotMobile", DM::Auto, "0", 1080, 1920, true, 0, false, true},
                      ShownCase{"AutoLandscapeMobile", DM::Auto, "1", 1920, 1080, true, 0, false, false},
                      ShownCase{"MobileMode", DM::Mobile, "0", 1920, 1080, true, 0, false, false},
                      ShownCase{"HiddenAtRest", DM::Desktop, std::nullopt, 1920, 1080, false, 0, false, false},
                      ShownCase{"HalfRevealed", DM::Desktop, std::nullopt, 1920, 1080, false, 0.5f, false, true},
                      ShownCase{"StartingToReveal", DM::Desktop, std::nullopt, 1920, 1080, false, 0, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

// The dock's cells, in order, as the tree holds them.
struct Cell {
  // A cell must have a press message, while the launcher button has no long press and an
  // application that isn't pinned has no drag, so those are optional.
  Message press;
  std::optional<Message> long_press, drag;
  std::optional<std::string> name;
  ovk::ImageRef icon;
  bool dot = false;
};

// What read_bar found, in a form the tests can compare without walking the tree. The gap and the
// separator are kept apart from the cells, so neither shifts a cell's index.
struct Bar {
  std::vector<Cell> cells;
  std::optional<std::size_t> gap_before;  // index into cells of the drop gap's follower
  bool separator = false;
};

// Walks from the overlay's stack through the centring row, whose second child is the card, to the
// row inside the card. It relies on exactly this nesting, and the reference it returns points into
// view, which has to outlive it.
const ovk::element::Row& bar_row(const ovk::Element& view) {
  const auto* stack = view.as<ovk::element::Stack>();
  const auto* centred = stack->children.at(0).element.as<ovk::element::Row>();
  const auto* card = centred->children.at(1).as<ovk::element::Container>();
  return *card->child->as<ovk::element::Row>();
}

// Tells the children of the bar apart by their element type: a Spacer is the drop gap, a nested
// Row the separator, and anything else must be a Column holding a cell. A new kind of child needs
// a branch of its own here. The results are held by value, so a temporary view will do as the
// argument.
Bar read_bar(const ovk::Element& view, std::uint32_t icon) {
  Bar bar;
  const float i = static_cast<float>(icon);
  for (const auto& child : bar_row(view).children) {
    if (const auto* sp = child.as<ovk::element::Spacer>()) {
      EXPECT_EQ(sp->width, Length::px(i));
      // The gap is as wide as an icon but taller, 62.475 for an icon of 51.
      EXPECT_EQ(sp->height, Length::px(1.225f * i));
      // The number of cells read so far is the index of the next one. A gap after the last cell
      // therefore gives cells.size(), an index with no cell behind it.
      bar.gap_before = bar.cells.size();
      continue;
    }
    if (child.as<ovk::element::Row>()) {
      bar.separator = true;
      continue;
    }
    const auto* col = child.as<ovk::element::Column>();
    EXPECT_NE(col, nullptr);
    const auto* b = col->children.at(0).as<ovk::element::Button>();
    Cell c;
    c.press = *tree::shell_message(b->press);
    c.long_press = tree::shell_message(b->long_press);
    c.drag = tree::shell_message(b->drag_start);
    c.name = b->tooltip;
    c.icon = std::get<ovk::ButtonIcon>(b->content).image;
    EXPECT_EQ(b->icon_size, Length::px(i));
    // The third child of the column is a Container only when the dot is drawn; a cell without a
    // dot has some other element there.
    c.dot = col->children.at(2).as<ovk::element::Container>() != nullptr;
    bar.cells.push_back(std::move(c));
  }
  return bar;
}

// Three items are pinned and two have an entry, which with the launcher button makes three cells.
// The terminal moves up to the second application cell but its messages still say Dock{2}, its
// place in the configuration. Dock{1} would name removed.desktop, and a drag or an edit would act
// on the wrong item.
TEST(DesktopDock, PinnedItemsWithoutAnEntryLeaveNoCellButKeepTheirIndex) {
  testing::ShellHarness h(dock_config({"files.desktop", "removed.desktop", "term.desktop"}));
  auto& s = h.start();
  h.resize(1920, 1080);
  s.launcher.apps = {testing::app("files.desktop", "Files"), testing::app("term.desktop", "Terminal")};
  // The same screen and scale as the harness, so the icon, spacing and height compared below are
  // the ones the view has to use.
  const auto g = dock::geometry(1920, 1080, 1);
  const auto view = desktop_dock_view(s);
  const auto bar = read_bar(view, g.icon);

  ASSERT_EQ(bar.cells.size(), 3u);
  EXPECT_FALSE(bar.separator);
  EXPECT_FALSE(bar.gap_before);
  EXPECT_EQ(bar.cells[0].press, Message{m::ToggleLauncher{}});
  EXPECT_EQ(bar.cells[0].icon, s.assets.launcher_icon);
  EXPECT_FALSE(bar.cells[0].long_press);
  EXPECT_EQ(bar.cells[1].press, Message{m::LaunchApp{"files.desktop"}});
  EXPECT_EQ(bar.cells[1].long_press, Message{(m::OpenEditMenu{IS{IS::Dock{0}}, "files.desktop"})});
  EXPECT_EQ(bar.cells[1].drag, Message{(m::StartDrag{IS{IS::Dock{0}}, "files.desktop"})});
  EXPECT_EQ(bar.cells[1].name, "Files");
  EXPECT_EQ(bar.cells[2].press, Message{m::LaunchApp{"term.desktop"}});
  EXPECT_EQ(bar.cells[2].long_press, Message{(m::OpenEditMenu{IS{IS::Dock{2}}, "term.desktop"})});
  EXPECT_EQ(bar.cells[2].drag, Message{(m::StartDrag{IS{IS::Dock{2}}, "term.desktop"})});
  for (const auto& c : bar.cells) EXPECT_FALSE(c.dot);
  EXPECT_EQ(bar_row(view).spacing, Length::px(g.spacing));
}

// The cells come out as launcher, files, term, then mail and stray behind the separator. The
// terminal is running twice and pinned as well, yet gets one cell.
TEST(DesktopDock, RunningApplicationsAfterASeparatorPinnedOnesOnlyOnceWithADot) {
  testing::ShellHarness h(dock_config({"files.desktop", "term.desktop"}));
  auto& s = h.start();
  h.resize(1920, 1080);
  const auto icon = testing::write_icon(h.dir() / "icons" / "mail.svg");
  s.launcher.apps = {testing::app("files.desktop", "Files"), testing::app("term.desktop", "Terminal"),
                     testing::app("mail.desktop", "Mail", icon)};
  // Four running entries for three desktop ids. The second entry for term.desktop has another app
  // id, which shows which of the two a press brings forward.
  s.running.assign(1, "term.desktop", "org.example.Term");
  s.running.assign(2, "mail.desktop", "mail");
  s.running.assign(3, "stray", "stray");
  s.running.assign(4, "term.desktop", "term-second");

  const auto g = dock::geometry(1920, 1080, 1);
  const auto view = desktop_dock_view(s);
  const auto bar = read_bar(view, g.icon);
  ASSERT_EQ(bar.cells.size(), 5u);
  EXPECT_TRUE(bar.separator);
  // Pinned and running: brought forward by its latest app id, with a dot.
  EXPECT_EQ(bar.cells[2].press, Message{m::ActivateRunningApp{"term-second"}});
  EXPECT_TRUE(bar.cells[2].dot);
  EXPECT_FALSE(bar.cells[1].dot);
  // Running and not pinned: no drag, a Running source, always a dot.
  EXPECT_EQ(bar.cells[3].press, Message{m::ActivateRunningApp{"mail"}});
  EXPECT_EQ(bar.cells[3].long_press, Message{(m::OpenEditMenu{IS{IS::Running{"mail.desktop"}}, "mail.desktop"})});
  EXPECT_FALSE(bar.cells[3].drag);
  EXPECT_EQ(bar.cells[3].icon, s.icon_cache.get(icon, g.icon));
  EXPECT_TRUE(bar.cells[3].dot);
  // Without an entry: the default icon and the desktop id as its name.
  EXPECT_EQ(bar.cells[4].name, "stray");
  EXPECT_EQ(bar.cells[4].icon, s.launcher.default_icon);
  EXPECT_TRUE(bar.cells[4].dot);

  // The input strip covers the bar: five cells, the separator and the paddings, centred.
  const float i = static_cast<float>(g.icon);
  // Five cells and the separator are six children with five spacings between them. With an icon of
  // 51 and a spacing of 14 that is 255 + 70 + 26.5 + 25.5 = 377, so the strip starts at x = 771.5.
  const float width = 5 * i + g.spacing * 5 + (0.5f * i + 1) + 0.5f * i;
  EXPECT_EQ(desktop_dock_input_rect(s), (ovk::Rect{(1920 - width) / 2, 0, width, static_cast<float>(g.height)}));
}

// Running applications alone don't bring the separator, only ones that aren't pinned. The width
// shows it too: without the separator and its spacing it is 102 + 14 + 25.5 = 141.5.
TEST(DesktopDock, NoSeparatorWhenEveryRunningApplicationIsPinned) {
  testing::ShellHarness h(dock_config({"files.desktop"}));
  auto& s = h.start();
  h.resize(1920, 1080);
  s.launcher.apps = {testing::app("files.desktop", "Files")};
  s.running.assign(1, "files.desktop", "files");
  const auto g = dock::geometry(1920, 1080, 1);
  const auto view = desktop_dock_view(s);
  const auto bar = read_bar(view, g.icon);
  EXPECT_FALSE(bar.separator);
  ASSERT_EQ(bar.cells.size(), 2u);
  EXPECT_TRUE(bar.cells[1].dot);
  const float i = static_cast<float>(g.icon);
  EXPECT_FLOAT_EQ(desktop_dock_input_rect(s).width, 2 * i + g.spacing + 0.5f * i);
}

// The source says whether the drop would add an item to the dock or only move one within it.
struct GapCase {
  const char* name;
  std::size_t items;
  IS source;
  std::size_t slot;  // the slot under the drag point
  bool gap;
};

class DockDropGap : public ::testing::TestWithParam<GapCase> {};

// Starts the drag with a message, then places the pointer by writing the drag's coordinates before
// the view is built. The expected gap follows from the slot and from whether the dock has room for
// the dragged item.
TEST_P(DockDropGap, OpensAtTheSlotUnderTheDragWhenTheDockHasRoom) {
  const auto& c = GetParam();
  std::vector<std::string> ids;
  for (std::size_t k = 0; k < c.items; ++k) ids.push_back("app" + std::to_string(k) + ".desktop");
  testing::ShellHarness h(dock_config(ids));
  auto& s = h.start();
  h.resize(1920, 1080);
  for (const auto& id : ids) s.launcher.apps.push_back(testing::app(id, id));
  h.turn(m::StartDrag{c.source, "app0.desktop"});
  ASSERT_TRUE(s.drag);

  // A point over the bar whose slot is the case's, found along the bar's middle line.
  const float y = 1080.0f - 20.0f;
  std::optional<float> x;
  // Asks the layout code itself which slot each pixel belongs to and takes the first that fits, so
  // the test holds no coordinates that a change of icon size or spacing would break.
  for (float px = 0; px < 1920 && !x; px += 1)
    if (homescreen::view::dock_insert_index(1920, 1080, c.items, false, true, px, y, 1) == c.slot) x = px;
  ASSERT_TRUE(x);
  s.drag->x = *x;
  s.drag->y = y;

  const auto g = dock::geometry(1920, 1080, 1);
  const auto bar = read_bar(desktop_dock_view(s), g.icon);
  if (c.gap) {
    ASSERT_TRUE(bar.gap_before);
    EXPECT_EQ(*bar.gap_before, c.slot + 1);  // after the launcher button and `slot` pinned cells
  } else {
    EXPECT_FALSE(bar.gap_before);
  }
  // The gap replaces no cell: the pinned items and the launcher button are all still there, also
  // when the dragged item comes from the dock itself.
  EXPECT_EQ(bar.cells.size(), c.items + 1);
}

// Taken from the layout code, so the two rows below keep meaning a full dock if the capacity
// changes.
const std::size_t kFull = homescreen::view::dock_capacity(1920, 1080, 1);

// On a full dock an application from a page finds no gap, since it would be one too many. Moving a
// pinned one leaves the count as it is, so the gap opens there.
INSTANTIATE_TEST_SUITE_P(Table, DockDropGap,
                         ::testing::Values(GapCase{"FromAPageBeforeTheFirst", 3, IS{IS::Page{0, 1}}, 0, true},
                                           GapCase{"FromAPageInTheMiddle", 3, IS{IS::Page{0, 1}}, 2, true},
                                           GapCase{"FromAPageAfterTheLast", 3, IS{IS::Page{0, 1}}, 3, true},
                                           GapCase{"FromAPageOntoAFullDock", kFull, IS{IS::Page{0, 1}}, 1, false},
                                           GapCase{"WithinAFullDock", kFull, IS{IS::Dock{0}}, 1, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Progress is what is put in and shown what must come out; they differ for an always visible dock,
// which is fully out at progress 0.
struct SlideCase {
  const char* name;
  bool always_visible;
  float progress;
  float shown;  // fraction of the bar above the bottom edge
  bool exclusive;
};

class DockSlide : public ::testing::TestWithParam<SlideCase> {};

// The overlay keeps its full height and only the content moves down inside it, by 43.5 of 87 at
// half. Space is reserved for the always visible dock alone: one that has slid out completely
// still reserves 0, so windows don't get resized each time it comes and goes.
TEST_P(DockSlide, MovesDownByTheHiddenPartAndReservesOnlyWhenAlwaysShown) {
  const auto& c = GetParam();
  testing::ShellHarness h(dock_config({}, c.always_visible));
  auto& s = h.start();
  h.resize(1920, 1080);
  s.dock.progress = c.progress;
  const auto g = dock::geometry(1920, 1080, 1);
  const auto view = desktop_dock_view(s);
  const auto& placement = view.as<ovk::element::Stack>()->children.at(0).placement;
  EXPECT_EQ(placement.h_align, ovk::HAlign::Stretch);
  EXPECT_EQ(placement.v_align, ovk::VAlign::Stretch);
  EXPECT_FLOAT_EQ(placement.offset.dy, (1.0f - c.shown) * static_cast<float>(g.height));
  EXPECT_EQ(desktop_dock_height(s), g.height);
  EXPECT_EQ(desktop_dock_exclusive_zone(s), c.exclusive ? static_cast<std::int32_t>(g.height) : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DockSlide,
                         ::testing::Values(SlideCase{"AlwaysVisible", true, 0.0f, 1.0f, true},
                                           SlideCase{"Half", false, 0.5f, 0.5f, false},
                                           SlideCase{"Hidden", false, 0.0f, 0.0f, false},
                                           SlideCase{"Shown", false, 1.0f, 1.0f, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The expected Geometry lists the icon, the spacing and the bar height, in that order.
struct GeometryCase {
  const char* name;
  std::uint32_t w, h;
  float s;
  Geometry want;
};

class DockGeometry : public ::testing::TestWithParam<GeometryCase> {};

// The icon is 0.6 of a grid cell; the bar is ceil(1.7) icons high, which rounds 86.7 up to 87.
TEST_P(DockGeometry, IconFromTheGridCellAndTheBarHeightFromTheIcon) {
  const auto& c = GetParam();
  EXPECT_EQ(dock::geometry(c.w, c.h, c.s), c.want);
}

// The heights follow from the icons: 105 x 1.7 = 178.5 gives 179 and 84 x 1.7 = 142.8 gives 143.
// At scale 2 the spacing doubles exactly but the icon is 105, not 102, so a size for one scale
// can't be had by multiplying that of another.
INSTANTIATE_TEST_SUITE_P(Table, DockGeometry,
                         ::testing::Values(GeometryCase{"Desktop1080p", 1920, 1080, 1, {51, 14.0f, 87}},
                                           GeometryCase{"Desktop1080pScale2", 1920, 1080, 2, {105, 28.0f, 179}},
                                           // Portrait spacing follows the width: 14 x 1080 / 480.
                                           GeometryCase{"PortraitNotMobile", 1080, 1920, 1, {84, 31.5f, 143}}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris::overlays
