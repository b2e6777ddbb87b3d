#include "ovk/widget/icon.hpp"

#include <gtest/gtest.h>

#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

class ThemeIconButtonTest : public CanvasTest {};

TEST_F(ThemeIconButtonTest, CatalogueIconIsTintedWithThePrimaryTextColour) {
  const element::Button b = widget::icon::catalogue_icon_button("actions/visible", "?");
  const auto* icon = std::get_if<ButtonIcon>(&b.content);
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(icon->image);
  EXPECT_EQ(icon->image->width, widget::icon::kCatalogueIconPx);
  const Color c = theme::palette().text_primary;
  bool opaque_seen = false;
  for (std::size_t i = 0; i < icon->image->rgba.size(); i += 4) {
    if (icon->image->rgba[i + 3] == 0) continue;
    opaque_seen = true;
    ASSERT_EQ(icon->image->rgba[i], std::uint8_t(std::lround(c.r * 255)));
    ASSERT_EQ(icon->image->rgba[i + 2], std::uint8_t(std::lround(c.b * 255)));
  }
  EXPECT_TRUE(opaque_seen);
  EXPECT_EQ(b.style, ButtonStyle::Text);
  EXPECT_TRUE(b.focusable);
}

TEST_F(ThemeIconButtonTest, MissingIconFallsBackToTheLabel) {
  const element::Button b = widget::icon::catalogue_icon_button("actions/no-such-icon", "‹");
  const auto* label = std::get_if<ButtonLabel>(&b.content);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "‹");
}

}  // namespace
}  // namespace ovk::widgets_test
