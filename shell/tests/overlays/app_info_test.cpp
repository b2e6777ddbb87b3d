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
