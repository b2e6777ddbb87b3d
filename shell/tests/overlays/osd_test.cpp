// The on-screen display's view: its tree for the level cases, and a picture of it painted on the
// software canvas with the shipped theme after a volume step.
#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "overlays/osd.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/software_canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/palette.hpp"

namespace halvoris::overlays {
namespace {

namespace e = ovk::element;

// The tree tests hand this default palette to `osd_card`, so their colour checks need no theme to
// be loaded.
const ovk::theme::CorePalette kPalette{};

// `level` is what the display is given and `fraction` what its bar must show: the level held
// between 0 and 1.
struct LevelCase {
  const char* name;
  std::optional<std::string> text;
  float level;
  float fraction;
};

class OsdTree : public ::testing::TestWithParam<LevelCase> {
 protected:
  // The interface scale is shared by the whole process and `osd_card` reads it, so it is set to 1
  // before each case; the 250 px width and the radius of 12 hold only at that scale.
  void SetUp() override { ovk::render::set_ui_scale(1.0f); }
};

TEST_P(OsdTree, IsACardAtTheFootWithTheTextAndAClampedBar) {
  Osd osd;
  osd.text = GetParam().text;
  osd.level = GetParam().level;
  auto v = osd_card(osd, kPalette);
  auto* col = v.as<e::Column>();
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->max_width, ovk::Length::px(250));
  EXPECT_TRUE(col->center_x);
  ASSERT_EQ(col->children.size(), 4u);
  // Three spacers with no size of their own and equal weight take up the height left over, which
  // pushes the card, the fourth child, down to the foot.
  for (int i = 0; i < 3; ++i) {
    auto* sp = col->children[i].as<e::Spacer>();
    ASSERT_NE(sp, nullptr);
    EXPECT_FALSE(sp->width || sp->height);
    EXPECT_EQ(sp->weight, 1u);
  }
  auto* card = col->children[3].as<e::Container>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(*card->surface, "surface-alt");
  EXPECT_EQ(card->radii, ovk::CornerRadii::all(12));
  EXPECT_EQ(card->padding_left, ovk::Length::scaled(16));
  EXPECT_EQ(card->padding_bottom, ovk::Length::scaled(16));
  auto* lines = card->child->as<e::Column>();
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->spacing, ovk::Length::scaled(8));
  // Both children are there in each case, also for an empty text or a level of 0.
  ASSERT_EQ(lines->children.size(), 2u);
  auto* text = lines->children[0].as<e::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, GetParam().text.value_or(""));
  EXPECT_EQ(text->size, ovk::Length::px(16));
  EXPECT_EQ(text->color, kPalette.text_primary);
  auto* bar = lines->children[1].as<e::ProgressBar>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->fraction, GetParam().fraction);
  EXPECT_EQ(bar->color, kPalette.accent);
}

INSTANTIATE_TEST_SUITE_P(Levels, OsdTree,
                         ::testing::Values(LevelCase{"Half", "Volume 50%", 0.5f, 0.5f},
                                           LevelCase{"AboveFullFills", "Volume 150%", 1.5f, 1.0f},
                                           LevelCase{"NegativeIsEmpty", "x", -0.2f, 0.0f},
                                           LevelCase{"NoLevelStillHasTheBar", "Notice", 0.0f, 0.0f},
                                           LevelCase{"EmptyTextStillShowsTheCard", "", 0.3f, 0.3f}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(OsdTreeScale, TheCardNarrowsWithTheOutputScale) {
  // Must be set before the card is built, as the pixel values are worked out then: 250 × 2 = 500
  // for the width and 12 × 2 = 24 for the radius. The last line puts the scale back for the tests
  // that follow.
  ovk::render::set_ui_scale(2.0f);
  Osd osd;
  osd.text = "Volume 50%";
  auto v = osd_card(osd, kPalette);
  EXPECT_EQ(v.as<e::Column>()->max_width, ovk::Length::px(500));
  EXPECT_EQ(v.as<e::Column>()->children[3].as<e::Container>()->radii, ovk::CornerRadii::all(24));
  ovk::render::set_ui_scale(1.0f);
}

// Lets a `unique_ptr` own the encoder context, so that it is freed on the early return of a failed
// assertion too.
struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Straight-alpha PNG of the canvas, for a person to look at.
void write_png(const ovk::render::SoftwareCanvas& c, const std::filesystem::path& path) {
  // Works on a copy, since the canvas is const and its colours are multiplied by alpha, which PNG
  // does not allow.
  std::vector<std::uint8_t> rgba(c.pixels().begin(), c.pixels().end());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero and alpha 255 changes nothing. In between the colour is divided
    // back out: 64 at alpha 128 becomes 64 × 255 / 128 = 127.
    if (a == 0 || a == 255) continue;
    for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(std::min(255u, rgba[i + k] * 255u / a));
  }
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  ASSERT_TRUE(f);
  spng_set_png_file(ctx.get(), f.get());
  spng_ihdr ihdr{};
  ihdr.width = c.width();
  ihdr.height = c.height();
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  // `SPNG_FMT_PNG` means the buffer is already in the layout the header describes, so it must hold
  // exactly width × height × 4 bytes, and the header has to be set before this call.
  ASSERT_EQ(spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
}

// Compares an RGBA pixel with a colour, allowing `margin` steps of 255 on each channel. Only a
// fully opaque pixel matches, so the half-transparent ones on a rounded edge never do.
bool near(const std::uint8_t* px, ovk::Color c, int margin = 6) {
  const int want[] = {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(px[k]) - want[k]) > margin) return false;
  return px[3] == 255;
}

// The shipped theme in light mode at scale 1, as the pictures below are painted.
void use_shipped_theme() {
  // The active theme is shared by the process, so anything an earlier test left is dropped first.
  // The assertion below returns only from this function, which is why callers check
  // `HasFatalFailure`.
  ovk::theme::active::testing::reset();
  auto theme = ovk::theme::load_theme_file(std::filesystem::path(HALVORIS_TEST_FIXTURES) / "../../../themes/default");
  ASSERT_TRUE(theme.has_value());
  ovk::theme::active::set_theme(std::move(*theme));
  ovk::theme::active::set_dark(false);
  ovk::render::set_ui_scale(1.0f);
}

// The card of `osd` painted on a transparent W x H software canvas, as the overlay's surface shows it.
ovk::render::Canvas paint_card(const Osd& osd, const ovk::theme::CorePalette& pal, std::uint32_t W, std::uint32_t H) {
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(W, H)};
  ovk::draw::SurfaceLayout layout;
  auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  // The rectangle is the whole surface, so the spacers have height to share and the card lands on
  // the last rows.
  ovk::draw::layout::paint_element(osd_card(osd, pal), canvas, ovk::Rect{0, 0, float(W), float(H)}, ctx, 0);
  // `commit` consumes the context, so `ctx` must not be used after this.
  std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  return canvas;
}

TEST(OsdPicture, AVolumeStepOnTheShippedTheme) {
  use_shipped_theme();
  if (HasFatalFailure()) return;
  // Read after the theme is set, so that the expected colours are those of the theme being
  // painted.
  const auto pal = ovk::theme::palette();

  Osd osd;
  // A fixed instant keeps the clock out of the test.
  osd.show_level("Volume 60%", 0.6f, OsdSubject::Volume, platform::Instant{});
  const std::uint32_t W = 1080, H = 600;
  ovk::render::Canvas canvas = paint_card(osd, pal, W, H);
  const auto& sw = *canvas.software();
  const auto out = std::filesystem::temp_directory_path() / "halvoris-osd-volume.png";
  write_png(sw, out);
  std::printf("picture: %s\n", out.c_str());

  // Four bytes a pixel and `W` pixels a row: (10, 2) starts at byte (2 × 1080 + 10) × 4 = 8680.
  auto at = [&](std::uint32_t x, std::uint32_t y) { return sw.pixels().data() + (std::size_t(y) * W + x) * 4; };
  // The painted box: everything that is not transparent.
  std::uint32_t left = W, right = 0, top = H, bottom = 0;
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      if (at(x, y)[3] != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The bounds start inverted, so a blank canvas leaves left at 1080 and right at 0 and stops
  // here.
  ASSERT_LT(left, right);
  // A 250 px card centred on 1080 px starts at (1080 - 250) / 2 = 415 and its last column is 415 +
  // 249 = 664.
  EXPECT_GE(left, 415u) << "the card is at most 250 px wide, centred";
  EXPECT_LE(right, 664u);
  EXPECT_NEAR(double(left + right) / 2, 539.5, 1.5);
  EXPECT_EQ(bottom, H - 1) << "the card sits at the foot";
  EXPECT_GT(top, H / 2);
  // Inside the padding: the card's colour. Along the bar's row: accent up to about 60 % of its track.
  EXPECT_TRUE(near(at(left + 8, bottom - 6), pal.surface_alt));
  std::uint32_t fill_left = W, fill_right = 0, bar_y = 0;
  for (std::uint32_t y = top; y <= bottom; ++y)
    for (std::uint32_t x = left; x <= right; ++x)
      if (near(at(x, y), pal.accent, 10)) {
        fill_left = std::min(fill_left, x), fill_right = std::max(fill_right, x);
        bar_y = y;
      }
  ASSERT_LT(fill_left, fill_right) << "no accent fill in the card";
  // At the full 250 px the track is 250 - 2 × 16 = 218 px, so a level of 0.6 fills about 131 px;
  // the tolerance allows about 11 px either way.
  const double inner = double(right - left + 1) - 32;  // the track spans the card less its padding
  EXPECT_NEAR(double(fill_right - fill_left + 1) / inner, 0.6, 0.05);
  EXPECT_GT(bar_y, top + 16 + 16) << "the bar is under the text";
  ovk::theme::active::testing::reset();
}

// The box round every pixel a painting left not transparent.
struct PaintedBox {
  // Both ends are inclusive: a box from 235 to 484 is 250 px wide.
  std::uint32_t left, right, top, bottom;
};

TEST(OsdPicture, ANoticeLongerThanTheCardWrapsInsideIt) {
  use_shipped_theme();
  if (HasFatalFailure()) return;
  const auto pal = ovk::theme::palette();
  const std::uint32_t W = 720, H = 600;

  // Copies the pixels to the caller's buffer, because the canvas is gone when the lambda returns.
  // Each call replaces what the buffer held.
  auto paint = [&](const std::string& text, std::vector<std::uint8_t>& pixels) {
    Osd osd;
    osd.text = text;
    ovk::render::Canvas canvas = paint_card(osd, pal, W, H);
    pixels.assign(canvas.software()->pixels().begin(), canvas.software()->pixels().end());
    PaintedBox box{W, 0, H, 0};
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x)
        if (pixels[(std::size_t(y) * W + x) * 4 + 3] != 0) {
          box.left = std::min(box.left, x), box.right = std::max(box.right, x);
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
  };

  std::vector<std::uint8_t> pixels;
  // The one-line card is the measure for the longer notices; only its box is kept, as the next
  // call overwrites `pixels`.
  const PaintedBox one_line = paint("Volume 60%", pixels);
  struct Case {
    const char* language;
    std::string text;
  };
  const Case cases[] = {
      {"de", "Quartz Mail 42 deinstallieren \xE2\x80\x94 nicht implementiert"},
      {"en", "Uninstall Quartz Mail 42 \xE2\x80\x94 not implemented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const PaintedBox box = paint(c.text, pixels);
    // Nothing outside the card: it is 250 px wide, centred on the 720 px surface.
    EXPECT_GE(box.left, 235u);
    EXPECT_LE(box.right, 484u);
    EXPECT_EQ(box.bottom, H - 1);
    // The foot is fixed, so a taller card has a smaller `top`; it must rise by more than 10 px.
    EXPECT_LT(box.top + 10, one_line.top) << "the card grows by the lines the text needs";
    // The text keeps out of the card's right padding too: only the card's colour there.
    for (std::uint32_t y = box.top + 16; y + 16 <= box.bottom; ++y)
      for (std::uint32_t x = box.right - 12; x <= box.right - 4; ++x)
        ASSERT_TRUE(near(pixels.data() + (std::size_t(y) * W + x) * 4, pal.surface_alt)) << x << "," << y;
  }
  ovk::theme::active::testing::reset();
}

}  // namespace
}  // namespace halvoris::overlays
