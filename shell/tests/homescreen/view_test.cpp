// The home screen's view trees: page grids, cells, the empty state, the dock, the page dots, the
// wallpaper strip and the main view assembled from them, read field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "drag.hpp"
#include "homescreen/view.hpp"
#include "homescreen/view/geometry.hpp"
#include "overlays/tree.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
namespace hv = homescreen::view;
using testing::ShellHarness;
using ovk::Element;

// Makes an installed application with only the fields the views need. The icon is left unset, so a
// test that wants a picture has to set it itself.
launcher::AppEntry app(std::string id, std::string name) {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = "prog";
  return e;
}

using testing::tree::all;

// Collects what can be read in a tree: first the plain texts, then the labels of text buttons in
// brackets, not in the order they are drawn. A cell without a picture therefore reads "Mail",
// "[Mail]", the caption and then the button. Buttons that carry an icon add nothing.
std::vector<std::string> texts(const Element& e) {
  std::vector<std::string> out;
  for (const auto* t : all<ovk::element::Text>(e)) out.push_back(t->text);
  for (const auto* b : all<ovk::element::Button>(e))
    if (const auto* l = std::get_if<ovk::ButtonLabel>(&b->content)) out.push_back("[" + l->text + "]");
  return out;
}

// Gives the shell's own message inside a toolkit message, or null when the element has none. Tests
// that dereference the result at once thereby state that the message must be there.
const m::Message* msg(const std::optional<ovk::Message>& o) { return o ? m::unwrap(*o) : nullptr; }

// Page grids built straight from the view function, without a running shell. Maps and Mail are the
// installed applications; any other id stands for one that has been removed.
class GridView : public ::testing::Test {
 protected:
  // The interface scale is held outside the fixture and could carry over from another test, and
  // sizes such as the label's text depend on it, so each test starts again from 1.
  void SetUp() override { ovk::render::set_ui_scale(1.0f); }
  // This loader never finds a picture, so the cells fall back to buttons that show the
  // application's name, which is what lets texts() tell them apart.
  launcher::icon_cache::IconCache icons{[](const std::string&, std::uint32_t) { return std::optional<ovk::Image>{}; }};
  std::vector<launcher::AppEntry> apps{app("maps.desktop", "Maps"), app("mail.desktop", "Mail")};
  ovk::theme::CorePalette palette;
  // The surface is fixed to the portrait 480x960 phone, whose grid has 5 × 6 slots. A page number
  // builds that page, counted from zero; no number builds the desktop.
  Element grid(std::vector<config::GridItem> items, std::optional<std::size_t> page) {
    return hv::page_grid_view(items, page, apps, icons, palette, 60, 28, 480, 960, false);
  }
};

struct EmptyCase {
  const char* name;
  std::optional<std::size_t> page;
  bool empty_state;
};

// GridView already is a test fixture, so the parameter comes in through WithParamInterface.
// Deriving from TestWithParam as well would bring in a second Test base.
class EmptyGrid : public GridView, public ::testing::WithParamInterface<EmptyCase> {};

// An empty first page or desktop shows two texts and no grid at all, while a later empty page
// keeps its full grid of blank slots. The sizes are checked with ASSERT because the lines after
// them index into the result.
TEST_P(EmptyGrid, ShowsTheEmptyStateOnlyOnTheFirstPageAndTheDesktop) {
  const Element e = grid({}, GetParam().page);
  const auto shown = texts(e);
  if (GetParam().empty_state) {
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].empty());
    EXPECT_FALSE(all<ovk::element::WrapGrid>(e).size());
  } else {
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(all<ovk::element::WrapGrid>(e).size(), 1u);
    EXPECT_EQ(all<ovk::element::WrapGrid>(e)[0]->children.size(), 30u);  // 5 × 6 empty slots
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, EmptyGrid,
                         ::testing::Values(EmptyCase{"FirstPage", 0, true}, EmptyCase{"SecondPage", 1, false},
                                           EmptyCase{"Desktop", std::nullopt, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// A cell {column, row} becomes slot row × 5 + column, so {1, 0} is slot 1 and {4, 5} is slot 29.
// Of the two items at {1, 0} the second in the list is shown. Column 7 does not exist on this
// grid, and that item must vanish and not wrap into the next row.
TEST_F(GridView, PlacesItemsByCellWithTheLaterOneWinningAndDropsThoseOutside) {
  const Element e = grid({config::GridItem::app("maps.desktop", {1, 0}), config::GridItem::app("mail.desktop", {1, 0}),
                          config::GridItem::app("maps.desktop", {7, 0}), config::GridItem::app("gone.desktop", {2, 0}),
                          config::GridItem::app("maps.desktop", {4, 5})},
                         2);
  const auto* g = all<ovk::element::WrapGrid>(e).at(0);
  EXPECT_EQ(g->columns, 5u);
  EXPECT_EQ(g->column_spacing, ovk::Length::px(28));
  // The rows share out what the cells leave free: the grid is 788.05 - 60 = 728.05 px high, six
  // cells take 492, and the five gaps get 47.21 px each.
  EXPECT_FLOAT_EQ(g->row_spacing.value, (728.05f - 6 * 82) / 5);
  ASSERT_EQ(g->children.size(), 30u);
  // Slot 1 holds the second item (Mail), slot 29 Maps; the uninstalled app leaves slot 2 empty.
  EXPECT_EQ(texts(g->children[1]), (std::vector<std::string>{"Mail", "[Mail]"}));
  EXPECT_EQ(texts(g->children[29]), (std::vector<std::string>{"Maps", "[Maps]"}));
  EXPECT_TRUE(texts(g->children[2]).empty());
  // Counts the filled slots over the whole grid, which catches an item put in a slot not looked at
  // above, such as {7, 0} ending up in slot 7.
  int cells = 0;
  for (const auto& c : g->children) cells += !texts(c).empty();
  EXPECT_EQ(cells, 2);
  // The hold messages name the page and the item's place in its list.
  const auto* b = all<ovk::element::Button>(g->children[1]).at(0);
  EXPECT_EQ(*msg(b->press), m::Message(m::LaunchApp{"mail.desktop"}));
  // The 2 is the page passed to grid() and the 1 is Mail's index in the item list. Maps, hidden at
  // the same cell, has index 0, so a message that named the first match would edit the wrong item.
  EXPECT_EQ(*msg(b->long_press), m::Message(m::OpenEditMenu{m::ItemSource{m::ItemSource::Page{2, 1}}, "mail.desktop"}));
  EXPECT_EQ(*msg(b->drag_start), m::Message(m::StartDrag{m::ItemSource{m::ItemSource::Page{2, 1}}, "mail.desktop"}));
  // Label 9 px with a 4.5 px gap on a 480 px wide phone; empty slots keep the row's height.
  const auto* label = all<ovk::element::Text>(g->children[1]).at(0);
  EXPECT_EQ(label->size, ovk::Length::px(9));
  EXPECT_EQ(all<ovk::element::Column>(g->children[1]).at(0)->spacing, ovk::Length::px(4.5f));
  EXPECT_EQ(g->children[0].as<ovk::element::Spacer>()->height, ovk::Length::px(82));
}

// An item on the desktop is named by its list index alone, as there is no page to go with it.
TEST_F(GridView, DesktopItemsCarryTheDesktopSource) {
  const Element e = grid({config::GridItem::app("maps.desktop", {0, 0})}, std::nullopt);
  const auto* b = all<ovk::element::Button>(e).at(0);
  EXPECT_EQ(*msg(b->long_press), m::Message(m::OpenEditMenu{m::ItemSource{m::ItemSource::Desktop{0}}, "maps.desktop"}));
}

// Here the loader does return a picture, a square one of whatever size it is asked for. That makes
// the size request visible: a width of 62 shows that the cell asked for its icon size and not its
// 82 px height.
TEST_F(GridView, AnIconFromTheCacheMakesAnImageButtonOfTheIconSize) {
  launcher::icon_cache::IconCache cache{[](const std::string&, std::uint32_t size) {
    ovk::Image img;
    img.width = img.height = size;
    // Four bytes for each pixel. The cast comes first so that the product is computed in size_t
    // and not in 32 bits.
    img.rgba.assign(std::size_t(size) * size * 4, 255);
    return std::optional<ovk::Image>{std::move(img)};
  }};
  apps[0].icon = "/icons/maps.png";
  auto cell = hv::app_cell_view(apps, "maps.desktop", cache, 82, 9, 4.5f, 62, std::nullopt, std::nullopt);
  ASSERT_TRUE(cell);
  const auto* b = all<ovk::element::Button>(*cell).at(0);
  const auto* icon = std::get_if<ovk::ButtonIcon>(&b->content);
  ASSERT_TRUE(icon && icon->image);
  EXPECT_EQ(icon->image->width, 62u);
  EXPECT_EQ(b->icon_size, ovk::Length::px(62));
  // The last two arguments are empty, so nothing says where the cell belongs and it carries no
  // hold message. An id that is not installed gives no cell at all, in line with the blank slot
  // the grid leaves for it.
  EXPECT_FALSE(b->long_press);
  EXPECT_FALSE(hv::app_cell_view(apps, "gone.desktop", cache, 82, 9, 4.5f, 62, std::nullopt, std::nullopt));
}

// A wallpaper on a 480x960 surface and the horizontal offset it must get. The position counts
// pages and may lie between two of them during a pan.
struct StripCase {
  const char* name;
  std::uint32_t image_w;
  std::size_t pages;
  float position;
  float x;
};

class Strip : public ::testing::TestWithParam<StripCase> {};

// The strip is a stack with the picture as its only child, moved by the placement's offset. The
// picture is as high as the surface, so it is drawn at its own width without scaling.
TEST_P(Strip, ShiftsTheWallpaperWithThePages) {
  auto img = std::make_shared<ovk::Image>();
  img->width = GetParam().image_w;
  img->height = 960;
  img->rgba.resize(std::size_t(img->width) * 960 * 4);
  const Element e = hv::page_strip(img, GetParam().pages, 480, 960, GetParam().position);
  const auto* stack = e.as<ovk::element::Stack>();
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->children.size(), 1u);
  EXPECT_FLOAT_EQ(stack->children[0].placement.offset.dx, GetParam().x);
  const auto* image = stack->children[0].element.as<ovk::element::Image>();
  ASSERT_TRUE(image && image->size);
  EXPECT_EQ(image->size->width, ovk::Length::px(static_cast<float>(GetParam().image_w)));
}

// With three pages of 480 px, a 1440 px picture moves 480 px a page: -960 on page 2 and -240
// halfway to page 1. A 960 px one moves (960 - 480) / 2 = 240 px a page. A 2400 px one already
// stands at -120 on page 0.
INSTANTIATE_TEST_SUITE_P(Wallpapers, Strip,
                         ::testing::Values(StripCase{"ExactlyAsWideAsThePages", 1440, 3, 2, -960},
                                           StripCase{"NarrowerMovesLess", 960, 3, 1, -240},
                                           StripCase{"WiderKeepsAQuarterMargin", 2400, 3, 0, -120},
                                           StripCase{"HalfwayBetweenPages", 1440, 3, 0.5f, -240}),
                         [](const auto& i) { return std::string(i.param.name); });

// The main view through the harness.
class MainView : public ::testing::Test {
 protected:
  // Builds a fresh shell, so references taken from an earlier one are no longer valid. The
  // variables are set before the shell starts, so that they are in place when it does; the
  // applications are put in afterwards, on the state that start() returns; the resize comes last
  // and gives the surface its size.
  void start(config::ShellConfig cfg, std::uint32_t w, std::uint32_t h, std::map<std::string, std::string> env = {}) {
    harness = std::make_unique<ShellHarness>(std::move(cfg));
    for (auto& [k, v] : env) harness->fake.env.vars[k] = v;
    auto& s = harness->start();
    s.launcher.apps = {app("a.desktop", "Alpha"), app("b.desktop", "Beta"), app("c.desktop", "Gamma")};
    harness->resize(w, h);
  }
  // Can be used only after start(), as there is no shell before it.
  state::Halvoris& s() { return *harness->shell; }
  // The bottom column: dots (when shown), dock and the margin below.
  const ovk::element::Column* bottom(const Element& root) {
    // The root stack holds the background as child 0 and the content as child 1; the content holds
    // the pages first and the bottom column second. A change to this nesting in the view has to be
    // followed here and in pages_built().
    const auto* content = root.as<ovk::element::Stack>()->children.at(1).element.as<ovk::element::Stack>();
    return content->children.at(1).element.as<ovk::element::Column>();
  }
  std::size_t pages_built(const Element& root) {
    const auto* content = root.as<ovk::element::Stack>()->children.at(1).element.as<ovk::element::Stack>();
    const auto* pages = content->children.at(0).element.as<ovk::element::Stack>();
    // If the first child is no stack, no page has been built, and the count is 0.
    return pages ? pages->children.size() : 0;
  }
  std::unique_ptr<ShellHarness> harness;
};

// The dock has a removed application between two installed ones, to show that gaps are kept. Only
// the first page holds an item, Gamma, which is not in the dock, so finding it in a tree shows
// that the pages were drawn.
config::ShellConfig three_pages() {
  config::ShellConfig cfg;
  cfg.dock.items = {config::DockItem::app("a.desktop"), config::DockItem::app("gone.desktop"),
                    config::DockItem::app("b.desktop")};
  cfg.mobile.pages = {config::Page{{config::GridItem::app("c.desktop", {0, 0})}}, config::Page{}, config::Page{}};
  return cfg;
}

// Lengths grow with the width, by 1080 / 480 = 2.25. That makes 16 units 36 px, 12 units 27 px and
// 8 units 18 px. The dot of the current page, 1, is four times as wide as the others, 72 px.
TEST_F(MainView, PhoneDotsMeasureByTheWidthAndGoToTheirPage) {
  start(three_pages(), 1080, 2340);
  s().current_page = 1;
  const Element root = s().view();
  const auto* col = bottom(root);
  ASSERT_EQ(col->children.size(), 5u);  // spacer, dots, spacer, dock, margin
  EXPECT_EQ(col->children[0].as<ovk::element::Spacer>()->height, ovk::Length::px(36));
  const auto* dots = col->children[1].as<ovk::element::Row>();
  ASSERT_TRUE(dots);
  EXPECT_EQ(dots->spacing, ovk::Length::px(27));
  ASSERT_EQ(dots->children.size(), 3u);
  const float widths[] = {18, 72, 18};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* press = dots->children[i].as<ovk::element::Pressable>();
    ASSERT_TRUE(press);
    EXPECT_EQ(*msg(press->press), m::Message(m::GoToPage{i}));
    const auto* target = press->child->as<ovk::element::Container>();
    // The press area reaches 27 px above the dot, so the target for a finger is larger than the 18
    // px that are seen.
    EXPECT_EQ(target->padding_top, ovk::Length::px(27));
    const auto* box = all<ovk::element::Spacer>(dots->children[i]).at(0);
    EXPECT_EQ(box->width, ovk::Length::px(widths[i]));
    EXPECT_EQ(box->height, ovk::Length::px(18));
  }
  // The margin is 72 px, which leaves 2340 - 72 = 2268, the end of the content that the geometry
  // tests give for this surface.
  EXPECT_EQ(col->children[4].as<ovk::element::Spacer>()->height, ovk::Length::px(2 * 16 * 1080 / 480.0f));
}

// The removed application still takes its slot, so Beta stays third, and its messages name index
// 2, its place in the configured list and not among those shown.
TEST_F(MainView, DockKeepsItsSlotsAndShowsRunningApplications) {
  start(three_pages(), 1080, 2340);
  // Ties the desktop file id to the id the running application goes by. The two differ on purpose:
  // a press must activate "org.beta", while the hold message still names "b.desktop".
  s().running.assign(7, "b.desktop", "org.beta");
  const Element root = s().view();
  const auto* dock = bottom(root)->children[3].as<ovk::element::Container>();
  ASSERT_TRUE(dock);
  // The same 63 px as the column gap of this surface in the geometry tests.
  EXPECT_EQ(dock->padding_left, ovk::Length::px(63));
  const auto* grid = dock->child->as<ovk::element::WrapGrid>();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 5u);
  ASSERT_EQ(grid->children.size(), 5u);
  // Alpha, an empty slot for the removed app, Beta (running), then two empty slots.
  const std::vector<std::vector<std::string>> want = {{"[Alpha]"}, {}, {"[Beta]"}, {}, {}};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(texts(grid->children[i]), want[i]) << i;
  const auto* alpha = all<ovk::element::Button>(grid->children[0]).at(0);
  EXPECT_EQ(*msg(alpha->press), m::Message(m::LaunchApp{"a.desktop"}));
  EXPECT_EQ(*msg(alpha->drag_start), m::Message(m::StartDrag{m::ItemSource{m::ItemSource::Dock{0}}, "a.desktop"}));
  const auto* beta = all<ovk::element::Button>(grid->children[2]).at(0);
  EXPECT_EQ(*msg(beta->press), m::Message(m::ActivateRunningApp{"org.beta"}));
  EXPECT_EQ(*msg(beta->long_press), m::Message(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{2}}, "b.desktop"}));
  // Only the running one has a filled dot.
  EXPECT_EQ(all<ovk::element::Container>(grid->children[0]).size(), 0u);
  EXPECT_EQ(all<ovk::element::Container>(grid->children[2]).size(), 1u);
}

// Seven items are configured and the phone has five columns, so the last two are not drawn. Ids
// repeat, which shows that equal items each take a slot.
TEST_F(MainView, ShowsAtMostOneDockItemPerColumn) {
  config::ShellConfig cfg = three_pages();
  cfg.dock.items.clear();
  for (const char* id : {"a", "b", "c", "a", "b", "c", "a"}) cfg.dock.items.push_back(config::DockItem::app(std::string(id) + ".desktop"));
  start(cfg, 1080, 2340);
  const Element root = s().view();
  const auto* grid = bottom(root)->children[3].as<ovk::element::Container>()->child->as<ovk::element::WrapGrid>();
  EXPECT_EQ(grid->children.size(), 5u);
}

// A phone turned on its side: the paged layout in landscape, where the dock takes as many items as the
// desktop's bar would hold (27 at 1920 x 1080) while the grid has 21 columns. Every item the dock took is
// drawn, the bar's cells sharing its width; fewer items keep a slot per column.
TEST_F(MainView, ALandscapeDockDrawsEveryItemItTook) {
  // Three sizes around the 21 grid columns: fewer items than columns, just as many, and the full
  // capacity of 27. The columns expected are 21, 21 and 27.
  for (const std::size_t n : {3u, 21u, 27u}) {
    SCOPED_TRACE(n);
    config::ShellConfig cfg = three_pages();
    cfg.dock.items.clear();
    std::vector<launcher::AppEntry> apps;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string id = "app" + std::to_string(i) + ".desktop";
      cfg.dock.items.push_back(config::DockItem::app(id));
      apps.push_back(app(id, "App " + std::to_string(i)));
    }
    // The hint is needed, because a surface this wide would otherwise get the desktop layout, and
    // the dock under test belongs to the paged one. start() puts in its own three applications, so
    // the list made here replaces them afterwards.
    start(cfg, 1920, 1080, {{"QUARN_MOBILE", "1"}});
    ASSERT_FALSE(s().desktop_layout());
    ASSERT_EQ(homescreen::view::dock_capacity(1920, 1080), 27u);
    s().launcher.apps = apps;
    const Element root = s().view();
    const ovk::element::WrapGrid* grid = nullptr;
    // Looks for the dock by its shape, a container around a grid, and not by position, because the
    // bottom column has fewer children when there are no dots.
    for (const Element& child : bottom(root)->children)
      if (const auto* c = child.as<ovk::element::Container>(); c && c->child->as<ovk::element::WrapGrid>())
        grid = c->child->as<ovk::element::WrapGrid>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns, std::max<std::size_t>(n, 21));
    // Blank slots hold no button, so the count is the number of items really drawn, even with 21
    // slots for three items.
    std::size_t buttons = 0;
    for (const auto& child : grid->children) buttons += all<ovk::element::Button>(child).size();
    EXPECT_EQ(buttons, n);
    // The last item's centre, where a hold on it anchors the edit menu, is on the screen.
    const auto centre = drag::dock_item_centre(s(), n - 1);
    EXPECT_GT(centre.x, 0.0f);
    EXPECT_LT(centre.x, 1920.0f);
  }
}

// Every other output shows the wallpaper alone, the part of that output's shape (its leftmost columns,
// or its topmost rows on an output wider than the picture), stretched over the output.
struct OutputCase {
  const char* name;
  std::uint32_t w, h;
  std::uint32_t image_w, image_h;  // of the picture shown, 400 x 200 as drawn for the main surface
};

class SecondaryView : public MainView, public ::testing::WithParamInterface<OutputCase> {};

// The main surface keeps its phone size, so the cut can only follow the size passed to
// secondary_view(). The picture is put in after the start, as the view reads it from the shell's
// state.
TEST_P(SecondaryView, ShowsTheWallpaperCutForTheOutput) {
  const OutputCase& c = GetParam();
  auto picture = std::make_shared<ovk::Image>();
  picture->width = 400;
  picture->height = 200;
  picture->rgba.assign(400u * 200u * 4u, 0x7f);
  start(three_pages(), 1080, 2340);
  s().wallpaper = std::make_shared<const ovk::wallpaper::Wallpaper>(ovk::wallpaper::Wallpaper::from_image(picture));
  const Element root = s().secondary_view(c.w, c.h);
  const auto* stack = root.as<ovk::element::Stack>();
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->children.size(), 2u);
  for (const auto& child : stack->children) {
    EXPECT_EQ(child.placement.h_align, ovk::HAlign::Center);
    EXPECT_EQ(child.placement.v_align, ovk::VAlign::Stretch);
    EXPECT_EQ(child.placement.margin, 0.0f);
  }
  const auto* image = stack->children[0].element.as<ovk::element::Image>();
  ASSERT_TRUE(image);
  ASSERT_TRUE(image->pixels);
  EXPECT_EQ(image->pixels->width, c.image_w);
  EXPECT_EQ(image->pixels->height, c.image_h);
  // No size of its own: the cut may be 113 px wide, and a fixed size would keep it from being
  // stretched over the output.
  EXPECT_FALSE(image->size);
  EXPECT_EQ(image->opacity, 1.0f);
  const auto* spacer = stack->children[1].element.as<ovk::element::Spacer>();
  ASSERT_TRUE(spacer);
  EXPECT_FALSE(spacer->width);
  EXPECT_FALSE(spacer->height);
}

// The cut keeps the output's proportions and is rounded to whole pixels. In portrait 200 × 720 /
// 1280 = 112.5 gives 113 columns; in landscape 200 × 1920 / 1080 = 355.6 gives 356. The last
// output is wider than 2 : 1, so the full 400 columns stay and the rows shrink to 400 × 200 / 1000
// = 80.
INSTANTIATE_TEST_SUITE_P(Outputs, SecondaryView,
                         ::testing::Values(OutputCase{"Portrait", 720, 1280, 113, 200},
                                           OutputCase{"Landscape", 1920, 1080, 356, 200},
                                           OutputCase{"Square", 1000, 1000, 200, 200},
                                           OutputCase{"WiderThanThePicture", 1000, 200, 400, 80}),
                         [](const auto& i) { return std::string(i.param.name); });

// A moment of a pan as the view sees it, with the number of pages it must build. The offset is in
// pixels, so -540 is half of a 1080 px page.
struct PanCase {
  const char* name;
  bool panning;
  std::uint8_t start_frames;
  float offset;
  std::size_t pages;
};

class MainViewPages : public MainView, public ::testing::WithParamInterface<PanCase> {};

// Writes the pan state straight into the shell, with no gesture behind it, so the outcome rests on
// these three fields and the default page. Of the three configured pages, no case builds more than
// two.
TEST_P(MainViewPages, BuildsOnlyThePagesInSight) {
  start(three_pages(), 1080, 2340);
  s().panning = GetParam().panning;
  s().pan_start_frames = GetParam().start_frames;
  s().page_offset = GetParam().offset;
  const Element root = s().view();
  EXPECT_EQ(pages_built(root), GetParam().pages);
  // The dots and the dock stay whatever the pages do.
  EXPECT_EQ(bottom(root)->children.size(), 5u);
}

// At rest the neighbour is built along with the page in view. During a pan the result turns on the
// frame counter: at 3 and 2 the two pages are still in the tree, and at 1 the tree holds none.
INSTANTIATE_TEST_SUITE_P(Pan, MainViewPages,
                         ::testing::Values(PanCase{"AtRestWithItsNeighbour", false, 0, 0, 2}, PanCase{"HalfwayToTheNext", true, 3, -540, 2},
                                           PanCase{"PanJustBegun", true, 2, -540, 2},
                                           PanCase{"LeftToTheSubsurfaces", true, 1, -540, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// The dots field is read only for paged layouts, since the desktop branch checks its own column.
struct LayoutCase {
  const char* name;
  std::uint32_t w, h;
  const char* mobile_hint;  // QUARN_MOBILE, or nullptr
  bool desktop;
  bool dots;
};

class MainViewLayout : public MainView, public ::testing::WithParamInterface<LayoutCase> {};

// The desktop gets its own item, Beta, while the first page holds Gamma, so the names on screen
// tell which list was drawn.
TEST_P(MainViewLayout, PicksPagesOrTheDesktopBySizeAndHint) {
  const auto& c = GetParam();
  config::ShellConfig cfg = three_pages();
  cfg.desktop.items = {config::GridItem::app("b.desktop", {0, 0})};
  std::map<std::string, std::string> env;
  // Without a hint the variable stays absent, which is not the same as "0": that value asks for
  // the desktop even on a portrait surface.
  if (c.mobile_hint) env["QUARN_MOBILE"] = c.mobile_hint;
  start(cfg, c.w, c.h, env);
  const Element root = s().view();
  const auto* col = bottom(root);
  // The bottom column shrinks to one spacer of no height, and the background is the picture
  // itself.
  if (c.desktop) {
    ASSERT_EQ(col->children.size(), 1u);
    EXPECT_EQ(col->children[0].as<ovk::element::Spacer>()->height, ovk::Length::px(0));
    EXPECT_TRUE(root.as<ovk::element::Stack>()->children[0].element.as<ovk::element::Image>());
    // The desktop items, not the pages.
    const auto shown = texts(root);
    // texts() puts button labels in brackets, so a plain "Beta" can only be the caption of a grid
    // cell and not a button in the dock.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Beta"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Gamma"), shown.end());
  } else {
    // Five children are a spacer, the dots, a spacer, the dock and the margin; without dots two
    // remain.
    EXPECT_EQ(col->children.size(), c.dots ? 5u : 2u);
  }
}

// The square surface is paged, as only one wider than tall becomes a desktop by shape. The last
// two cases turn the shape's choice round with the hint, and the landscape one also shows that a
// paged layout on its side has no dots.
INSTANTIATE_TEST_SUITE_P(Layouts, MainViewLayout,
                         ::testing::Values(LayoutCase{"Portrait", 1080, 2340, nullptr, false, true},
                                           LayoutCase{"Landscape", 2340, 1080, nullptr, true, false},
                                           LayoutCase{"Square", 1000, 1000, nullptr, false, true},
                                           LayoutCase{"LandscapeHintedMobile", 2340, 1080, "1", false, false},
                                           LayoutCase{"PortraitHintedDesktop", 1080, 2340, "0", true, false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
