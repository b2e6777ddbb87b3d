// The layer a home page gets as a subsurface while the pages slide: its wallpaper and its own icons.
#include "overlays/pages.hpp"

#include <gtest/gtest.h>

#include "support/shell_harness.hpp"
#include "overlays/tree.hpp"

namespace halvoris {
namespace {

namespace m = message;

TEST(PageLayer, HoldsThePagesOwnIconsAndOnlyThem) {
  config::ShellConfig c;
  c.display.mode = config::DisplayMode::Mobile;
  config::Page first, second;
  first.items.push_back(config::GridItem::app("a.desktop", {0, 0}));
  second.items.push_back(config::GridItem::app("b.desktop", {0, 0}));
  c.mobile.pages = {first, second};
  testing::ShellHarness h(c);
  auto& s = h.start();
  for (const char* id : {"a.desktop", "b.desktop"}) {
    launcher::AppEntry e;
    e.id = id;
    e.name = id;
    e.exec = "x";
    s.launcher.apps.push_back(e);
  }
  h.resize(400, 800);
  auto launches = [](const ovk::Element& layer) {
    std::vector<std::string> ids;
    for (const auto& msg : testing::tree::presses(layer))
      if (const auto* l = std::get_if<m::LaunchApp>(&msg)) ids.push_back(l->desktop_id);
    return ids;
  };
  EXPECT_EQ(launches(overlays::page_layer_view(s, 0)), std::vector<std::string>{"a.desktop"});
  EXPECT_EQ(launches(overlays::page_layer_view(s, 1)), std::vector<std::string>{"b.desktop"});
  // A page that does not exist shows the wallpaper alone.
  EXPECT_TRUE(launches(overlays::page_layer_view(s, 5)).empty());
  EXPECT_FALSE(testing::tree::all<ovk::element::Image>(overlays::page_layer_view(s, 5)).empty());
}

}  // namespace
}  // namespace halvoris
