// The dragged icon: centred on the drag point, the entry's icon or the default one, faded where a drop
// would be refused.
#include <gtest/gtest.h>

#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::overlays {
namespace {

namespace m = message;
namespace tree = testing::tree;

struct DragCase {
  const char* name;
  const char* id;
  float x, y, scale;
  bool own_icon;
  bool moving;    // past the distance that makes a hold a drag
  float opacity;  // full where the drop would be taken, 40 % where it would be refused
};
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class DraggedIcon : public ::testing::TestWithParam<DragCase> {};

TEST_P(DraggedIcon, CentredOnTheDragPoint) {
  const auto& c = GetParam();
  // Page 0 holds the dragged application on its first cell.
  config::ShellConfig cfg;
  cfg.mobile.pages = {config::Page{{config::GridItem::app("files.desktop", {0, 0})}}};
  testing::ShellHarness h(cfg);
  auto& s = h.start();
  h.resize(1080, 2340, c.scale);
  const auto icon = testing::write_icon(h.dir() / "icons" / "files.svg");
  s.launcher.apps = {testing::app("files.desktop", "Files", icon)};
  h.turn(m::StartDrag{m::ItemSource{m::ItemSource::Page{0, 0}}, c.id});
  ASSERT_TRUE(s.drag);
  s.drag->x = c.x;
  s.drag->y = c.y;
  s.dragging = c.moving;

  const auto view = dragged_icon_view(s);
  const auto* stack = view.as<ovk::element::Stack>();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children.size(), 1u);
  const float size = 56.0f * c.scale;
  const auto& placement = stack->children[0].placement;
  EXPECT_EQ(placement.h_align, ovk::HAlign::Start);
  EXPECT_EQ(placement.v_align, ovk::VAlign::Start);
  // Near an edge the offset goes negative: the icon is cut, not pushed back in.
  EXPECT_EQ(placement.offset, (ovk::StackOffset{c.x - size / 2, c.y - size / 2}));
  const auto* img = stack->children[0].element.as<ovk::element::Image>();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size->width, ovk::Length::px(size));
  EXPECT_EQ(img->pixels, c.own_icon ? s.icon_cache.get(icon, static_cast<std::uint32_t>(size))
                                    : s.launcher.default_icon);
  EXPECT_FLOAT_EQ(img->opacity, c.opacity);
}

// The 1080 × 2340 grid at scale 1: cells 140 px wide and 182 px tall from (64, 100), 63 px and 91.75 px
// apart, so cell (0, 0) is centred at (134, 191) and cell (1, 0) at (337, 191).
INSTANTIATE_TEST_SUITE_P(
    Table, DraggedIcon,
    ::testing::Values(DragCase{"Installed", "files.desktop", 500, 900, 1, true, false, 1.0f},
                      DragCase{"Scale2", "files.desktop", 500, 900, 2, true, false, 1.0f},
                      DragCase{"NoLongerInstalled", "gone.desktop", 500, 900, 1, false, false, 1.0f},
                      DragCase{"AtTheLeftEdge", "files.desktop", 5, 10, 1, true, false, 1.0f},
                      DragCase{"RefusedOnItsOwnCell", "files.desktop", 134, 191, 1, true, true, 0.4f},
                      DragCase{"TakenOnAFreeCell", "files.desktop", 337, 191, 1, true, true, 1.0f},
                      DragCase{"RefusedAboveTheGrid", "files.desktop", 5, 10, 1, true, true, 0.4f}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris::overlays
