// The quick-settings panel's view trees: the layout choice, the visible height, the status lines, the
// toggle grid, the sliders, the media card, and that rebuilding reuses every tinted raster.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "i18n.hpp"
#include "ovk/render/length.hpp"
#include "quicksettings/tree.hpp"
#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {
namespace {

namespace e = ovk::element;
namespace m = message;
using testing::all_of;
using testing::press_of;

// Expected colours are read from this same palette that is passed to the views, so the colour
// checks hold whatever its default values are.
const ovk::theme::CorePalette kPalette{};

// Shared fixture: a test sets fields of `panel` and `status`, calls `build`, and inspects the
// returned tree. GoogleTest makes a fresh fixture object per test, so nothing set there carries
// over to the next one.
class PanelView : public ::testing::Test {
 protected:
  // The UI scale is set through a free function, not on the panel, so it is put back to 1 before
  // each test to keep the pixel values below valid. Progress 1 means fully open; tests of the
  // opening animation lower it themselves.
  void SetUp() override {
    ovk::render::set_ui_scale(1.0f);
    panel.icons = icons::render_icons(64);
    panel.display_name = "Ada";
    panel.progress = 1.0f;
  }
  // Reads `panel` and `status` as they are at the call, so a test that changes them must build
  // again to see the effect. A null `snap` means there is no media player. The helpers hand out
  // pointers into the tree, so callers keep the result in a named variable while using them.
  ovk::Element build(std::uint32_t w, std::uint32_t h, const mpris::MprisSnapshot* snap = nullptr) {
    return panel_view(panel, status, snap, w, h, 1, kPalette);
  }
  // Returns copies in tree order, so the strings outlive the tree. Tests that look for a label and
  // then read the next entry depend on that order.
  std::vector<std::string> texts(const ovk::Element& root) {
    std::vector<std::string> out;
    for (auto* t : all_of<e::Text>(root)) out.push_back(t->text);
    return out;
  }
  bool has_text(const ovk::Element& root, std::string_view s) {
    auto all = texts(root);
    return std::find(all.begin(), all.end(), s) != all.end();
  }
  // The outer row of the result column: its spacers and the clip between them.
  const e::Row& outer(const ovk::Element& root) {
    // The root must be a column whose first child is the row. The returned reference points into
    // `root`, which therefore has to outlive it.
    auto* col = root.as<e::Column>();
    EXPECT_NE(col, nullptr);
    return *col->children.at(0).as<e::Row>();
  }
  QuickSettingsPanel panel;
  system::SystemStatus status;
};

struct LayoutCase {
  const char* name;
  std::uint32_t w, h;
  bool landscape;
};

class PanelLayout : public PanelView, public ::testing::WithParamInterface<LayoutCase> {};

// Equal sides count as portrait: 800 by 800 gives the sheet, and one more pixel of width, 801 by
// 800, switches to landscape. In landscape the first child of the outer row is an `Expanded` that
// takes up the free space left of the panel; in portrait that place holds a spacer of fixed width.
TEST_P(PanelLayout, LandscapeOnlyWhenWiderThanHigh) {
  auto v = build(GetParam().w, GetParam().h);
  const auto& row = outer(v);
  ASSERT_EQ(row.children.size(), 3u);
  EXPECT_EQ(row.children[0].as<e::Expanded>() != nullptr, GetParam().landscape);
  // Only the portrait sheet has the user's name and the mobile-data tile; only landscape has the
  // Bluetooth status tile and slider labels.
  EXPECT_EQ(has_text(v, "Ada"), !GetParam().landscape);
  EXPECT_EQ(has_text(v, "Mobile data"), !GetParam().landscape);
  EXPECT_EQ(has_text(v, "Bluetooth"), GetParam().landscape);
  EXPECT_EQ(has_text(v, "Display"), GetParam().landscape);
  EXPECT_EQ(has_text(v, "Sound"), GetParam().landscape);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PanelLayout,
                         ::testing::Values(LayoutCase{"Square", 800, 800, false},
                                           LayoutCase{"OneWider", 801, 800, true},
                                           LayoutCase{"Phone", 1080, 2340, false},
                                           LayoutCase{"Laptop", 1920, 1080, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The two side fields change meaning with the orientation, because the landscape row has no fixed
// left spacer to measure and its clip has a fixed width instead.
struct HeightCase {
  const char* name;
  std::uint32_t w, h;
  float progress;
  float visible;     // the clip's height
  float side_left;   // portrait: left spacer width; landscape: the clip's width
  float side_right;  // portrait: right spacer width; landscape: right margin
};

class PanelHeight : public PanelView, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(PanelHeight, GrowsWithProgressAndNeverVanishes) {
  const auto& c = GetParam();
  panel.progress = c.progress;
  auto v = build(c.w, c.h);
  const auto& row = outer(v);
  auto* clip = row.children[1].as<e::Clip>();
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(*clip->height, c.visible);
  EXPECT_TRUE(clip->viewport);
  // The same comparison that picks the layout decides how to read the side fields. A size of 0 by
  // 0 is not wider than high, so it is checked as portrait.
  if (c.w > c.h) {
    EXPECT_FLOAT_EQ(*clip->width, c.side_left);
    EXPECT_EQ(*row.children[2].as<e::Spacer>()->width, ovk::Length::px(c.side_right));
  } else {
    EXPECT_EQ(*row.children[0].as<e::Spacer>()->width, ovk::Length::px(c.side_left));
    EXPECT_EQ(*row.children[2].as<e::Spacer>()->width, ovk::Length::px(c.side_right));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PanelHeight,
    ::testing::Values(
        // a = 2340 - 28 = 2312; P = min(1300, 1080).
        HeightCase{"PortraitOpen", 1080, 2340, 1.0f, 2312, 0, 0},
        HeightCase{"PortraitClosedIsOnePixel", 1080, 2340, 0.0f, 1, 0, 0},
        HeightCase{"PortraitHalf", 1080, 2340, 0.5f, 1156, 0, 0},
        // a = 1072, P = 603: 397 px left over, the odd one on the right.
        HeightCase{"PortraitNarrowSheetOddPixelRight", 1000, 1100, 1.0f, 1072, 198, 199},
        HeightCase{"PortraitNoSizeYetUses720", 0, 0, 1.0f, 692, 0, 0},
        // a = 1052, s = 1, F = 644; width 396, margin round(23.04) = 23.
        HeightCase{"LandscapeOpen", 1920, 1080, 1.0f, 644, 396, 23},
        HeightCase{"LandscapeClosedIsOnePixel", 1920, 1080, 0.0f, 1, 396, 23},
        // a = 272 below 322: s stays 0.5 and F = a.
        HeightCase{"LandscapeShortKeepsHalfScale", 1000, 300, 1.0f, 272, 198, 12},
        HeightCase{"LandscapeMarginAtLeastOne", 40, 39, 1.0f, 11, 198, 1}),
    [](const auto& i) { return std::string(i.param.name); });

// While opening, the stack has three layers: the background image, the panel surface and a clip
// around the content. The surface and the content take the progress as their opacity, and the
// inner clip is 1156 - 8 = 1148 high at half progress.
TEST_F(PanelView, PortraitClipsTheContentEightPixelsShortWhileOpening) {
  panel.progress = 0.5f;
  auto v = build(1080, 2340);
  auto* stack = outer(v).children[1].as<e::Clip>()->child->as<e::Stack>();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children.size(), 3u);
  auto* inner = stack->children[2].element.as<e::Clip>();
  ASSERT_NE(inner, nullptr);
  EXPECT_FLOAT_EQ(*inner->height, 1156 - 8);
  EXPECT_FLOAT_EQ(inner->child->as<e::Container>()->opacity, 0.5f);
  // The background stays at full opacity under the fading panel surface.
  EXPECT_FLOAT_EQ(stack->children[0].element.as<e::Image>()->opacity, 1.0f);
  EXPECT_FLOAT_EQ(stack->children[1].element.as<e::Container>()->opacity, 0.5f);

  // Once fully open the third layer is gone and the panel surface is the last child, so code that
  // indexes the stack must allow for both shapes.
  panel.progress = 1.0f;
  auto open = build(1080, 2340);
  auto* open_stack = outer(open).children[1].as<e::Clip>()->child->as<e::Stack>();
  ASSERT_EQ(open_stack->children.size(), 2u);
  EXPECT_EQ(*open_stack->children[1].element.as<e::Container>()->surface, "surface-panel");
}

// `title` and `line` are the two texts expected on the tile for the given status.
struct WifiCase {
  const char* name;
  bool enabled, connected;
  std::optional<std::string> connection;
  const char* title;
  const char* line;
};

class WifiLine : public PanelView, public ::testing::WithParamInterface<WifiCase> {};

// A connection name replaces the "WiFi" title only while connected. With a name but no connection,
// the title stays "WiFi" and the line says "On"; connected without a name gives "WiFi" and
// "Connected". Both layouts have to agree.
TEST_P(WifiLine, NamesTheConnectionOnlyWhenConnected) {
  status.wifi_enabled = GetParam().enabled;
  status.wifi_connected = GetParam().connected;
  status.active_connection = GetParam().connection;
  for (auto [w, h] : {std::pair{1080u, 2340u}, std::pair{1920u, 1080u}}) {
    auto v = build(w, h);
    // The first pressable of both layouts is the Wi-Fi tile.
    const e::Pressable* tile = nullptr;
    // The tile is recognised by the message it sends, so its position among the pressables does
    // not matter to the search.
    for (auto* p : all_of<e::Pressable>(v))
      if (auto* msg = press_of(*p); msg && std::holds_alternative<m::OpenWifiSettings>(*msg)) tile = p;
    ASSERT_NE(tile, nullptr);
    // `all_of` takes an element as its root, so the tile is wrapped in one. The pointers in
    // `lines` point into this copy, which is why it is a named variable and not a temporary.
    const ovk::Element copy(*tile);
    auto lines = all_of<e::Text>(copy);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text, GetParam().title);
    EXPECT_EQ(lines[0]->color, kPalette.text_primary);
    EXPECT_EQ(lines[1]->text, GetParam().line);
    EXPECT_EQ(lines[1]->color, kPalette.text_secondary);
  }
}

INSTANTIATE_TEST_SUITE_P(States, WifiLine,
                         ::testing::Values(WifiCase{"Off", false, false, std::nullopt, "WiFi", "Off"},
                                           WifiCase{"OnNotConnectedIgnoresName", true, false, "Home", "WiFi", "On"},
                                           WifiCase{"ConnectedWithName", true, true, "Home", "Home", "Connected"},
                                           WifiCase{"ConnectedWithoutName", true, true, std::nullopt, "WiFi",
                                                    "Connected"}),
                         [](const auto& i) { return std::string(i.param.name); });

struct BluetoothCase {
  const char* name;
  bool powered, connected;
  const char* line;
};

class BluetoothLine : public PanelView, public ::testing::WithParamInterface<BluetoothCase> {};

// Connected is tested before powered: even a status of unpowered but connected reads "Connected".
// Landscape is used because the portrait sheet has no such tile, and the status is the text right
// after the tile's name.
TEST_P(BluetoothLine, ConnectedWinsOverPower) {
  status.bluetooth_powered = GetParam().powered;
  status.bluetooth_connected = GetParam().connected;
  auto v = build(1920, 1080);
  auto t = texts(v);
  auto it = std::find(t.begin(), t.end(), "Bluetooth");
  ASSERT_NE(it, t.end());
  EXPECT_EQ(*(it + 1), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(States, BluetoothLine,
                         ::testing::Values(BluetoothCase{"Off", false, false, "Off"},
                                           BluetoothCase{"Powered", true, false, "On"},
                                           BluetoothCase{"Connected", true, true, "Connected"},
                                           BluetoothCase{"ConnectedButReportedUnpowered", false, true, "Connected"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PanelView, MobileDataLineFollowsItsToggle) {
  // Returns a copy of the text after the label, so it can be given a temporary tree. A missing
  // label, or a label with nothing after it, gives an empty string, which fails the comparison
  // instead of reading past the end.
  auto line_after = [&](const ovk::Element& v) {
    auto t = texts(v);
    auto it = std::find(t.begin(), t.end(), "Mobile data");
    return it == t.end() || it + 1 == t.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(line_after(build(1080, 2340)), "Off");
  panel.set_toggle(m::QuickToggle::MobileData, true);
  EXPECT_EQ(line_after(build(1080, 2340)), "On");
}

// ---- the toggle grid ----

TEST_F(PanelView, ToggleGridHasEightTilesInOrderWithTheirMessagesAndStates) {
  panel.set_toggle(m::QuickToggle::DoNotDisturb, true);
  panel.set_toggle(m::QuickToggle::Flashlight, true);
  panel.set_toggle(m::QuickToggle::NightLight, true);  // no tile: shows nowhere
  // Bluetooth's state comes in as its own argument, not from the toggle array. The three lengths
  // differ from one another, so the checks below can tell icon size 32, padding 24 and spacing 12
  // apart if they get swapped.
  auto grid = toggle_grid(panel.icons, panel.toggles, /*bluetooth_powered=*/true, kPalette, ovk::Length::px(32),
                          ovk::Length::px(24), ovk::Length::px(12));
  auto* g = grid.as<e::WrapGrid>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->columns, 4u);
  EXPECT_EQ(g->column_spacing, ovk::Length::px(12));
  EXPECT_EQ(g->row_spacing, ovk::Length::px(12));
  ASSERT_EQ(g->children.size(), 8u);
  // A toggle's message carries its enum value as one byte, so the expected messages follow the
  // enum and not the tile's place in the grid.
  auto setting = [](m::QuickToggle t) { return Message{m::ToggleSetting{static_cast<std::uint8_t>(t)}}; };
  // Expected tiles in grid order. The first two send messages of their own; the other six send
  // `ToggleSetting`. Moving a tile means moving its entry here, and the settings tile's index in
  // the next test.
  struct Want {
    Message press;
    bool on;
  } want[] = {
      {m::ToggleBluetoothPower{}, true},   {m::OpenSettings{}, false},
      {setting(m::QuickToggle::AirplaneMode), false}, {setting(m::QuickToggle::DoNotDisturb), true},
      {setting(m::QuickToggle::DarkMode), false},     {setting(m::QuickToggle::RotationLock), false},
      {setting(m::QuickToggle::Vpn), false},          {setting(m::QuickToggle::Flashlight), true},
  };
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    auto* row = g->children[i].as<e::Row>();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->children.size(), 3u);
    // Each grid cell is a row of three with the pressable in the middle, so the press area is the
    // circle and not the whole cell.
    auto* p = row->children[1].as<e::Pressable>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(press_of(*p), nullptr);
    EXPECT_EQ(*press_of(*p), want[i].press);
    auto* circle = p->child->as<e::Container>();
    EXPECT_EQ(*circle->surface, want[i].on ? "surface-toggle-active" : "surface-card-flat");
    // The radius is far larger than the tile, 24 + 32 + 24 = 80 across, so the corners round off
    // into a full circle.
    EXPECT_EQ(circle->radii, ovk::CornerRadii::all(9999));
    EXPECT_EQ(circle->padding_left, ovk::Length::px(24));
    auto* icon = circle->child->as<e::Column>()->children.at(0).as<e::Image>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size->width, ovk::Length::px(32));
  }
}

// With the whole toggle array and Bluetooth on, no input is left that could light the settings
// tile by mistake. It is child 1 of the grid.
TEST_F(PanelView, SettingsTileIsNeverActive) {
  panel.toggles.fill(true);
  auto grid = toggle_grid(panel.icons, panel.toggles, true, kPalette, ovk::Length::px(32), ovk::Length::px(24),
                          ovk::Length::px(12));
  auto* circle = grid.as<e::WrapGrid>()->children[1].as<e::Row>()->children[1].as<e::Pressable>()->child->as<e::Container>();
  EXPECT_EQ(*circle->surface, "surface-card-flat");
}

// With no raster the image is left out of the tree, but the pressable and its padding stay, so the
// setting can still be switched.
TEST_F(PanelView, TileWithoutRasterIsStillAPressableCircle) {
  QsIcons empty;  // nothing rasterised
  auto tile = toggle_tile(empty, QsIcon::Vpn, "VPN", m::ToggleSetting{6}, false, kPalette, ovk::Length::px(32),
                          ovk::Length::px(24));
  auto* p = tile.as<e::Row>()->children[1].as<e::Pressable>();
  ASSERT_NE(p, nullptr);
  auto* circle = p->child->as<e::Container>();
  EXPECT_EQ(circle->padding_top, ovk::Length::px(24));
  EXPECT_TRUE(all_of<e::Image>(ovk::Element(*circle)).empty());
}

// ---- sliders ----

TEST_F(PanelView, SliderCallbacksPassTheRawValue) {
  // 0.333 is there to catch rounding: a callback that went through whole percents would send 0.33
  // instead.
  for (float v : {0.0f, 0.333f, 1.0f}) {
    auto b = brightness_changed()(v);
    auto s = volume_changed()(v);
    ASSERT_TRUE(b && s);
    EXPECT_EQ(*message::unwrap(*b), Message{m::SetBrightness{v}});
    EXPECT_EQ(*message::unwrap(*s), Message{m::SetVolume{v}});
  }
}

// Percents become fractions capped at 1: a volume of 150 gives 1.0 and 25 gives 0.25. Brightness
// is the first slider in both layouts and volume the second.
TEST_F(PanelView, SlidersShowThePercentClampedToFull) {
  status.brightness = 100;
  status.volume = 150;
  auto portrait = build(1080, 2340);
  auto vs = all_of<e::VerticalSlider>(portrait);
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_FLOAT_EQ(vs[0]->value, 1.0f);
  EXPECT_FLOAT_EQ(vs[1]->value, 1.0f);
  EXPECT_EQ(std::string(vs[0]->track_slot), "surface-slider-track-flat");
  EXPECT_EQ(std::string(vs[0]->fill_slot), "surface-slider-fill-flat");
  // The callbacks are fetched anew here, so this also requires two separately obtained callbacks
  // to compare equal.
  EXPECT_TRUE(vs[0]->on_change == brightness_changed());
  EXPECT_TRUE(vs[1]->on_change == volume_changed());

  status.volume = 25;
  auto landscape = build(1920, 1080);
  auto hs = all_of<e::Slider>(landscape);
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_FLOAT_EQ(hs[0]->value, 1.0f);
  EXPECT_FLOAT_EQ(hs[1]->value, 0.25f);
  EXPECT_EQ(std::string(hs[1]->fill_slot), "surface-slider-fill-flat");
  for (const auto* h : hs) EXPECT_TRUE(h->ring_thumb) << "the panel's knob, not the toolkit's hollow one";
}

struct RowPadCase {
  const char* name;
  float s;
  float pad;
};

class SliderRowPadding : public PanelView, public ::testing::WithParamInterface<RowPadCase> {};

// The card's height and part of its content shrink with the scale while 36 units stay fixed, so
// the vertical padding is (80s - 24s - 36) / 2 and not less than 0. At half scale that would be
// (40 - 12 - 36) / 2 = -4, hence 0. The side padding simply scales: 16.5 becomes 8.25.
TEST_P(SliderRowPadding, CentresTheRowInAnEightyUnitCard) {
  auto row = slider_row(panel.icons, "Sound", volume_changed(), QsIcon::VolumeStart, 0.5f, GetParam().s,
                        QsIcon::Volume, kPalette);
  auto* card = row.as<e::Container>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->padding_top, ovk::Length::px(GetParam().pad));
  EXPECT_EQ(card->padding_bottom, ovk::Length::px(GetParam().pad));
  EXPECT_EQ(card->padding_left, ovk::Length::px(16.5f * GetParam().s));
}

INSTANTIATE_TEST_SUITE_P(Scales, SliderRowPadding,
                         ::testing::Values(RowPadCase{"Full", 1.0f, 10.0f},    // (80 - 24 - 36) / 2
                                           RowPadCase{"Half", 0.5f, 0.0f},     // 40 < 12 + 36
                                           RowPadCase{"Exact", 0.75f, 3.0f}),  // (60 - 18 - 36) / 2
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the media card ----

const MediaSizes kPortraitCard{0.27395838f * 1080, 1080, 0.44583333f * 1080};

// One entry per transport button in both vectors, in row order: back, play or pause, next.
struct Buttons {
  std::vector<const e::Image*> icons;
  std::vector<const Message*> presses;  // null for a disabled button
};

// Finds the buttons as the last child of the card's column, since the number of children before
// them varies with the art slot. Null entries are pushed for missing presses or icons so that both
// vectors keep the same indices. The pointers point into `card`, which must outlive the result.
Buttons transport(const ovk::Element& card) {
  Buttons b;
  auto* col = card.as<e::Container>()->child->as<e::Column>();
  auto* row = col->children.back().as<e::Row>();
  for (const auto& ch : row->children) {
    auto* p = ch.as<e::Pressable>();
    b.presses.push_back(p ? press_of(*p) : nullptr);
    auto imgs = all_of<e::Image>(ch);
    b.icons.push_back(imgs.empty() ? nullptr : imgs[0]);
  }
  return b;
}

TEST_F(PanelView, MediaCardWithoutPlayerIsGreyedAndInert) {
  auto card = media_player_view(panel.icons, nullptr, kPalette, kPortraitCard);
  auto texts_ = all_of<e::Text>(card);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0]->text, "No playback history");
  EXPECT_EQ(texts_[0]->color, kPalette.text_secondary);
  auto b = transport(card);
  ASSERT_EQ(b.presses.size(), 3u);
  for (auto* p : b.presses) EXPECT_EQ(p, nullptr);
  // Icons are compared by pixel buffer. The icon cache returns the same buffer for the same mask
  // and colour, so equality proves both the symbol and its tint.
  auto play = icons::icon(panel.icons, panel.icons.raster(QsIcon::Play), kPalette.text_secondary);
  EXPECT_EQ(b.icons[1]->pixels, play);
  // Title, the filler and the buttons: no art slot.
  EXPECT_EQ(card.as<e::Container>()->child->as<e::Column>()->children.size(), 3u);
}

// An empty title counts as nothing to show, so the text and the icon fall back to the idle look
// even though `playing` is set. The buttons still follow the snapshot: next is enabled by its
// flag, back is not, and play or pause works without either.
TEST_F(PanelView, MediaCardWithEmptyTitleFollowsTheSnapshotButShowsPlay) {
  mpris::MprisSnapshot snap;
  snap.bus_name = "org.mpris.MediaPlayer2.x";
  snap.playing = true;
  snap.can_go_next = true;
  auto card = media_player_view(panel.icons, &snap, kPalette, kPortraitCard);
  EXPECT_EQ(all_of<e::Text>(card)[0]->text, "No playback history");
  auto* col = card.as<e::Container>()->child->as<e::Column>();
  // With a snapshot but no art, a square spacer holds the art's place, so the card has one child
  // more than without a player.
  auto* placeholder = col->children.at(2).as<e::Spacer>();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(*placeholder->width, ovk::Length::px(kPortraitCard.art_height));
  EXPECT_EQ(*placeholder->height, ovk::Length::px(kPortraitCard.art_height));
  auto b = transport(card);
  EXPECT_EQ(b.presses[0], nullptr);  // cannot go back
  ASSERT_NE(b.presses[1], nullptr);
  EXPECT_EQ(*b.presses[1], Message{m::MprisPlayPause{}});
  ASSERT_NE(b.presses[2], nullptr);
  EXPECT_EQ(*b.presses[2], Message{m::MprisNext{}});
  EXPECT_EQ(b.icons[1]->pixels, icons::icon(panel.icons, panel.icons.raster(QsIcon::Play), kPalette.text_primary));
}

// The snapshot is playing as in the test above; the title is what turns the icon from play into
// pause.
TEST_F(PanelView, PlayingTitledSnapshotShowsPause) {
  mpris::MprisSnapshot snap;
  snap.title = "Song";
  snap.bus_name = "org.mpris.MediaPlayer2.x";
  snap.playing = true;
  auto card = media_player_view(panel.icons, &snap, kPalette, kPortraitCard);
  EXPECT_EQ(all_of<e::Text>(card)[0]->text, "Song");
  EXPECT_EQ(all_of<e::Text>(card)[0]->color, kPalette.text_primary);
  EXPECT_EQ(transport(card).icons[1]->pixels,
            icons::icon(panel.icons, panel.icons.raster(QsIcon::Pause), kPalette.text_primary));
}

struct ArtCase {
  const char* name;
  std::uint32_t aw, ah;
  bool placeholder;
  float width, height;
};

class MediaArt : public PanelView, public ::testing::WithParamInterface<ArtCase> {};

TEST_P(MediaArt, KeepsTheAspectWithinTheCard) {
  const auto& c = GetParam();
  mpris::MprisSnapshot snap;
  snap.title = "Song";
  auto px = std::make_shared<ovk::Image>();
  // The buffer is kept at least 1 by 1 while the snapshot below still reports the zero side. The
  // placeholder thus has to come from the reported size, not from a missing buffer.
  px->width = std::max(c.aw, 1u);
  px->height = std::max(c.ah, 1u);
  px->rgba.assign(std::size_t(px->width) * px->height * 4, 255);
  snap.art = mpris::MprisArt{c.aw, c.ah, px};
  auto card = media_player_view(panel.icons, &snap, kPalette, kPortraitCard);
  const auto& slot = card.as<e::Container>()->child->as<e::Column>()->children.at(2);
  // A placeholder case has no image to measure, so its `width` and `height` are not read.
  if (c.placeholder) {
    ASSERT_NE(slot.as<e::Spacer>(), nullptr);
    EXPECT_EQ(*slot.as<e::Spacer>()->width, ovk::Length::px(kPortraitCard.art_height));
    return;
  }
  auto* img = slot.as<e::Image>();
  ASSERT_NE(img, nullptr);
  EXPECT_NEAR(img->size->width.value, c.width, 0.01);
  EXPECT_NEAR(img->size->height.value, c.height, 0.01);
}

// Portrait card at w = 1080: A = 295.875, inner width B - 2 Hc = 481.5 - 74.25 = 407.25.
INSTANTIATE_TEST_SUITE_P(Shapes, MediaArt,
                         ::testing::Values(ArtCase{"Square", 512, 512, false, 295.875f, 295.875f},
                                           ArtCase{"WideIsLimitedToTheCard", 1000, 100, false, 407.25f, 40.725f},
                                           ArtCase{"ZeroWidthIsNoArt", 0, 100, true, 0, 0},
                                           ArtCase{"ZeroHeightIsNoArt", 100, 0, true, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- rebuilding ----

TEST_F(PanelView, RebuildingReusesEveryTintedRaster) {
  status.brightness = 40;
  mpris::MprisSnapshot snap;
  snap.title = "Song";
  for (auto [w, h] : {std::pair{1080u, 2340u}, std::pair{1920u, 1080u}}) {
    auto first = build(w, h, &snap);
    // Counted once per layout, after its first build, because the second layout may tint icons
    // that the first did not use.
    const auto entries = panel.icons.cache->size();
    // Raw addresses are enough to recognise a buffer because `first` stays in scope and keeps its
    // images alive, so a new buffer cannot take over an old address.
    std::set<const ovk::Image*> seen;
    for (auto* img : all_of<e::Image>(first)) seen.insert(img->pixels.get());
    // The steps cover the layers used while opening and those used when open. Ending at 1 also
    // leaves the panel fully open for the next layout's first build.
    for (float p : {0.2f, 0.6f, 1.0f}) {
      panel.progress = p;
      auto again = build(w, h, &snap);
      EXPECT_EQ(panel.icons.cache->size(), entries) << "a frame recoloured an icon again";
      for (auto* img : all_of<e::Image>(again))
        EXPECT_TRUE(seen.count(img->pixels.get())) << "a frame made a new pixel buffer";
    }
  }
}

// ---- the icon set ----

TEST(QsIconSet, RendersEveryMaskAtItsSize) {
  auto set = icons::render_icons(64);
  EXPECT_EQ(set.size, 64u);
  for (std::size_t i = 0; i < icons::kQsIconCount; ++i) {
    SCOPED_TRACE(i);
    const auto& r = set.rasters[i];
    ASSERT_NE(r, nullptr);
    // The expected size depends on enum order: masks from `Play` onwards are 48 and those before
    // it 64. An icon added to the enum must go on the side that matches its size.
    const std::uint32_t want = i >= static_cast<std::size_t>(QsIcon::Play) ? 48 : 64;
    // The longer side is measured, so a mask need not be square.
    EXPECT_EQ(std::max(r->width, r->height), want);
    EXPECT_TRUE(std::any_of(r->rgba.begin(), r->rgba.end(), [](std::uint8_t b) { return b != 0; }));
  }
}

// The cache key covers the mask and the full colour including alpha: repeating a request returns
// the same buffer and adds no entry, while changing alpha from 1 to 0.5 alone makes a second one.
TEST(QsIconSet, CachesOneRecolouringPerIconAndColour) {
  auto set = icons::render_icons(64);
  const auto& wifi = set.raster(QsIcon::Wifi);
  auto a = icons::icon(set, wifi, ovk::Color{1, 0, 0, 1});
  auto b = icons::icon(set, wifi, ovk::Color{1, 0, 0, 1});
  EXPECT_EQ(a, b);
  EXPECT_EQ(set.cache->size(), 1u);
  auto c = icons::icon(set, wifi, ovk::Color{1, 0, 0, 0.5f});
  EXPECT_NE(a, c);
  EXPECT_EQ(set.cache->size(), 2u);
  // Every pixel takes the colour; alpha is the mask's times the colour's.
  for (std::size_t i = 0; i + 3 < wifi->rgba.size(); i += 4) {
    // One fully opaque mask pixel is enough to check the tint: its alpha becomes 255 x 0.5 =
    // 127.5, and the tolerance of 1 allows for rounding either way.
    if (wifi->rgba[i + 3] != 255) continue;
    EXPECT_EQ(c->rgba[i], 255);
    EXPECT_EQ(c->rgba[i + 1], 0);
    EXPECT_NEAR(c->rgba[i + 3], 128, 1);
    break;
  }
  // A null mask gives a null image, which lets callers pass on an icon that was not rasterised.
  EXPECT_EQ(icons::icon(set, nullptr, ovk::Color{}), nullptr);
}

}  // namespace
}  // namespace halvoris::quicksettings
