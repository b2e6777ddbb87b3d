// The edit menu: which entries an item gets, the card's place next to the held icon and its tree.
#include <gtest/gtest.h>

#include "overlays/edit_menu.hpp"
#include "draw/layout.hpp"
#include "i18n.hpp"
#include "overlays/fixtures.hpp"
#include "overlays/parts.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/software_canvas.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::overlays {
namespace {

namespace m = message;
namespace tree = testing::tree;
using ovk::Length;
using IS = m::ItemSource;

struct EntriesCase {
  const char* name;
  IS source;
  bool running;
  std::vector<std::string> titles;
  std::vector<Message> messages;
};

class EditMenuEntries : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(EditMenuEntries, ShowWhatAppliesToTheItem) {
  const auto& c = GetParam();
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  s.launcher.apps = {testing::app("term.desktop", "Terminal")};
  s.edit_target = drag::EditTarget{"term.desktop", "Terminal", c.source, 540, 1200, c.running};

  const auto view = edit_menu_view(s);
  const auto items = tree::all<ovk::element::ListItem>(view);
  std::vector<std::string> titles;
  std::vector<Message> messages;
  for (const auto* item : items) {
    titles.push_back(item->title);
    messages.push_back(*tree::shell_message(item->press));
    EXPECT_EQ(item->height, Length::scaled(29.4f));
    EXPECT_EQ(item->font_size, Length::px(15));
    EXPECT_FALSE(item->subtitle);
    EXPECT_FALSE(item->leading_icon);
  }
  EXPECT_EQ(titles, c.titles);
  EXPECT_EQ(messages, c.messages);
  // The header names the item above the entries.
  EXPECT_EQ(tree::texts(view), std::vector<std::string>{"Terminal"});
}

const std::vector<std::string> kAllTitles{"Information", "Close", "Remove from homescreen", "Uninstall", "Cancel edit"};
const std::vector<Message> kAllMessages{m::ShowAppInfo{}, m::CloseApp{}, m::RemoveFromHomescreen{}, m::Uninstall{},
                                        m::CancelEdit{}};

INSTANTIATE_TEST_SUITE_P(
    Table, EditMenuEntries,
    ::testing::Values(
        EntriesCase{"RunningPinnedDockIcon", IS{IS::Dock{1}}, true, kAllTitles, kAllMessages},
        EntriesCase{"RunningLauncherIcon", IS{IS::Launcher{}}, true, kAllTitles, kAllMessages},
        EntriesCase{"OnlyRunning", IS{IS::Running{"term.desktop"}}, true, {"Close", "Cancel edit"},
                    {m::CloseApp{}, m::CancelEdit{}}},
        EntriesCase{"PageIconNotRunning", IS{IS::Page{0, 3}}, false,
                    {"Information", "Remove from homescreen", "Uninstall", "Cancel edit"},
                    {m::ShowAppInfo{}, m::RemoveFromHomescreen{}, m::Uninstall{}, m::CancelEdit{}}},
        EntriesCase{"RunningOnlyNoLongerRunning", IS{IS::Running{"term.desktop"}}, false, {"Cancel edit"},
                    {m::CancelEdit{}}}),
    [](const auto& i) { return std::string(i.param.name); });

struct OriginCase {
  const char* name;
  float x, y;
  std::size_t entries;
  std::uint32_t w, h;
  float s;
  ovk::Point want;
  float card_width = 260;  // times s
};

class EditMenuOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(EditMenuOrigin, CentredAboveTheAnchorAndKeptOnScreen) {
  const auto& c = GetParam();
  const auto got = edit_menu::card_origin(c.x, c.y, c.entries, c.card_width * c.s, c.w, c.h, c.s);
  EXPECT_NEAR(got.x, c.want.x, 1e-3);
  EXPECT_NEAR(got.y, c.want.y, 1e-3);
}

// Five entries: the card is 260 wide and 29.4 × 5 + 84 = 231 high (times s).
INSTANTIATE_TEST_SUITE_P(
    Table, EditMenuOrigin,
    ::testing::Values(OriginCase{"Centred", 540, 1200, 5, 1080, 2340, 1, {410, 937}},
                      OriginCase{"OneEntry", 540, 1200, 1, 1080, 2340, 1, {410, 1200 - 113.4f - 32}},
                      OriginCase{"Scale2", 540, 1200, 5, 1080, 2340, 2, {280, 674}},
                      // Near the top the card overlaps the icon instead of leaving the screen.
                      OriginCase{"NearTop", 540, 100, 5, 1080, 2340, 1, {410, 12}},
                      OriginCase{"NearRight", 1070, 1200, 5, 1080, 2340, 1, {1080 - 260 - 12, 937}},
                      OriginCase{"NearLeft", 20, 1200, 5, 1080, 2340, 1, {12, 937}},
                      OriginCase{"NearBottomOfAShortScreen", 540, 200, 5, 1080, 240, 1, {410, 12}},
                      // Too narrow for the card and both margins: it starts at the margin and runs past.
                      OriginCase{"NarrowScreen", 100, 1200, 5, 250, 2340, 1, {12, 937}},
                      // A card grown for its rows is centred and clamped by its own width.
                      OriginCase{"WideCard", 540, 1200, 5, 1080, 2340, 1, {340, 937}, 400},
                      OriginCase{"WideCardNearRight", 1070, 1200, 5, 1080, 2340, 2, {1080 - 800 - 24, 674}, 400}),
    [](const auto& i) { return std::string(i.param.name); });

// The card grows to the longest row its language and the item's name need, so that no entry is
// shortened, up to the screen's width less its margins; the short English rows of a common name keep the
// card at least 260 s wide.
TEST(EditMenu, CardGrowsToItsLongestRowUpToTheScreen) {
  struct Case {
    const char* name;
    const char* locale;
    std::string label;
    std::uint32_t w;
    float s;
    bool capped;  // the rows want more than the screen gives
  };
  const Case cases[] = {
      {"English", "en", "Terminal", 1080, 1, false},
      {"German", "de", "Terminal", 1080, 1, false},
      {"French at scale 2", "fr", "Terminal", 720, 2, false},
      {"a long name", "en", "GNU Image Manipulation Program", 1080, 1, false},
      {"a name longer than the screen", "en", std::string(200, 'W'), 1080, 1, true},
  };
  const auto saved = i18n::current_locale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    i18n::set_current_locale(c.locale);
    const drag::EditTarget target{"x.desktop", c.label, IS{IS::Page{0, 0}}, 540, 1200, true};
    const float width = edit_menu::card_width(target, c.w, 2340, c.s);
    EXPECT_GE(width, 260 * c.s);
    EXPECT_LE(width, c.w - 24 * c.s);
    if (c.capped) {
      EXPECT_FLOAT_EQ(width, c.w - 24 * c.s);
      continue;
    }
    // Every entry's title fits the row the toolkit gives it: the card less its paddings (4 and 8 s) and
    // the list row's own responsive 16 on each side.
    auto& canvas = parts::measuring_canvas(c.w, 2340, c.s);
    const float padding = ovk::render::responsive_px(ovk::render::length_context(canvas), 16);
    for (const auto& e : edit_menu::entries_for(target))
      EXPECT_LE(canvas.measure_text(i18n::tr(e.key), nullptr, 15), width - 24 * c.s - 2 * padding) << e.key;
    EXPECT_LE(canvas.measure_text(c.label, nullptr, 13.5f) + 8, width - 24 * c.s - 39 * c.s) << "the name";
  }
  i18n::set_current_locale(saved);
  // A screen narrower than the card and its margins keeps the 260 px card: it starts at the margin and
  // runs past the edge.
  EXPECT_FLOAT_EQ(edit_menu::card_width(drag::EditTarget{"x.desktop", "X", IS{IS::Page{0, 0}}, 0, 0, false}, 250, 2340, 1),
                  260);
}

// A name longer than the widest card the screen allows ends in dots inside the header, as the toolkit's
// text check sees when it paints the menu.
TEST(EditMenu, ANameLongerThanTheScreenEndsInDotsInsideTheCard) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(720, 1440);
  const std::string name =
      "GNU Image Manipulation Program, the free and open source image editor for everyone, with plug-ins and scripts";
  s.launcher.apps = {testing::app("org.gimp.GIMP.desktop", name)};
  s.edit_target = drag::EditTarget{"org.gimp.GIMP.desktop", name, IS{IS::Page{0, 0}}, 360, 700, false};
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(720, 1440)};
  ovk::draw::SurfaceLayout layout;
  auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  ctx.check_text_overflow = true;
  ovk::draw::layout::paint_element(edit_menu_view(s), canvas, ovk::Rect{0, 0, 720, 1440}, ctx, 0);
  for (const auto& o : ctx.text_overflows) ADD_FAILURE() << o.text << " reaches " << o.ink.x + o.ink.width;
  EXPECT_FLOAT_EQ(edit_menu::card_width(*s.edit_target, 720, 1440, 1), 720 - 24);
}

TEST(EditMenu, CardPlacedAtItsOriginWithTheIconAndSizes) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  const auto icon = testing::write_icon(h.dir() / "icons" / "term.svg");
  s.launcher.apps = {testing::app("term.desktop", "Terminal", icon)};
  s.edit_target = drag::EditTarget{"term.desktop", "Terminal", IS{IS::Page{0, 0}}, 1070, 60, false};

  const auto view = edit_menu_view(s);
  const auto* stack = view.as<ovk::element::Stack>();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children.size(), 1u);
  const auto at = edit_menu_placement(s);
  const float width = edit_menu::card_width(*s.edit_target, 1080, 2340, 1);
  EXPECT_EQ(at, (ovk::Point{1080 - width - 12, 12}));
  EXPECT_EQ(stack->children[0].placement.offset, (ovk::StackOffset{at.x, at.y}));

  const auto* card = stack->children[0].element.as<ovk::element::Container>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->radii, ovk::CornerRadii::all(12));
  EXPECT_EQ(card->padding_top, Length::scaled(4));
  const auto* menu = card->child->as<ovk::element::Column>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->max_width, Length::px(width));
  EXPECT_EQ(card->max_width, width);
  EXPECT_EQ(menu->padding, Length::scaled(8));
  EXPECT_EQ(menu->spacing, Length::scaled(2));
  EXPECT_NE(menu->children.at(1).as<ovk::element::Divider>(), nullptr);

  // The entry's own icon, loaded at 48 px (27 scaled is less), shown 27 scaled.
  const auto images = tree::all<ovk::element::Image>(view);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->pixels, s.icon_cache.get(icon, 48));
  EXPECT_NE(images[0]->pixels, s.launcher.default_icon);
  EXPECT_EQ(images[0]->size->width, Length::scaled(27));
}

TEST(EditMenu, AnItemWithoutAnInstalledEntryShowsTheDefaultIcon) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  s.edit_target = drag::EditTarget{"gone.desktop", "gone.desktop", IS{IS::Dock{0}}, 500, 2000, false};
  const auto view = edit_menu_view(s);
  const auto images = tree::all<ovk::element::Image>(view);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->pixels, s.launcher.default_icon);
}

}  // namespace
}  // namespace halvoris::overlays
