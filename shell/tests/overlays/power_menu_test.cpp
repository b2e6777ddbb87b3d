// The power menu's rows, their messages and the backdrop that cancels.
#include <gtest/gtest.h>

#include "launcher/icons.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/assets.hpp"
#include "powermenu/icon.hpp"
#include "powermenu/row.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
namespace tree = testing::tree;
using ovk::Length;

ovk::ImageRef pixel() {
  auto img = std::make_shared<ovk::Image>();
  img->width = img->height = 1;
  img->rgba = {255, 255, 255, 255};
  return img;
}

// Reads the built tree without any input: the texts and the presses in tree order, then the
// backdrop and the spacing of the rows.
TEST(PowerMenu, FiveRowsWithTheirLabelsAndActionsOverABackdropThatCancels) {
  testing::ShellHarness h;
  auto& s = h.start();
  const auto view = overlays::power_menu_view(s);

  EXPECT_EQ(tree::texts(view),
            (std::vector<std::string>{"Log Out", "Lock Screen", "Suspend", "Restart", "Power Off"}));
  // The backdrop's press comes first (it encloses the rows); each row sends only its own action.
  EXPECT_EQ(tree::presses(view), (std::vector<Message>{m::PowerMenuAction{m::PowerAction::Cancel},
                                                       m::PowerMenuAction{m::PowerAction::LogOut},
                                                       m::PowerMenuAction{m::PowerAction::Lock},
                                                       m::PowerMenuAction{m::PowerAction::Suspend},
                                                       m::PowerMenuAction{m::PowerAction::Reboot},
                                                       m::PowerMenuAction{m::PowerAction::PowerOff}}));
  // The pressable has to be the root, so that a press beside the rows reaches it and cancels.
  const auto* outer = view.as<ovk::element::Pressable>();
  ASSERT_NE(outer, nullptr);
  const auto* dim = outer->child->as<ovk::element::Container>();
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(tree::solid_color(dim->background), (ovk::Color{0, 0, 0, 0.8f}));

  const auto columns = tree::all<ovk::element::Column>(view);
  // The column is recognised by its five children, one for each row. A change in the number of
  // rows has to be followed here as well as in the lists above.
  const auto rows_column = std::find_if(columns.begin(), columns.end(), [](auto* c) { return c->children.size() == 5; });
  ASSERT_NE(rows_column, columns.end());
  EXPECT_EQ((*rows_column)->spacing, Length::scaled(10));
}

struct RowCase {
  const char* name;
  bool with_icon;
};

class PowerMenuRow : public ::testing::TestWithParam<RowCase> {};

// Builds one row directly, without the shell state, and walks down its tree: pressable, padding,
// row, then the icon or gap and the label.
TEST_P(PowerMenuRow, IconOrAGapOfItsWidthThenTheLabel) {
  // A null image is how a missing icon reaches the row, and the row must still be built and send
  // its action.
  const auto row = powermenu::action_row(GetParam().with_icon ? pixel() : nullptr, "Restart", m::PowerAction::Reboot);
  const auto* press = row.as<ovk::element::Pressable>();
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(tree::shell_message(press->press), Message{m::PowerMenuAction{m::PowerAction::Reboot}});
  // The row reacts to a plain press alone.
  EXPECT_FALSE(press->long_press);
  EXPECT_FALSE(press->drag_start);
  EXPECT_FALSE(press->cursor);

  const auto* pad = press->child->as<ovk::element::Container>();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->padding_top, Length::scaled(14));
  EXPECT_EQ(pad->padding_bottom, Length::scaled(14));
  EXPECT_EQ(pad->padding_left, Length::scaled(28));
  EXPECT_EQ(pad->padding_right, Length::scaled(28));
  EXPECT_FALSE(pad->background);

  const auto* r = pad->child->as<ovk::element::Row>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->spacing, Length::scaled(18));
  ASSERT_EQ(r->children.size(), 2u);
  if (GetParam().with_icon) {
    const auto* img = r->children[0].as<ovk::element::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->size->width, Length::scaled(26));
    EXPECT_EQ(img->size->height, Length::scaled(26));
  } else {
    // The labels of rows with and without an icon stay aligned.
    const auto* gap = r->children[0].as<ovk::element::Spacer>();
    ASSERT_NE(gap, nullptr);
    // The gap is as wide as the icon, so the label starts 28 + 26 + 18 = 72 scaled units from the
    // left edge of the row in both cases.
    EXPECT_EQ(gap->width, Length::scaled(26));
  }
  const auto* label = r->children[1].as<ovk::element::Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Restart");
  // A px length, unlike the paddings, the spacing and the icon size, which are scaled ones.
  EXPECT_EQ(label->size, Length::px(19));
  // Light on the black backdrop in either mode, like the icons: the light mode's dark text would not read.
  EXPECT_EQ(label->color, ovk::kWhite);
}

INSTANTIATE_TEST_SUITE_P(Table, PowerMenuRow,
                         ::testing::Values(RowCase{"WithIcon", true}, RowCase{"IconMissing", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// Views the text as bytes without copying it, so the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view svg) {
  return {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()};
}

// The rows' icons as the state renders them: each drawing with its longer side at 72 px, every pixel
// white, the drawing's own coverage as its alpha.
TEST(PowerMenuIcons, TheStateRendersTheFiveDrawingsWhiteAt72Pixels) {
  testing::ShellHarness h;
  auto& s = h.start();
  // In the order of the rows: log out, lock, suspend, restart, power off. The lock has a drawing
  // of its own, which is why builtin icon 1 isn't used. The index has to match that of
  // power_icons.
  const std::string_view drawings[] = {launcher::icons::builtin_icon(0), launcher::icons::lock_icon_svg(),
                                       launcher::icons::builtin_icon(2), launcher::icons::builtin_icon(3),
                                       launcher::icons::builtin_icon(4)};
  for (std::size_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const auto& icon = s.power_icons[row];
    ASSERT_NE(icon, nullptr);
    // The same drawing rasterized without recolouring is the reference for the size and the alpha
    // of each pixel.
    const auto plain = ovk::theme::assets::rasterize_svg(bytes(drawings[row]), 72);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::max(icon->width, icon->height), 72u);
    ASSERT_EQ(icon->width, plain->width);
    ASSERT_EQ(icon->height, plain->height);
    // Equal sizes let one index run over both buffers in the loop below.
    ASSERT_EQ(icon->rgba.size(), plain->rgba.size());
    std::size_t covered = 0;
    // Four bytes a pixel, in the order red, green, blue, alpha. The assertions end the test at the
    // first wrong pixel, where expectations would report thousands.
    for (std::size_t i = 0; i < icon->rgba.size(); i += 4) {
      ASSERT_EQ(icon->rgba[i], 255);
      ASSERT_EQ(icon->rgba[i + 1], 255);
      ASSERT_EQ(icon->rgba[i + 2], 255);
      ASSERT_EQ(icon->rgba[i + 3], plain->rgba[i + 3]);
      if (icon->rgba[i + 3] == 255) ++covered;
    }
    // A fully transparent picture would pass every comparison above if the reference were blank as
    // well, so at least one opaque pixel is required.
    EXPECT_GT(covered, 0u) << "the drawing shows";
  }
  // The lock is the one drawing taller than wide (15 × 23).
  EXPECT_LT(s.power_icons[1]->width, s.power_icons[1]->height);
}

// Input that can't be parsed, such as plain text or a drawing cut off inside a tag, must give null
// and not an empty image, because null is what makes a row fall back to its gap.
TEST(PowerMenuIcons, ADrawingThatDoesNotParseGivesNoIcon) {
  for (const char* svg : {"", "not a drawing", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect"}) {
    EXPECT_EQ(powermenu::render_icon(svg), nullptr) << svg;
  }
  // The counterpart that does parse. It grows from 10 to 72 px, and its rectangle, black by the
  // SVG default, must come out white.
  const auto square = powermenu::render_icon(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->width, 72u);
  EXPECT_EQ(square->height, 72u);
  EXPECT_EQ((std::vector<std::uint8_t>(square->rgba.begin(), square->rgba.begin() + 4)),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(PowerMenu, AnIconThatDidNotRenderLeavesOnlyItsRowWithoutAnImage) {
  testing::ShellHarness h;
  auto& s = h.start();
  // All five get a known image first, so the counts below don't depend on how the real drawings
  // rendered.
  for (auto& icon : s.power_icons) icon = pixel();
  s.power_icons[3] = nullptr;
  const auto view = overlays::power_menu_view(s);
  EXPECT_EQ(tree::all<ovk::element::Image>(view).size(), 4u);
  std::size_t gaps = 0;
  // Only spacers of the icon's width count, since the view may use others for its layout.
  for (const auto* sp : tree::all<ovk::element::Spacer>(view))
    if (sp->width == Length::scaled(26)) ++gaps;
  EXPECT_EQ(gaps, 1u);
}

}  // namespace
}  // namespace halvoris
