// The launch splash: its pulse over time, its card in each orientation and which launch it shows.
#include <gtest/gtest.h>

#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "splash/view.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::splash {
namespace {

namespace m = message;
namespace tree = testing::tree;
using namespace std::chrono_literals;
using ovk::Length;

// A time since the launch and the size factor expected of the icon at that moment.
struct PulseCase {
  const char* name;
  std::chrono::milliseconds after;  // negative: the clock reads before the launch
  float factor;
};

class SplashPulse : public ::testing::TestWithParam<PulseCase> {};

TEST_P(SplashPulse, RunsBetweenOneAndOnePointOneEveryOnePointFourSeconds) {
  // The launch lies well after the clock's zero, so the case that reads 300 ms before it still has
  // a positive time.
  const platform::Instant start{std::chrono::hours(5)};
  EXPECT_NEAR(pulse_factor(start, start + GetParam().after), GetParam().factor, 1e-5);
}

// One period is 1400 ms: up from 1.0 to 1.1 in the first 700 ms, then back down. The quarter at
// 350 ms gives 1.05 for a straight ramp as well as for a cosine, so the table doesn't fix the
// shape of the curve. Before the launch the factor stays at 1.0.
INSTANTIATE_TEST_SUITE_P(Table, SplashPulse,
                         ::testing::Values(PulseCase{"AtLaunch", 0ms, 1.0f}, PulseCase{"Quarter", 350ms, 1.05f},
                                           PulseCase{"Peak", 700ms, 1.1f}, PulseCase{"OnePeriod", 1400ms, 1.0f},
                                           PulseCase{"SecondPeak", 2100ms, 1.1f},
                                           PulseCase{"ClockBeforeLaunch", -300ms, 1.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

struct GeometryCase {
  const char* name;
  std::uint32_t w, h;
  // The base is the size of the icon at rest: half the shorter side of a portrait card, 1080 / 2 =
  // 540, and a quarter of it otherwise, 324 / 4 = 81.
  CardGeometry want;
  // No value in portrait, where the card covers the screen and input needs no limit. Otherwise it
  // is the rectangle of the card.
  std::optional<ovk::Rect> input;
};

class SplashGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SplashGeometry, WholeScreenInPortraitElseAMiddleCard) {
  const auto& c = GetParam();
  const auto g = card_geometry(c.w, c.h);
  EXPECT_FLOAT_EQ(g.width, c.want.width);
  EXPECT_FLOAT_EQ(g.height, c.want.height);
  EXPECT_FLOAT_EQ(g.base, c.want.base);
  EXPECT_EQ(g.portrait, c.want.portrait);
  EXPECT_EQ(input_rect(c.w, c.h), c.input);
}

// Outside portrait the card takes 0.3 of each side, 1920 × 1080 giving 576 × 324, and is centred:
// (1920 − 576) / 2 = 672 and (1080 − 324) / 2 = 378.
INSTANTIATE_TEST_SUITE_P(
    Table, SplashGeometry,
    ::testing::Values(GeometryCase{"Portrait", 1080, 2340, {1080, 2340, 540, true}, std::nullopt},
                      GeometryCase{"Landscape", 1920, 1080, {576, 324, 81, false}, ovk::Rect{672, 378, 576, 324}},
                      GeometryCase{"Square", 1000, 1000, {300, 300, 75, false}, ovk::Rect{350, 350, 300, 300}}),
    [](const auto& i) { return std::string(i.param.name); });

// The icon box of a splash tree: the stack of the fixed square and the pulsing image.
const ovk::element::Stack& icon_box(const ovk::Element& view) {
  // In landscape the screen itself is a stack of two as well, but its second child is the card and
  // not an image, so it is passed over. The result points into the view, which must stay alive
  // while it is used.
  for (const auto* st : tree::all<ovk::element::Stack>(view))
    if (st->children.size() == 2 && st->children[1].element.as<ovk::element::Image>()) return *st;
  ADD_FAILURE() << "no icon box";
  // Static, because the function returns a reference and a local stack would be gone by then.
  static const ovk::element::Stack none;
  return none;
}

TEST(SplashView, ThePortraitCardFillsTheScreenAndTheIconPulsesInAFixedBox) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  const auto icon = testing::write_icon(h.dir() / "icons" / "files.svg");
  // The entry has to be there before the launch, whose message carries only the id. The name and
  // the icon come from here.
  s.launcher.apps = {testing::app("files.desktop", "Files", icon)};
  h.turn(m::LaunchApp{"files.desktop"});
  ASSERT_FALSE(s.splashes.empty());
  // Half a period after the launch, where the pulse is at its peak.
  h.fake.advance(700ms);

  const auto view = overlays::splash_view(s);
  const auto* card = view.as<ovk::element::Container>();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->background);
  EXPECT_EQ(tree::texts(view), std::vector<std::string>{"Files"});
  const auto& box = icon_box(view);
  const auto* square = box.children[0].element.as<ovk::element::Spacer>();
  ASSERT_NE(square, nullptr);
  // The box already has the peak size, so the name and the rest of the card don't move while the
  // icon grows and shrinks.
  EXPECT_EQ(square->width, Length::px(594));  // 1.1 × 540
  EXPECT_EQ(box.children[0].placement.h_align, ovk::HAlign::Stretch);
  const auto* img = box.children[1].element.as<ovk::element::Image>();
  // The pixels are those cached for the peak size of 594, so the image never has to be drawn
  // larger than it was rendered.
  EXPECT_EQ(img->pixels, s.icon_cache.get(icon, 594));
  EXPECT_NEAR(img->size->width.value, 594.0f, 1e-2);  // at its peak: 1.1 × b
  EXPECT_EQ(box.children[1].placement.h_align, ovk::HAlign::Center);
  EXPECT_EQ(box.children[1].placement.v_align, ovk::VAlign::Center);

  // Completes the period at 1400 ms, where the factor is back at 1.0 and the icon at its base of
  // 540.
  h.fake.advance(700ms);
  const auto later = overlays::splash_view(s);
  EXPECT_NEAR(icon_box(later).children[1].element.as<ovk::element::Image>()->size->width.value, 540.0f, 1e-2);
}

TEST(SplashView, LandscapeShowsACardInTheMiddleAndTheNewestLaunch) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1920, 1080);
  s.launcher.apps = {testing::app("files.desktop", "Files"), testing::app("mail.desktop", "Mail")};
  h.turn(m::LaunchApp{"files.desktop"});
  // The second launch comes after the first, and this order decides which name the card shows.
  h.turn(m::LaunchApp{"mail.desktop"});

  const auto view = overlays::splash_view(s);
  const auto* screen = view.as<ovk::element::Stack>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->children.size(), 2u);
  // The spacer keeps the stack as wide as the screen, which gives the card something to be centred
  // in.
  EXPECT_EQ(screen->children[0].element.as<ovk::element::Spacer>()->width, Length::px(1920));
  EXPECT_NE(screen->children[1].element.as<ovk::element::Container>(), nullptr);
  EXPECT_EQ(screen->children[1].placement.h_align, ovk::HAlign::Center);
  EXPECT_EQ(tree::texts(view), std::vector<std::string>{"Mail"});
  // Without an icon file: the default application icon.
  EXPECT_EQ(icon_box(view).children[1].element.as<ovk::element::Image>()->pixels, s.launcher.default_icon);

  // When the newer launch's window shows up, the earlier one is shown again.
  s.splashes.remove_for_window("mail.desktop", std::nullopt, false);
  // The files launch has stayed in the list all along, so removing the newer one is enough to
  // bring its card back.
  EXPECT_EQ(tree::texts(overlays::splash_view(s)), std::vector<std::string>{"Files"});
}

}  // namespace
}  // namespace halvoris::splash
