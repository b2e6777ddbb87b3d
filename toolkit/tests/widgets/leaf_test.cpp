// Pixel probes of the leaf painters on a small software canvas with the gallery fixture theme.
#include "draw/leaf.hpp"

#include <gtest/gtest.h>

#include "render/fill_paint.hpp"
#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

using draw::layout::paint_leaf;

class LeafPaintTest : public CanvasTest {
 protected:
  theme::CorePalette pal = theme::palette();
  void paint(const Element& e, Rect r, bool focused = false, bool hovered = false, bool pressed = false) {
    paint_leaf(e, canvas, r, focused, hovered, pressed, 0, 0);
  }
  bool is(float x, float y, Color c, int tol = 3) { return near(at(x, y), bytes(c), tol); }
};

Color hex(unsigned v) {
  return Color{float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, 1};
}

// A slider 400 wide: the track runs from x 12 to 388 (thumb 24, track 10 high at y 13..23).
TEST_F(LeafPaintTest, SliderTrackFillAndThumbFollowTheValue) {
  struct Case {
    float value;
    bool slots;
    float fill_probe, track_probe, thumb_x;
  };
  const Case cases[] = {
      {0, false, -1, 300, 12}, {0.5f, false, 100, 300, 200}, {1, false, 300, -1, 388},
      {0, true, -1, 300, 12},  {0.5f, true, 100, 300, 200},  {1, true, 300, -1, 388},
  };
  for (const Case& c : cases) {
    canvas.clear_transparent();
    element::Slider s;
    s.value = c.value;
    if (c.slots) {
      s.track_slot = "slider-track";
      s.fill_slot = "slider-fill";
    }
    paint(s, Rect{0, 0, 400, 36});
    const Color track = c.slots ? hex(0xB0B4BA) : pal.divider;
    // Gradients fill with their first stop on the software canvas.
    const Color fill = c.slots ? hex(0xFF6600) : pal.accent;
    SCOPED_TRACE(::testing::Message() << "value " << c.value << " slots " << c.slots);
    if (c.fill_probe >= 0) {
      EXPECT_TRUE(is(c.fill_probe, 18, fill));
    }
    if (c.track_probe >= 0) {
      EXPECT_TRUE(is(c.track_probe, 18, track));
    }
    if (c.value == 0) {
      EXPECT_TRUE(is(100, 18, track)) << "no filled part at 0";
    }
    // The plain thumb is a bg-page disc ringed in text-primary.
    EXPECT_TRUE(is(c.thumb_x, 18, pal.bg_page));
    EXPECT_TRUE(is(c.thumb_x, 6.5f, pal.text_primary, 90)) << "thumb ring";
  }
}

TEST_F(LeafPaintTest, SliderWithTrackPaintShowsNoFilledPart) {
  element::Slider s;
  s.value = 0.5f;
  s.track_paint = std::make_shared<const theme::Paint>(theme::Paint{theme::Paint::Solid{hex(0x336633)}});
  paint(s, Rect{0, 0, 400, 36});
  EXPECT_TRUE(is(100, 18, hex(0x336633)));
  EXPECT_TRUE(is(300, 18, hex(0x336633)));
}

TEST_F(LeafPaintTest, FilledPartsAreCutByTheirOwnRectangleAndSkippedBelowHalfAPixel) {
  element::VerticalSlider v;
  const Rect r{0, 0, 56, 160};
  v.value = 0.5f;
  paint(v, r);
  EXPECT_TRUE(is(28, 79.5f, pal.surface_alt)) << "a sharp cut at the fill's top";
  EXPECT_TRUE(is(28, 80.5f, pal.accent));
  struct Case {
    float fill_px;
    bool drawn;
  };
  for (const Case& c : {Case{0.4f, false}, Case{2, true}}) {
    canvas.clear_transparent();
    v.value = c.fill_px / 160;
    paint(v, r);
    EXPECT_EQ(is(28, 159.5f, pal.accent, 10), c.drawn) << c.fill_px;
  }
}

TEST_F(LeafPaintTest, VerticalSliderFillsFromTheBottom) {
  element::VerticalSlider v;
  const Rect r{0, 0, 56, 160};
  for (float value : {0.0f, 0.5f, 1.0f}) {
    canvas.clear_transparent();
    v.value = value;
    paint(v, r);
    SCOPED_TRACE(value);
    EXPECT_TRUE(is(28, 20, value == 1 ? pal.accent : pal.surface_alt)) << "top";
    EXPECT_TRUE(is(28, 140, value == 0 ? pal.surface_alt : pal.accent)) << "bottom";
  }
}

// A switch 100 × 48: track 52 × 30 centred (x 24..76, y 9..39), knob 24.
TEST_F(LeafPaintTest, SwitchOnAndOff) {
  for (bool on : {false, true}) {
    canvas.clear_transparent();
    element::Switch s;
    s.on = on;
    paint(s, Rect{0, 0, 100, 48});
    SCOPED_TRACE(on);
    const float knob = on ? 61 : 39, other = on ? 36 : 64;
    EXPECT_TRUE(is(knob, 24, pal.bg_page));
    EXPECT_TRUE(is(other, 24, on ? pal.accent : pal.divider));
    EXPECT_EQ(at(20, 24).a, 0) << "centred without a label";
  }
}

TEST_F(LeafPaintTest, SwitchShrinksInLowRowsAndMovesRightWithALabel) {
  element::Switch s;
  s.on = true;
  s.label = "Wi-Fi";
  paint(s, Rect{0, 0, 300, 24});  // half height: track 26 × 15 at the right edge
  EXPECT_TRUE(is(280, 12, pal.accent));
  EXPECT_EQ(at(280, 3).a, 0) << "track is only 15 high";
  EXPECT_EQ(at(270, 12).a, 0) << "track is only 26 wide";
}

TEST_F(LeafPaintTest, CheckedCheckboxHasAnAccentBoxAndABgPageTick) {
  element::Checkbox c;
  c.checked = true;
  paint(c, Rect{0, 0, 100, 48});  // box 24 at (0, 12)
  EXPECT_TRUE(is(4, 16, pal.accent));
  EXPECT_TRUE(is(20, 32, pal.accent));
  EXPECT_TRUE(is(7.3f, 26.5f, pal.bg_page, 60)) << "tick";
  canvas.clear_transparent();
  c.checked = false;
  paint(c, Rect{0, 0, 100, 48});
  EXPECT_EQ(at(12, 24).a, 0) << "unchecked: only the ring";
  EXPECT_TRUE(is(0.5f, 24, pal.divider, 80));
}

TEST_F(LeafPaintTest, FocusedButtonsShowTheirRing) {
  struct Case {
    ButtonStyle style;
    float ring_x;
  };
  for (const Case& c :
       {Case{ButtonStyle::Primary, 45}, Case{ButtonStyle::Secondary, 45}, Case{ButtonStyle::Text, 48}}) {
    element::Button b;
    b.content = ButtonLabel{"OK"};
    b.style = c.style;
    b.press = Message::of(1);
    canvas.clear_transparent();
    paint(b, Rect{50, 50, 200, 48}, true);
    EXPECT_TRUE(is(c.ring_x, 74, pal.accent, 10)) << int(c.style);
    canvas.clear_transparent();
    paint(b, Rect{50, 50, 200, 48}, false);
    EXPECT_EQ(at(c.ring_x, 74).a, 0) << int(c.style);
  }
}

TEST_F(LeafPaintTest, LabelButtonsWithoutPressLookDisabled) {
  element::Button b;
  b.content = ButtonLabel{"OK"};
  paint(b, Rect{0, 0, 200, 48});
  EXPECT_TRUE(is(30, 24, pal.divider));
  EXPECT_TRUE(is(100, 1.5f, pal.divider, 10)) << "no dark-accent border";
  canvas.clear_transparent();
  b.press = Message::of(1);
  paint(b, Rect{0, 0, 200, 48});
  EXPECT_TRUE(is(30, 24, pal.accent));
}

TEST_F(LeafPaintTest, IconContentHighlightReachesEightPixelsOut) {
  element::Button b;
  b.content = ButtonIcon{};
  paint(b, Rect{100, 100, 32, 32}, false, true);
  EXPECT_TRUE(is(116, 94, pal.text_primary.with_alpha(0.10f), 4));
  EXPECT_EQ(at(116, 90).a, 0);
  canvas.clear_transparent();
  paint(b, Rect{100, 100, 32, 32}, true);
  EXPECT_TRUE(is(116, 88, pal.accent, 10)) << "focus ring 12 px out";
}

TEST_F(LeafPaintTest, WindowControlColoursWithoutThemeControls) {
  element::IconButton b;
  b.press = Message::of(1);
  const Rect r{0, 0, 40, 40};
  paint(b, r, false, true);
  EXPECT_TRUE(is(4, 20, Color{0.92f, 0.18f, 0.18f, 0.9f}));
  canvas.clear_transparent();
  paint(b, r, false, true, true);
  EXPECT_TRUE(is(4, 20, pal.divider)) << "pressed wins";
  canvas.clear_transparent();
  b.control = WindowControl::Maximize;
  paint(b, r, false, true);
  EXPECT_TRUE(is(4, 20, pal.surface_alt));
  canvas.clear_transparent();
  b.press.reset();
  paint(b, r, false, true);
  EXPECT_EQ(at(4, 20).a, 0) << "disabled: no background";
}

TEST_F(LeafPaintTest, WindowControlColoursFromTheDarkMode) {
  theme::active::set_dark(true);
  element::IconButton b;
  b.press = Message::of(1);
  paint(b, Rect{10, 10, 40, 40}, true, true);
  EXPECT_TRUE(is(14, 30, hex(0xD02020)));
  EXPECT_TRUE(is(7, 30, hex(0xFFAA00), 10)) << "focus ring 3 px out";
}

TEST_F(LeafPaintTest, SelectedListItemIsInverted) {
  element::ListItem li;
  li.title = "Title";
  li.selected = true;
  paint(li, Rect{0, 0, 300, 56}, false, true, true);
  EXPECT_TRUE(is(150, 4, pal.text_primary));
  canvas.clear_transparent();
  li.selected = false;
  paint(li, Rect{0, 0, 300, 56}, false, false, true);
  EXPECT_TRUE(is(150, 4, pal.text_primary.with_alpha(0.12f)));
}

TEST_F(LeafPaintTest, IndicatorsAndCustomPaint) {
  element::ProgressBar p;
  p.color = Color{1, 0, 0, 1};
  p.fraction = 1.5f;
  paint(p, Rect{0, 0, 100, 20});
  EXPECT_TRUE(is(140, 10, p.color)) << "beyond the track";

  canvas.clear_transparent();
  element::Spinner sp;
  sp.color = kBlack;
  sp.stroke = 40;
  paint(sp, Rect{0, 0, 40, 40});
  for (float x : {2.0f, 20.0f, 38.0f}) EXPECT_EQ(at(x, 20).a, 0);

  int calls = 0;
  element::CustomPaint cp;
  Rect seen{};
  cp.paint = CanvasPaintFn([&](render::Canvas&, Rect r) {
    ++calls;
    seen = r;
  });
  paint(cp, Rect{1, 2, 3, 4});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (Rect{1, 2, 3, 4}));
  cp.paint = GlPaintFn([&](const GlContext&, Rect) -> std::uint32_t {
    ++calls;
    return 1;
  });
  paint(cp, Rect{1, 2, 3, 4});
  EXPECT_EQ(calls, 1) << "GL custom paint is not called on the software canvas";
}

TEST(FillPaint, ClipToKeepsNonEmptyIntersections) {
  const Rect a{0, 0, 10, 10}, b{20, 0, 10, 10}, c{5, 5, 10, 10};
  const std::vector<Rect> clips{a, b, c};
  EXPECT_EQ(render::clip_to(clips, Rect{8, 0, 4, 4}), (std::vector<Rect>{{8, 0, 2, 4}}));
  EXPECT_EQ(render::clip_to(clips, Rect{0, 0, 30, 30}), clips);
  EXPECT_EQ(render::clip_to(clips, Rect{100, 100, 1, 1}), std::vector<Rect>{});
  EXPECT_EQ(render::clip_to({}, Rect{1, 2, 3, 4}), (std::vector<Rect>{{1, 2, 3, 4}}));
  EXPECT_EQ(render::clip_to(clips, Rect{10, 0, 10, 5}), std::vector<Rect>{}) << "touching edges";
}

TEST_F(LeafPaintTest, NarrowedClipOutsideTheCurrentClipDrawsNothingAndKeepsIt) {
  const Rect current{0, 0, 10, 10};
  canvas.set_clip(std::span(&current, 1));
  bool ran = render::with_narrowed_clip(canvas, Rect{50, 50, 5, 5}, [&] { canvas.fill(kBlack); });
  EXPECT_FALSE(ran);
  EXPECT_EQ(canvas.clip_rects(), std::vector<Rect>{current});
  ran = render::with_narrowed_clip(canvas, Rect{5, 5, 20, 20}, [&] { canvas.fill(kBlack); });
  EXPECT_TRUE(ran);
  EXPECT_EQ(canvas.clip_rects(), std::vector<Rect>{current});
  canvas.reset_clip();
  EXPECT_EQ(at(7, 7).a, 255);
  EXPECT_EQ(at(3, 3).a, 0);
  ran = render::with_narrowed_clip(canvas, Rect{0, 0, 1, 1}, [] {});
  EXPECT_TRUE(canvas.clip_rects().empty()) << "no clip before, none after";
}

TEST_F(LeafPaintTest, GradientsFillWithTheirFirstStop) {
  theme::Paint lin{theme::Paint::Linear{{{hex(0x112233), 0}, {hex(0xFFFFFF), 1}}, 0, {}}};
  render::fill_paint(canvas, Rect{0, 0, 10, 10}, lin, 0);
  EXPECT_TRUE(is(5, 5, hex(0x112233)));
  theme::Paint empty{theme::Paint::Radial{{}, {0.5f, 0.5f}, 1, {}}};
  render::fill_paint(canvas, Rect{20, 0, 10, 10}, empty, 0);
  EXPECT_EQ(at(25, 5).a, 0);
}

TEST_F(LeafPaintTest, SurfaceShadowExtent) {
  // slider-track: offsets (0, 2) blur 6 spread 1 → 10; (-9, 1) blur 2 → 12.
  EXPECT_FLOAT_EQ(render::surface_shadow_extent("slider-track"), 12);
  EXPECT_FLOAT_EQ(render::surface_shadow_extent("slider-fill"), 0);
  EXPECT_FLOAT_EQ(render::surface_shadow_extent("no-such-slot"), 0);
}

}  // namespace
}  // namespace ovk::widgets_test
