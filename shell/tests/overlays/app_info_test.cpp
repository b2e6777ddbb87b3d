// The app-information card for an installed application, one without an icon and one that is gone.
#include <gtest/gtest.h>

#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::overlays {
namespace {

namespace m = message;
namespace tree = testing::tree;
using ovk::Length;

// The card column: the page is spacer, card, spacer.
const ovk::element::Column& card_column(const ovk::Element& view) {
  const auto* page = view.as<ovk::element::Column>();
  EXPECT_NE(page, nullptr);
  EXPECT_EQ(page->children.size(), 3u);
  EXPECT_NE(page->children.at(0).as<ovk::element::Spacer>(), nullptr);
  EXPECT_NE(page->children.at(2).as<ovk::element::Spacer>(), nullptr);
  const auto* card = page->children.at(1).as<ovk::element::Container>();
  EXPECT_NE(card, nullptr);
  EXPECT_EQ(card->radii, ovk::CornerRadii::all(14));
  return *card->child->as<ovk::element::Column>();
}

TEST(AppInfo, AnInstalledApplicationWithItsIconNameIdAndCommand) {
  testing::ShellHarness h;
  auto& s = h.start();
  const auto icon = testing::write_icon(h.dir() / "icons" / "files.svg");
  s.launcher.apps = {testing::app("files.desktop", "Files", icon, "files --new-window")};
  s.app_info = "files.desktop";

  const auto view = app_info_view(s);
  EXPECT_EQ(tree::texts(view),
            (std::vector<std::string>{"Files", "App id: files.desktop", "Executable: files --new-window"}));
  EXPECT_EQ(tree::presses(view), std::vector<Message>{m::CloseAppInfo{}});
  EXPECT_EQ(tree::label(*tree::all<ovk::element::Button>(view).at(0)), "Close");

  const auto& col = card_column(view);
  EXPECT_EQ(col.spacing, Length::scaled(10));
  EXPECT_EQ(col.padding, Length::scaled(16));
  EXPECT_EQ(col.max_width, Length::px(360));
  const auto* img = col.children.at(0).as<ovk::element::Image>();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixels, s.icon_cache.get(icon, 72));
  EXPECT_EQ(img->size->width, Length::scaled(72));
  EXPECT_NE(col.children.at(4).as<ovk::element::Divider>(), nullptr);
}

// The card is 400 s wide where the screen has room, else the screen less 12 s on each side; its texts
// wrap and centre in it, a word too long for a line ending in dots.
TEST(AppInfo, TheCardKeepsMarginsToTheScreenAndWrapsItsTexts) {
  struct Case {
    std::uint32_t w, h;
    float scale;
    float card;
  };
  const Case cases[] = {{720, 1440, 1, 400}, {720, 1440, 2, 672}, {1440, 2880, 2, 800}, {1080, 2340, 3, 1008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " at " + std::to_string(c.scale));
    testing::ShellHarness h;
    auto& s = h.start();
    h.resize(c.w, c.h, c.scale);
    s.launcher.apps = {testing::app("files.desktop", "Files", std::nullopt, "files --new-window")};
    s.app_info = "files.desktop";
    const auto view = app_info_view(s);
    const auto* page = view.as<ovk::element::Column>();
    ASSERT_NE(page, nullptr);
    const auto* card = page->children.at(1).as<ovk::element::Container>();
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->max_width.value_or(0), c.card);
    EXPECT_EQ(card->child->as<ovk::element::Column>()->max_width, Length::px(c.card - 40 * c.scale));
    for (const auto* t : tree::all<ovk::element::Text>(view)) {
      EXPECT_TRUE(t->wrap && t->ellipsis) << t->text;
      EXPECT_EQ(t->align, ovk::TextAlign::Center) << t->text;
    }
  }
  ovk::render::set_ui_scale(1);
}

// The close button is sized as the toolkit sizes it at scale 1, times the scale: at scale 2 on a large
// panel its label once filled it, the paddings having stopped growing while the font went on.
TEST(AppInfo, TheCloseButtonKeepsItsScaleOneProportionsAtScaleTwo) {
  const auto close_at = [](std::uint32_t w, std::uint32_t h, float scale) {
    testing::ShellHarness harness;
    auto& s = harness.start();
    harness.resize(w, h, scale);
    s.launcher.apps = {testing::app("files.desktop", "Files")};
    s.app_info = "files.desktop";
    const auto view = app_info_view(s);
    const ovk::element::Button b = *tree::all<ovk::element::Button>(view).at(0);
    ovk::render::set_ui_scale(1);
    return b;
  };
  const auto one = close_at(720, 1440, 1), two = close_at(1440, 2880, 2);
  ASSERT_TRUE(one.width && one.height && one.font_size && two.width && two.height && two.font_size);
  // At scale 1 it is the toolkit's own button: responsive 16 font, 48 high and 24 of padding a side.
  EXPECT_FLOAT_EQ(one.height->value, 72);
  EXPECT_FLOAT_EQ(one.font_size->value, 24);
  EXPECT_FLOAT_EQ(two.height->value, 2 * one.height->value);
  EXPECT_FLOAT_EQ(two.font_size->value, one.font_size->value) << "the font grows by the scale when drawn";
  EXPECT_NEAR(two.width->value, 2 * one.width->value, 2);
}

TEST(AppInfo, AnApplicationWithoutAnIconKeepsAnEmptySquare) {
  testing::ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {testing::app("files.desktop", "Files")};
  s.app_info = "files.desktop";
  const auto view = app_info_view(s);
  const auto images = tree::all<ovk::element::Image>(view);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_TRUE(images[0]->pixels);
  EXPECT_NE(images[0]->pixels, s.launcher.default_icon);
  EXPECT_EQ(images[0]->pixels->width, 1u);
  EXPECT_EQ(images[0]->pixels->height, 1u);
  EXPECT_EQ(images[0]->pixels->rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(images[0]->size->width, Length::scaled(72));
}

TEST(AppInfo, AnUninstalledApplicationShowsTheNotFoundCard) {
  testing::ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {testing::app("files.desktop", "Files")};
  // Through the edit menu, then the entry goes away while the card is open.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "gone.desktop"});
  h.turn(m::ShowAppInfo{});
  ASSERT_EQ(s.app_info, "gone.desktop");

  const auto view = app_info_view(s);
  EXPECT_EQ(tree::texts(view), (std::vector<std::string>{"Application not found", "App id: gone.desktop"}));
  EXPECT_EQ(tree::presses(view), std::vector<Message>{m::CloseAppInfo{}});
  EXPECT_TRUE(tree::all<ovk::element::Image>(view).empty());
  const auto& col = card_column(view);
  EXPECT_EQ(col.spacing, Length::scaled(8));
  EXPECT_FALSE(col.max_width);
}

}  // namespace
}  // namespace halvoris::overlays
