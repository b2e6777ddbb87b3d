// The overlay list for each shell state: which overlays are declared, in which order, and how each
// surface is placed (kind, anchors, size, zone, keyboard, input region, dismiss message).
#include <gtest/gtest.h>

#include <functional>

#include "i18n.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using ovk::Rect;
using testing::ShellHarness;

// kFull sets all four edge flags and kBottom clears only the first. The launcher, the quick
// settings and the dock expect kBottom, the other overlays kFull, so a surface that moves from one
// group to the other fails on its anchors even when its size is unchanged.
constexpr ovk::Anchors kFull{true, true, true, true};
constexpr ovk::Anchors kBottom{false, true, true, true};

// One expected overlay. The case table fills it by position, so the order of the fields matters: a
// new field belongs at the end with a default, or the rows below shift their values.
struct Want {
  ovk::OverlayId id;
  ovk::OverlayKind kind = ovk::OverlayKind::Overlay;
  ovk::Anchors anchors = kFull;
  // Zero is what the table expects on an axis where the surface has no size of its own: the full
  // overlays have 0 × 0, the bottom ones a width of 0 and a height.
  ovk::Length width = ovk::Length::px(0);
  ovk::Length height = ovk::Length::px(0);
  std::int32_t zone = 0;
  bool keyboard_exclusive = false;
  // Three different expectations: no value means the overlay declares no input region, an empty
  // vector means it declares one that takes no input, and a rectangle limits input to that area.
  // The comparison tells the first two apart, so they can't be swapped.
  std::optional<std::vector<Rect>> input;
  // No value means that closing from outside sends no shell message, as for the drag layer, the
  // splash or the session confirmation.
  std::optional<Message> dismiss;
};

// One row of the table: the size and scale of the output, a function that brings the state about,
// and the overlays expected afterwards in their declared order.
struct ListCase {
  const char* name;
  // A width of 0 skips the resize, which gives the state before any size is known. The launcher is
  // then expected 692 px high with an input region 1 px wide.
  std::uint32_t w, h, scale;
  // Runs after the size and the scale are set. It may send messages through the harness, write
  // fields of the state directly, or do both.
  std::function<void(ShellHarness&, state::Halvoris&)> arrange;
  std::vector<Want> want;
};

// A launcher entry with a fixed command and no icon, enough for the tests here, which look only at
// the id and the name.
launcher::AppEntry app(std::string id, std::string name) {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = "prog";
  return e;
}

// Wraps a single rectangle as an input region, since the overlays hold a list of them.
std::vector<Rect> rect(float x, float y, float w, float h) { return {Rect{x, y, w, h}}; }

// Writes the end state of the opening animation directly. Sending ToggleLauncher instead leaves
// the launcher still animating, where the table expects an empty input region and no dismiss
// message.
void settled_launcher(ShellHarness&, state::Halvoris& s) {
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
}

// Logging out with these applications open leaves the confirmation up.
void confirm_with(ShellHarness& h, state::Halvoris& s, int open) {
  for (int i = 0; i < open; ++i) {
    const std::string id = "app" + std::to_string(i) + ".desktop";
    // Every running window gets a launcher entry with the same id. With open = 2 the entries are
    // app0.desktop and app1.desktop, running under the handles 1 and 2.
    s.launcher.apps.push_back(app(id, "App " + std::to_string(i)));
    s.running.assign(static_cast<std::uint32_t>(i + 1), id, "app" + std::to_string(i));
  }
  // Logging out comes last, because the windows have to be registered as running by the time the
  // action is handled.
  h.turn(m::PowerMenuAction{m::PowerAction::LogOut});
}

class OverlayList : public ::testing::TestWithParam<ListCase> {};

// Sets up the output, applies the case and compares the whole list index by index, so an extra,
// missing or reordered overlay fails as surely as a wrongly placed one.
TEST_P(OverlayList, DeclaresTheOverlaysOfTheState) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  if (c.w != 0) h.resize(c.w, c.h, static_cast<float>(c.scale));
  s.scale = c.scale;
  c.arrange(h, s);
  const auto list = s.overlays();
  // Has to stop the test on a mismatch, as the loop indexes the expected overlays with the
  // positions of the declared ones.
  ASSERT_EQ(list.size(), c.want.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& o = list[i];
    const auto& w = c.want[i];
    SCOPED_TRACE("overlay " + std::to_string(w.id));
    EXPECT_EQ(o.id, w.id);
    EXPECT_EQ(o.kind, w.kind);
    EXPECT_EQ(o.anchors, w.anchors);
    EXPECT_EQ(o.width, w.width);
    EXPECT_EQ(o.height, w.height);
    EXPECT_EQ(o.exclusive_zone, w.zone);
    EXPECT_EQ(o.keyboard_exclusive, w.keyboard_exclusive);
    EXPECT_EQ(o.input_region, w.input);
    // An overlay carries its dismiss message in wrapped form. Unwrapping gives a pointer to the
    // shell's own message, and null stands here for an overlay without one.
    const Message* dismiss = o.dismiss ? message::unwrap(*o.dismiss) : nullptr;
    EXPECT_EQ(dismiss != nullptr, w.dismiss.has_value());
    // Compared only when both sides have a message. The check above has already reported the case
    // where just one of them does.
    if (dismiss && w.dismiss) {
      EXPECT_EQ(*dismiss, *w.dismiss);
    }
    EXPECT_FALSE(o.anchor_widget) << "the shell declares no popups";
  }
}

// Shared by the case of the launcher alone and the one with everything open, so both expect the
// same placement. The height is the screen less the status strip, 2340 − 28 = 2312, and the input
// region covers that whole surface.
const Want kSettledLauncher{1, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(2312), -1,
                            true, rect(0, 0, 1080, 2312), m::ToggleLauncher{}};

// The status strip is 28 px per unit of scale. At scale 1 a surface below it is 2340 − 28 = 2312
// px high, at scale 2 it is 2340 − 56 = 2284. The calendar covers the full screen instead and
// leaves the strip out through its input region, which starts at y = 28 or 56.
INSTANTIATE_TEST_SUITE_P(
    States, OverlayList,
    ::testing::Values(
        ListCase{"NothingShown", 1080, 2340, 1, [](auto&, auto&) {}, {}},
        ListCase{"LauncherSettledOpen", 1080, 2340, 1, settled_launcher, {kSettledLauncher}},
        ListCase{"LauncherBeforeTheFirstSize", 0, 0, 1, settled_launcher,
                 {{1, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(692), -1, true,
                   rect(0, 0, 1, 692), m::ToggleLauncher{}}}},
        ListCase{"LauncherAnimatingTakesNoInput", 1080, 2340, 2,
                 [](auto& h, auto&) { h.turn(m::ToggleLauncher{}); },
                 {{1, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(2284), -1, true,
                   std::vector<Rect>{}, std::nullopt}}},
        ListCase{"QuickSettingsPulled", 1080, 2340, 1, [](auto& h, auto&) { h.turn(m::Wiping{0.4f}); },
                 {{2, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(2312), 0, false,
                   rect(0, 0, 1080, 2312), m::CloseQuickSettings{}}}},
        ListCase{"QuickSettingsBelowAHugeDockZone", 1080, 2340, 1,
                 [](auto& h, auto& s) {
                   h.turn(m::Wiping{0.4f});
                   // The zone is larger than the 2312 px left below the strip. The height and the
                   // input region must stop at 0 and not turn negative, while the overlay itself
                   // stays declared.
                   s.quick_settings.dock_zone = 5000;
                 },
                 {{2, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   rect(0, 0, 1080, 0), m::CloseQuickSettings{}}}},
        ListCase{"CalendarLeavesTheStatusStrip", 1080, 2340, 2, [](auto& h, auto&) { h.turn(m::ToggleCalendar{}); },
                 {{4, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   rect(0, 56, 1080, 2284), m::ToggleCalendar{}}}},
        ListCase{"PowerMenu", 1080, 2340, 1, [](auto& h, auto&) { h.turn(m::ShowPowerMenu{}); },
                 {{5, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   std::nullopt, m::PowerMenuAction{m::PowerAction::Cancel}}}},
        ListCase{"OnScreenDisplayPassesPresses", 1080, 2340, 1,
                 [](auto&, auto& s) { s.osd.show_text("Volume", s.now()); },
                 {{8, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   std::vector<Rect>{}, std::nullopt}}},
        ListCase{"DragThenEditMenuThenAppInfo", 1080, 2340, 1,
                 [](auto&, auto& s) {
                   // The three are declared as 12, 9, 10, so the order doesn't follow the ids. The
                   // drag layer lets all input through, whereas the edit menu and the app info
                   // declare no region and can be dismissed.
                   s.drag = drag::DragState{"a.desktop", m::ItemSource{m::ItemSource::Launcher{}}};
                   s.edit_target = drag::EditTarget{"a.desktop", "A", m::ItemSource{m::ItemSource::Launcher{}}};
                   s.app_info = "a.desktop";
                 },
                 {{12, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   std::vector<Rect>{}, std::nullopt},
                  {9, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   std::nullopt, m::CancelEdit{}},
                  {10, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   std::nullopt, m::CloseAppInfo{}}}},
        ListCase{"SplashPortraitTakesEverything", 1080, 2340, 1,
                 [](auto&, auto& s) { s.splashes.start(app("a.desktop", "A"), 15, s.now()); },
                 {{13, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   std::nullopt, std::nullopt}}},
        ListCase{"SplashLandscapeOnlyTheCard", 1920, 1080, 1,
                 [](auto&, auto& s) {
                   // Mobile mode has no dock even in landscape, so the splash is the one overlay
                   // in the list whatever the dock's settings are.
                   s.config.display.mode = config::DisplayMode::Mobile;
                   s.splashes.start(app("a.desktop", "A"), 15, s.now());
                 },
                 {{13, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   rect(672, 378, 576, 324), std::nullopt}}},
        ListCase{"SplashSquareIsDrawnAsTheCard", 1000, 1000, 1,
                 [](auto&, auto& s) {
                   // With equal sides the screen doesn't count as portrait. The card is 0.3 × 1000
                   // = 300 px on each side and starts at (1000 − 300) / 2 = 350.
                   s.config.display.mode = config::DisplayMode::Mobile;
                   s.splashes.start(app("a.desktop", "A"), 15, s.now());
                 },
                 {{13, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   rect(350, 350, 300, 300), std::nullopt}}},
        ListCase{"EndSessionConfirm", 1080, 2340, 1, [](auto& h, auto& s) { confirm_with(h, s, 2); },
                 {{3, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, true,
                   std::nullopt, std::nullopt}}},
        ListCase{"EndSessionClosingCardSizedForSix", 1080, 2340, 1,
                 [](auto& h, auto& s) {
                   // Nine windows give a card of 446, one window a card of 206. The difference of
                   // 240 is five more rows of 48, so the height stops growing at six rows. Nine
                   // rows would have needed 206 + 8 × 48 = 590.
                   confirm_with(h, s, 9);
                   // Moves from the confirmation (id 3, an exclusive overlay) to the closing card
                   // (id 6, an ordinary window without exclusive keyboard). Only one of them is in
                   // the list at a time.
                   h.turn(m::EndSessionCloseFirst{});
                 },
                 {{6, ovk::OverlayKind::Window, kFull, ovk::Length::scaled(460), ovk::Length::scaled(446), 0, false,
                   std::nullopt, m::EndSessionCancel{}}}},
        ListCase{"EndSessionClosingCardForOne", 1080, 2340, 1,
                 [](auto& h, auto& s) {
                   // The smallest card, with a single row. Together with the case of nine windows
                   // it pins both ends of the height.
                   confirm_with(h, s, 1);
                   h.turn(m::EndSessionCloseFirst{});
                 },
                 {{6, ovk::OverlayKind::Window, kFull, ovk::Length::scaled(460), ovk::Length::scaled(206), 0, false,
                   std::nullopt, m::EndSessionCancel{}}}},
        ListCase{"EverythingAtOnceInTheFixedOrder", 1080, 2340, 1,
                 [](auto& h, auto& s) {
                   settled_launcher(h, s);
                   // Half open is enough for the full 2312 px, the same height as after a wipe of
                   // 0.4, so the size of the surface doesn't follow the progress.
                   s.quick_settings.progress = 0.5f;
                   s.calendar_open = true;
                   s.power_menu_open = true;
                   s.osd.show_text("x", s.now());
                   // Started last here but also declared last because of its fixed place: the
                   // expected order 1, 2, 4, 5, 8, 13 is that of the list, not that of these
                   // statements.
                   s.splashes.start(app("a.desktop", "A"), 15, s.now());
                 },
                 {kSettledLauncher,
                  {2, ovk::OverlayKind::Overlay, kBottom, ovk::Length::px(0), ovk::Length::px(2312), 0, false,
                   rect(0, 0, 1080, 2312), m::CloseQuickSettings{}},
                  {4, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   rect(0, 28, 1080, 2312), m::ToggleCalendar{}},
                  {5, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   std::nullopt, m::PowerMenuAction{m::PowerAction::Cancel}},
                  {8, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), 0, false,
                   std::vector<Rect>{}, std::nullopt},
                  {13, ovk::OverlayKind::Overlay, kFull, ovk::Length::px(0), ovk::Length::px(0), -1, false,
                   std::nullopt, std::nullopt}}}),
    [](const auto& i) { return std::string(i.param.name); });

// The desktop dock: declared only in the desktop layout while visible; the exclusive zone only when it
// always shows; the input region only over the bar.
struct DockCase {
  const char* name;
  config::DisplayMode mode;
  std::uint32_t w, h;
  bool always_visible;
  // Has no effect when the dock is always visible: those rows leave it at 0 and still expect the
  // bar fully shown.
  float progress;
  std::vector<std::string> running;  // besides the pinned "a.desktop"
  // When false, the list must be empty and the expected zone, width and height are not looked at,
  // so those rows just hold zeros or the defaults.
  bool declared;
  std::int32_t zone;
  // The width of the bar, not of the surface. The test derives the left edge from it: 141.5 px on
  // a 1920 px output starts at (1920 − 141.5) / 2 = 889.25.
  float input_width;
  float height = 87;                       // the bar on 1920 × 1080
  bool revealing = false;                  // the reveal animation runs towards shown
  // Matters in the Auto cases: "0" brings the dock to a portrait output and "1" takes it from a
  // landscape one. Without a value the variable isn't set by the test.
  std::optional<const char*> mobile_hint;  // QUARN_MOBILE
};

class DesktopDock : public ::testing::TestWithParam<DockCase> {};

TEST_P(DesktopDock, IsDeclaredAndPlacedByTheLayoutAndTheReveal) {
  const auto& c = GetParam();
  ShellHarness h;
  h.config.display.mode = c.mode;
  h.config.dock.always_visible = c.always_visible;
  // The second pinned app has no launcher entry below, so it must get no cell. The expected 141.5
  // px has room only for the launcher button and "a".
  h.config.dock.items = {config::DockItem::app("a.desktop"), config::DockItem::app("gone.desktop")};
  if (c.mobile_hint) h.fake.env.vars["QUARN_MOBILE"] = *c.mobile_hint;
  auto& s = h.start();
  s.launcher.apps = {app("a.desktop", "A"), app("b.desktop", "B")};
  h.resize(c.w, c.h);
  s.dock.progress = c.progress;
  // Separates a dock that is hidden from one about to slide in. Both have a progress of 0, but
  // only the one with an animation towards 1 is declared.
  if (c.revealing) s.dock.anim = animation::Anim{1.0f, std::nullopt};
  std::uint32_t handle = 1;
  // The id serves as the name of the window as well. "a.desktop" matches the pinned entry and adds
  // no cell, "b.desktop" widens the bar by 105.5 px to 247.
  for (const auto& id : c.running) s.running.assign(handle++, id, id);
  const auto list = s.overlays();
  // Without the dock nothing else may be declared either, so the whole list is checked and not
  // just the absence of id 11.
  if (!c.declared) {
    EXPECT_TRUE(list.empty());
    return;
  }
  ASSERT_EQ(list.size(), 1u);
  const auto& o = list[0];
  EXPECT_EQ(o.id, 11u);
  EXPECT_EQ(o.kind, ovk::OverlayKind::Top);
  EXPECT_EQ(o.anchors, kBottom);
  EXPECT_EQ(o.height, ovk::Length::px(c.height));
  EXPECT_EQ(o.exclusive_zone, c.zone);
  ASSERT_TRUE(o.input_region);
  // Guards the front() below, which needs at least one rectangle.
  ASSERT_EQ(o.input_region->size(), 1u);
  const Rect r = o.input_region->front();
  EXPECT_FLOAT_EQ(r.width, c.input_width);
  EXPECT_FLOAT_EQ(r.x, (static_cast<float>(c.w) - c.input_width) / 2.0f);
  // The region has the full height of the bar at any progress, also at 0.5 where half of the bar
  // is still below the edge.
  EXPECT_FLOAT_EQ(r.height, c.height);
  // The bar the view draws sits that far down: just below the bottom edge while it is hidden.
  const auto* stack = o.view.as<ovk::element::Stack>();
  ASSERT_NE(stack, nullptr);
  const float shown = c.always_visible ? 1.0f : c.progress;
  // At a progress of 0.5 the 87 px bar sits 43.5 px down, at 0 the full 87 px, and an always
  // visible one at 0.
  EXPECT_FLOAT_EQ(stack->children.at(0).placement.offset.dy, (1.0f - shown) * c.height);
}

// 1920 × 1080: icons of 51 px, the bar ceil(1.7 × 51) = 87 px high. Cells of 51 px with 14 px between:
// the launcher button and "a" give 2 × 51 + 14 + 25.5; a running app not pinned adds a cell, its gap and
// the separator with its gap (51 + 14 + 26.5 + 14). 1080 × 1920: icons of 84 px, 31.5 px between (14 ×
// 1080 / 480), a bar of 143 px; the two cells 2 × 84 + 31.5 + 42.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopDock,
    ::testing::Values(
        DockCase{"AlwaysVisibleReservesItsHeight", config::DisplayMode::Desktop, 1920, 1080, true, 0.0f, {}, true,
                 87, 141.5f},
        DockCase{"RevealingReservesNothing", config::DisplayMode::Desktop, 1920, 1080, false, 0.5f, {}, true, 0,
                 141.5f},
        DockCase{"HiddenIsNotDeclared", config::DisplayMode::Desktop, 1920, 1080, false, 0.0f, {}, false, 0, 0},
        DockCase{"PinnedRunningAppShownOnce", config::DisplayMode::Desktop, 1920, 1080, true, 0.0f, {"a.desktop"},
                 true, 87, 141.5f},
        DockCase{"RunningAppAddsACellAndTheSeparator", config::DisplayMode::Desktop, 1920, 1080, true, 0.0f,
                 {"b.desktop"}, true, 87, 141.5f + 51 + 14 + 26.5f + 14},
        DockCase{"PortraitAutoHasNoDock", config::DisplayMode::Auto, 1080, 1920, true, 0.0f, {}, false, 0, 0},
        // Sliding in from hidden: declared at progress 0 already, the bar wholly below the edge.
        DockCase{"RevealStartingAtProgressZero", config::DisplayMode::Desktop, 1920, 1080, false, 0.0f, {}, true,
                 0, 141.5f, 87, true},
        // The compositor says "not mobile": the desktop layout, and so the dock, in portrait too.
        DockCase{"PortraitAutoNotMobile", config::DisplayMode::Auto, 1080, 1920, true, 0.0f, {}, true, 143, 241.5f,
                 143, false, "0"},
        DockCase{"LandscapeAutoMobileHasNoDock", config::DisplayMode::Auto, 1920, 1080, true, 0.0f, {}, false, 0, 0,
                 87, false, "1"},
        DockCase{"MobileModeHasNoDock", config::DisplayMode::Mobile, 1920, 1080, true, 0.0f, {}, false, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// The expected title goes through the same translation lookup as the shell, so the check doesn't
// depend on the language. The confirmation, id 3, stands for the overlays that carry the app id.
TEST(OverlayTitle, ClosingCardIsNamedTheRestByTheAppId) {
  ShellHarness h;
  auto& s = h.start();
  EXPECT_EQ(s.overlay_title(6), i18n::tr("endsession_closing"));
  EXPECT_EQ(s.overlay_title(3), "halvoris");
}

}  // namespace
}  // namespace halvoris
