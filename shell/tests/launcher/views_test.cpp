// The launcher's views: what each button and field sends, which icon each grid cell shows, the
// keyboard highlight, and the tinted copies of the built-in icons.
#include <gtest/gtest.h>

#include "i18n.hpp"
#include "launcher/tree.hpp"
#include "launcher/views.hpp"
#include "ovk/render/length.hpp"

namespace halvoris {
namespace {

namespace m = message;
namespace el = ovk::element;
using testing::all_of;
using testing::shell_message;

// The colour bytes stay 0 and the loop, starting at byte 3, sets just the alpha of each pixel.
// Black sources make it plain that a tinted copy takes its colour from the tint, and odd widths
// let tests tell images apart.
ovk::ImageRef image(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
  auto i = std::make_shared<ovk::Image>();
  i->width = w;
  i->height = h;
  i->rgba.assign(std::size_t{w} * h * 4, 0);
  for (std::size_t p = 3; p < i->rgba.size(); p += 4) i->rgba[p] = alpha;
  return i;
}

// Without an icon argument the entry has no icon of its own, which is how the grid tests reach the
// default icon.
launcher::AppEntry entry(std::string id, std::string name, std::optional<std::string> icon = std::nullopt) {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = "prog";
  e.icon = std::move(icon);
  return e;
}

// The scale is a global of the toolkit, so a test that left it changed would alter the sizes seen
// by later tests. The destructor sets 1.0 rather than the value found before, so guards must not
// be nested.
class ScaleGuard {
 public:
  explicit ScaleGuard(float s) { ovk::render::set_ui_scale(s); }
  ~ScaleGuard() { ovk::render::set_ui_scale(1.0f); }
};

// The images are compared by pointer, so equality means the same raster and not just equal pixels.
// The test holds on to the first copy throughout, so a new raster cannot land at its address and
// pass for it.
TEST(BuiltinIcon, KeepsOneTintedCopyPerSourceUntilTheColourChanges) {
  launcher::LauncherIcons set;
  auto source = image(4, 4, 128);
  const ovk::Color grey{0.5f, 0.5f, 0.5f, 1.0f};
  const ovk::Color white{1, 1, 1, 0.5f};

  auto first = launcher::icons::builtin_icon(set, source, grey);
  ASSERT_TRUE(first);
  EXPECT_EQ(launcher::icons::builtin_icon(set, source, grey), first) << "same colour: the same shared raster";
  // The tint replaces the source's black: 0.5 * 255 = 127.5, hence the margin of 1. The alpha
  // stays at 128 because grey is fully opaque.
  EXPECT_NEAR(first->rgba[0], 128, 1);
  EXPECT_EQ(first->rgba[3], 128);

  auto second = launcher::icons::builtin_icon(set, source, white);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->rgba[0], 255);
  // The source alpha 128 times the colour's 0.5 gives 64.
  EXPECT_NEAR(second->rgba[3], 64, 1) << "alpha is the source's times the colour's";
  EXPECT_EQ(set.tinted.size(), 1u) << "the copy in the old colour is dropped";
  EXPECT_NE(launcher::icons::builtin_icon(set, source, grey), first) << "going back tints anew";

  EXPECT_EQ(launcher::icons::builtin_icon(set, nullptr, grey), nullptr);
}

TEST(SearchBar, FieldEditsTheQueryAndSubmitsOnEnter) {
  // At scale 2 the expected pixels below are doubled: a radius of 48 is 24 * 2, the side padding
  // of 32 is 16 * 2 and the icon's 36 is 18 * 2. The guard has to exist before the view is built,
  // since the sizes are worked out while building.
  ScaleGuard scale(2.0f);
  launcher::LauncherState state;
  state.query = "fir";
  // Slot 6 holds the search icon. Left empty, the bar would have a spacer in its place and the
  // image check below would fail.
  state.icons.icons[6] = image(8, 8);
  const auto tree = launcher::search_bar_view(state, {});

  const auto* box = tree.as<el::Container>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->surface, "surface-card-flat");
  EXPECT_EQ(box->radii, ovk::CornerRadii::all(48));
  EXPECT_EQ(box->padding_left, ovk::Length::px(32));
  EXPECT_EQ(box->padding_top, ovk::Length::px(0));

  auto fields = all_of<el::TextEdit>(tree);
  ASSERT_EQ(fields.size(), 1u);
  const auto& f = *fields[0];
  EXPECT_STREQ(*f.key, "launcher/search");
  EXPECT_EQ(f.text, "fir");
  EXPECT_EQ(f.placeholder, i18n::tr("launcher_search_placeholder"));
  // The callback is called by hand, as the field would do after an edit. It returns a toolkit
  // message, which shell_message unwraps so that the contents can be compared; null means it
  // carries no shell message.
  auto changed = f.on_change("fire");
  ASSERT_NE(shell_message(changed), nullptr);
  EXPECT_EQ(*shell_message(changed), Message(m::LauncherQueryChanged{"fire"}));
  ASSERT_NE(shell_message(f.submit), nullptr);
  EXPECT_EQ(*shell_message(f.submit), Message(m::LauncherSearchSubmit{}));

  auto images = all_of<el::Image>(tree);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->size->width, ovk::Length::px(36));
}

// The field's height is the toolkit's responsive one for 29 px, bounded as the row's icon is sized: in
// pixels of the surface times the output scale. At scale 3 on a 1080 px wide phone the plain bounds gave
// 43.5 px, less than the 54 px icon beside it and than the text drawn in it.
struct FieldCase {
  const char* name;
  float scale;
  float w, h;
  float height;  // resolved, surface pixels
};

class SearchField : public ::testing::TestWithParam<FieldCase> {};

// The height is width * 29 / 412, held between 0.7 and 1.5 times 29 px at the output scale. At
// scale 1, 720 px would give 50.7 and is capped at 43.5; at scale 3, 600 px would give 42.2 and is
// raised to 60.9.
TEST_P(SearchField, IsAsTallAsTheScaleMakesTheRow) {
  const FieldCase& c = GetParam();
  // The global scale and the scale in the length context below must agree: the first is used while
  // the view is built, the second when its height is resolved.
  ScaleGuard scale(c.scale);
  launcher::LauncherState state;
  const auto tree = launcher::search_bar_view(state, {});
  const auto fields = all_of<el::TextEdit>(tree);
  ASSERT_EQ(fields.size(), 1u);
  ASSERT_TRUE(fields[0]->height);
  const float got = fields[0]->height->resolve(ovk::render::LengthContext{c.w, c.h, std::nullopt, c.scale});
  EXPECT_NEAR(got, c.height, 0.01f);
  // 18 px is the unscaled size of the search icon, so at scale 3 the field must be taller than 54.
  EXPECT_GT(got, 18.0f * c.scale) << "shorter than the search icon";
}

INSTANTIATE_TEST_SUITE_P(Scales, SearchField,
                         ::testing::Values(FieldCase{"ReferencePhone", 1, 412, 900, 29},
                                           FieldCase{"WidePhoneAtItsLimit", 1, 720, 1440, 43.5f},
                                           FieldCase{"Scale2", 2, 720, 1440, 720 * 29 / 412.0f},
                                           FieldCase{"Scale3", 3, 1080, 2340, 1080 * 29 / 412.0f},
                                           FieldCase{"Scale3Narrow", 3, 600, 1200, 0.7f * 29 * 3}),
                         [](const auto& i) { return std::string(i.param.name); });

// No guard is needed, as the sizes are those of scale 1. The spacer is as wide as the icon, 18 px,
// so the field keeps its place in the row when the icon is absent.
TEST(SearchBar, MissingSearchIconLeavesItsSpace) {
  launcher::LauncherState state;
  const auto tree = launcher::search_bar_view(state, {});
  EXPECT_TRUE(all_of<el::Image>(tree).empty());
  const auto* row = (*tree.as<el::Container>()->child).as<el::Row>();
  ASSERT_NE(row, nullptr);
  const auto* gap = row->children.front().as<el::Spacer>();
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->width, ovk::Length::px(18));
  EXPECT_EQ(all_of<el::TextEdit>(tree).size(), 1u) << "the field still works";
}

struct StripCase {
  const char* name;
  bool with_icons;
};

class ActionStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(ActionStrip, SixButtonsInOrderSendTheirMessages) {
  launcher::LauncherState state;
  if (GetParam().with_icons)
    for (auto& i : state.icons.icons) i = image(4, 4);
  const auto tree = launcher::action_bar_view(state, {});
  auto buttons = all_of<el::Pressable>(tree);
  // The order is part of the check: the button at position i must send the message at position i,
  // so moving a button in the strip means moving its line here.
  const std::vector<Message> expected{
      m::PowerMenuAction{m::PowerAction::LogOut}, m::OpenSettings{},
      m::PowerMenuAction{m::PowerAction::Suspend}, m::PowerMenuAction{m::PowerAction::Reboot},
      m::PowerMenuAction{m::PowerAction::PowerOff}, m::ToggleLauncher{}};
  // A differing count ends the test here, because the loop indexes the buttons by the length of
  // the expected list.
  ASSERT_EQ(buttons.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(shell_message(buttons[i]->press), nullptr) << i;
    EXPECT_EQ(*shell_message(buttons[i]->press), expected[i]) << i;
    // With the icons missing, the buttons still exist and send the same messages, but their child
    // is something other than an image.
    const bool is_image = (*buttons[i]->child).as<el::Image>() != nullptr;
    EXPECT_EQ(is_image, GetParam().with_icons) << i;
  }
  EXPECT_EQ(tree.as<el::Container>()->padding_left, ovk::Length::px(17));
}

INSTANTIATE_TEST_SUITE_P(Icons, ActionStrip,
                         ::testing::Values(StripCase{"Drawn", true}, StripCase{"Missing", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A cache whose loader knows one file, so the grid's fallbacks show without files on disk.
launcher::icon_cache::IconCache known_icons(const ovk::ImageRef& known) {
  // The loader holds its own reference to the raster, so the cache may outlive the caller's. It
  // ignores the wanted size and hands back a copy at the raster's own size, which lets the grid
  // test recognise it by its width of 3.
  return launcher::icon_cache::IconCache(
      [known](const std::string& path, std::uint32_t) -> std::optional<ovk::Image> {
        if (path == "/icons/present.png") return *known;
        return std::nullopt;
      });
}

TEST(AppGrid, EachCellShowsItsIconOrTheDefaultAndLaunchesOrDrags) {
  launcher::LauncherState state;
  state.default_icon = image(2, 2);
  auto known = image(3, 3);
  // The three entries cover the three ways to an icon: a path that loads, no icon named, and a
  // path that fails to load. The last two must both end at the default.
  state.apps = {entry("a.desktop", "Alpha", "/icons/present.png"), entry("b.desktop", "Beta"),
                entry("c.desktop", "Gamma", "/icons/missing.png")};
  auto cache = known_icons(known);
  // These point into state.apps, so the list must not grow or be replaced while the vector or the
  // view uses it.
  std::vector<const launcher::AppEntry*> shown{&state.apps[0], &state.apps[1], &state.apps[2]};
  const launcher::GridLook look{5, 140, 63, 63, 20, 20};
  const auto tree = launcher::app_grid_view(state, shown, cache, look, {});

  const auto* grid = tree.as<el::WrapGrid>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columns, 5u);
  EXPECT_EQ(grid->column_spacing, ovk::Length::px(63));
  EXPECT_EQ(grid->row_spacing, ovk::Length::px(63));
  EXPECT_FALSE(grid->cell_width);

  auto buttons = all_of<el::Button>(tree);
  ASSERT_EQ(buttons.size(), 3u);
  struct Want {
    const char* id;
    std::uint32_t icon_width;  // 3: the icon file, 2: the default icon
  };
  const Want want[] = {{"a.desktop", 3}, {"b.desktop", 2}, {"c.desktop", 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& b = *buttons[i];
    // If the button held anything other than an icon, std::get would throw and fail the test.
    const auto& icon = std::get<ovk::ButtonIcon>(b.content).image;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, want[i].icon_width) << want[i].id;
    EXPECT_EQ(*shell_message(b.press), Message(m::LaunchApp{want[i].id}));
    EXPECT_EQ(*shell_message(b.drag_start),
              Message(m::StartDrag{m::ItemSource{m::ItemSource::Launcher{}}, want[i].id}));
    EXPECT_FALSE(b.long_press) << "no long-press menu in the launcher";
    EXPECT_EQ(b.icon_size, ovk::Length::px(140));
  }
  EXPECT_EQ(testing::texts(tree), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

struct HighlightCase {
  const char* name;
  std::string query;
  std::size_t selected;
  // Position of the cell expected to be marked, or empty when none should be.
  std::optional<std::size_t> highlighted;
};

class GridHighlight : public ::testing::TestWithParam<HighlightCase> {};

// The cells are handed in directly, so the query "x" need not match any name; it just has to be
// non-empty. The selection counts into the shown cells, and position 7 of 3 marks none of them.
TEST_P(GridHighlight, MarksTheSelectedCellOnlyWhileSearching) {
  ScaleGuard scale(1.0f);
  launcher::LauncherState state;
  state.default_icon = image(2, 2);
  state.apps = {entry("a.desktop", "A"), entry("b.desktop", "B"), entry("c.desktop", "C")};
  state.query = GetParam().query;
  state.selected = GetParam().selected;
  launcher::icon_cache::IconCache cache([](const std::string&, std::uint32_t) { return std::nullopt; });
  std::vector<const launcher::AppEntry*> shown{&state.apps[0], &state.apps[1], &state.apps[2]};
  ovk::theme::CorePalette palette;
  palette.surface_alt = ovk::Color{0.2f, 0.3f, 0.4f, 1};
  const auto tree = launcher::app_grid_view(state, shown, cache, {5, 48, 12, 28, 10, 10}, palette);
  const auto& cells = tree.as<el::WrapGrid>()->children;
  ASSERT_EQ(cells.size(), 3u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto* mark = cells[i].as<el::Container>();
    // The highlight is a container wrapped around the selected cell, while the others stand bare
    // in the grid. An empty optional equals no index, so the cases without a highlight expect no
    // container anywhere.
    EXPECT_EQ(mark != nullptr, GetParam().highlighted == i) << i;
    if (mark) {
      EXPECT_EQ(mark->radii, ovk::CornerRadii::all(12));
      EXPECT_EQ(mark->padding_top, ovk::Length::px(4));
      ASSERT_TRUE(mark->background);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridHighlight,
    ::testing::Values(HighlightCase{"EmptyQueryNoHighlight", "", 1, std::nullopt},
                      HighlightCase{"QuerySelectsSecond", "x", 1, 1},
                      HighlightCase{"QuerySelectsFirst", "x", 0, 0},
                      HighlightCase{"SelectionPastTheCells", "x", 7, std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
