// Image drawing on the software canvas against a reference that converts the whole image and hands it
// to the rasteriser unclipped, as a plain reading of the drawing rules does. The canvas takes shortcuts
// (a premultiplied copy kept per image, opaque images read in place, only the part of the source that
// the clip and the canvas let through converted, a stretched image resampled once and kept per size);
// every pixel must still come out the same.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "ovk/image.hpp"
#include "ovk/render/software_canvas.hpp"
#include "render/pixels.hpp"
#include "render/prepared_image.hpp"

namespace ovk::render {
namespace {

constexpr std::uint32_t kW = 32, kH = 24;

enum class Source { Opaque, Translucent };

ImageRef make_image(Source kind, std::uint32_t w, std::uint32_t h, std::uint8_t seed = 0) {
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->rgba.resize(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img->rgba.data() + (std::size_t(y) * w + x) * 4;
      p[0] = std::uint8_t(x * 251 / std::max(w - 1, 1u) + seed);
      p[1] = std::uint8_t(y * 199 / std::max(h - 1, 1u));
      p[2] = std::uint8_t((x * 7 + y * 13) * 5 + seed);
      // Translucent sources run through every kind of alpha: clear, partial and full.
      p[3] = kind == Source::Opaque ? 255 : std::uint8_t((x * 37 + y * 11) % 256);
    }
  }
  return img;
}

// The drawing rules read plainly: every source pixel premultiplied with t = alpha / 255 × opacity,
// then scaled into the rounded destination with bilinear filtering and padded edges, through the clip.
std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& start, const Image& img, Rect dest,
                                    float k, const std::vector<Rect>& clip) {
  std::vector<std::uint8_t> out = start;
  std::vector<std::uint8_t> src(img.rgba.size());
  for (std::size_t i = 0; i < src.size(); i += 4) {
    const float t = (float(img.rgba[i + 3]) / 255.0f) * k;
    for (int c = 0; c < 3; ++c) src[i + c] = std::uint8_t(std::clamp(float(img.rgba[i + c]) * t, 0.0f, 255.0f));
    src[i + 3] = std::uint8_t(std::clamp(255.0f * t, 0.0f, 255.0f));
  }
  cairo_surface_t* target = cairo_image_surface_create_for_data(out.data(), CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  cairo_surface_t* image = cairo_image_surface_create_for_data(src.data(), CAIRO_FORMAT_ARGB32, int(img.width),
                                                               int(img.height), int(img.width * 4));
  cairo_t* cr = cairo_create(target);
  for (const Rect& r : clip) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  if (!clip.empty()) cairo_clip(cr);
  const double dx = std::round(dest.x), dy = std::round(dest.y), dw = std::round(dest.width),
               dh = std::round(dest.height);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, dw / img.width, dh / img.height);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, img.width, img.height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(image);
  cairo_surface_destroy(target);
  return out;
}

struct GoldenCase {
  const char* name;
  Source source;
  std::uint32_t w, h;
  Rect dest;
  float opacity = 1;
  float canvas_opacity = 1;
  std::vector<Rect> clip{};  // whole pixels
  bool backdrop = false;     // an opaque canvas under the image instead of a transparent one
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

enum class Path { SharedImage, Bytes };

class ImageGolden : public ::testing::TestWithParam<std::tuple<GoldenCase, Path>> {};

TEST_P(ImageGolden, MatchesTheWholeImageReference) {
  const auto& [p, path] = GetParam();
  const ImageRef img = make_image(p.source, p.w, p.h);
  SoftwareCanvas c(kW, kH);
  if (p.backdrop) c.fill(Color{0.2f, 0.4f, 0.6f, 1});
  c.set_opacity(p.canvas_opacity);
  if (!p.clip.empty()) c.set_clip(p.clip);
  const std::vector<std::uint8_t> start(c.pixels().begin(), c.pixels().end());
  // Drawn three times on one canvas: the second draw of a shared image reads the copy kept from the
  // first, and a stretched one is resampled into a kept copy at its second draw and read from it at the
  // third.
  SoftwareCanvas d(kW, kH);
  d.set_opacity(p.canvas_opacity);
  for (int round = 0; round < 3; ++round) {
    d.reset_clip();
    if (p.backdrop)
      d.fill(Color{0.2f, 0.4f, 0.6f, 1});
    else
      d.clear_transparent();
    if (!p.clip.empty()) d.set_clip(p.clip);
    if (path == Path::SharedImage) {
      d.draw_image(img, p.dest, p.opacity);
    } else {
      d.draw_image(img->rgba, img->width, img->height, p.dest, p.opacity);
    }
    const auto want = reference(start, *img, p.dest, p.opacity * p.canvas_opacity, p.clip);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        const std::uint8_t* w = want.data() + (std::size_t(y) * kW + x) * 4;
        ASSERT_EQ(testing::pixel(d, x, y), (testing::Px{w[0], w[1], w[2], w[3]}))
            << "at (" << x << ", " << y << "), draw " << round + 1;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageGolden,
    ::testing::Combine(
        ::testing::Values(
            GoldenCase{"opaque_one_to_one", Source::Opaque, 16, 12, {3, 2, 16, 12}},
            GoldenCase{"opaque_shrunk", Source::Opaque, 40, 30, {1, 1, 17, 13}, 1, 1, {}, true},
            GoldenCase{"opaque_enlarged", Source::Opaque, 5, 4, {0, 0, 31, 23}},
            GoldenCase{"opaque_faded", Source::Opaque, 16, 12, {3, 2, 20, 15}, 0.5f, 1, {}, true},
            GoldenCase{"translucent_one_to_one", Source::Translucent, 16, 12, {3, 2, 16, 12}},
            GoldenCase{"translucent_fractional_destination", Source::Translucent, 40, 30, {2.4f, 1.6f, 19.5f, 11.2f},
                       1, 1, {}, true},
            GoldenCase{"translucent_enlarged", Source::Translucent, 6, 5, {1, 1, 29, 21}},
            GoldenCase{"half_opacity", Source::Translucent, 16, 12, {4, 4, 24, 18}, 0.5f, 1, {}, true},
            GoldenCase{"canvas_opacity", Source::Translucent, 16, 12, {4, 4, 24, 18}, 0.8f, 0.5f},
            GoldenCase{"clip_inside_shrunk", Source::Translucent, 96, 72, {0, 0, 32, 24}, 1, 1,
                       {{5, 4, 7, 3}, {20, 15, 6, 6}}, true},
            GoldenCase{"clip_strip_enlarged", Source::Opaque, 8, 6, {0, 0, 32, 24}, 1, 1, {{13, 0, 1, 24}}},
            GoldenCase{"clip_faded", Source::Translucent, 64, 48, {-3, -2, 35, 26}, 0.7f, 1, {{9, 9, 5, 5}}, true},
            GoldenCase{"partly_off_canvas", Source::Translucent, 30, 30, {-20, 10, 45, 45}, 1, 1, {}, true},
            GoldenCase{"mirrored", Source::Opaque, 8, 8, {20, 2, -10, 10}},
            GoldenCase{"wholly_clipped_away", Source::Translucent, 8, 8, {0, 0, 8, 8}, 1, 1, {{20, 20, 4, 4}}}),
        ::testing::Values(Path::SharedImage, Path::Bytes)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Path::SharedImage ? "_shared" : "_bytes");
    });

// A kept copy belongs to one image: a later image, even one that lands at the freed address, is
// converted afresh and drawn with its own pixels.
TEST(PreparedImages, ANewImageNeverReusesAGoneImagesCopy) {
  for (std::uint8_t round = 0; round < 16; ++round) {
    ImageRef img = make_image(Source::Translucent, 4, 4, std::uint8_t(round * 16));
    SoftwareCanvas c(4, 4);
    c.draw_image(img, {0, 0, 4, 4}, 1);
    SoftwareCanvas d(4, 4);
    d.draw_image(img->rgba, 4, 4, {0, 0, 4, 4}, 1);
    ASSERT_TRUE(std::equal(c.pixels().begin(), c.pixels().end(), d.pixels().begin())) << "round " << int(round);
  }
}

// The same for a stretched image drawn again and again on one canvas: its resampled copy is never read
// for a later image.
TEST(PreparedImages, ANewImageNeverReusesAGoneImagesResampledCopy) {
  SoftwareCanvas c(8, 8);
  for (std::uint8_t round = 0; round < 16; ++round) {
    ImageRef img = make_image(Source::Translucent, 4, 4, std::uint8_t(round * 16));
    for (int i = 0; i < 3; ++i) {
      c.clear_transparent();
      c.draw_image(img, {0, 0, 8, 6}, 1);
    }
    SoftwareCanvas d(8, 8);
    d.draw_image(img->rgba, 4, 4, {0, 0, 8, 6}, 1);
    ASSERT_TRUE(std::equal(c.pixels().begin(), c.pixels().end(), d.pixels().begin())) << "round " << int(round);
  }
}

struct KeptCase {
  const char* name;
  Source source;
  std::size_t kept;  // bytes kept for a 10 × 10 image
};

class PreparedKept : public ::testing::TestWithParam<KeptCase> {};

// A translucent image is converted once and kept while it lives; an opaque one is read in place.
TEST_P(PreparedKept, OneCopyPerTranslucentImageWhileItLives) {
  // Copies of images other tests dropped would go at the next insertion and spoil the count.
  release_prepared_images();
  const std::size_t before = prepared_image_bytes();
  {
    ImageRef img = make_image(GetParam().source, 10, 10);
    SoftwareCanvas c(16, 16);
    c.draw_image(img, {0, 0, 10, 10}, 1);
    c.draw_image(img, {2, 2, 12, 12}, 1);
    EXPECT_EQ(prepared_image_bytes() - before, GetParam().kept);
  }
  // Dropped with the image, at the latest when the next image is prepared.
  ImageRef other = make_image(Source::Opaque, 2, 2);
  SoftwareCanvas c(2, 2);
  c.draw_image(other, {0, 0, 2, 2}, 1);
  EXPECT_EQ(prepared_image_bytes(), before);
}

// The conversion at full opacity takes shortcuts (opaque and clear pixels, a table for the rest); for
// every alpha and every colour byte it must give what the rule gives.
TEST(Premultiply, AtFullOpacityEveryAlphaAndColourGivesTheRulesBytes) {
  std::vector<std::uint8_t> src, dst(256 * 256 * 4);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c)
      src.insert(src.end(), {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c / 2), std::uint8_t(a)});
  premultiply(src.data(), dst.data(), 256 * 256, 1.0f);
  for (std::size_t i = 0; i < src.size(); i += 4) {
    const float t = (float(src[i + 3]) / 255.0f) * 1.0f;
    for (std::size_t ch = 0; ch < 3; ++ch)
      ASSERT_EQ(dst[i + ch], std::uint8_t(std::clamp(float(src[i + ch]) * t, 0.0f, 255.0f)))
          << "alpha " << int(src[i + 3]) << " colour " << int(src[i + ch]);
    ASSERT_EQ(dst[i + 3], std::uint8_t(std::clamp(255.0f * t, 0.0f, 255.0f))) << "alpha " << int(src[i + 3]);
  }
}

// An idle shell lets every copy go while the images live on; the next draw converts again and gives
// the same pixels, and a prepared form taken before the release stays readable until it is dropped.
TEST(PreparedImages, ReleasedCopiesComeBackTheSame) {
  ImageRef img = make_image(Source::Translucent, 10, 10, 7);
  SoftwareCanvas first(16, 16);
  first.draw_image(img, {1, 1, 10, 10}, 1);
  const PreparedImage held = prepare_image(img);
  const std::vector<std::uint8_t> held_bytes(held.pixels.begin(), held.pixels.end());
  ASSERT_GT(prepared_image_bytes(), 0u);

  release_prepared_images();
  EXPECT_EQ(prepared_image_bytes(), 0u);
  EXPECT_TRUE(std::equal(held.pixels.begin(), held.pixels.end(), held_bytes.begin(), held_bytes.end()));

  SoftwareCanvas again(16, 16);
  again.draw_image(img, {1, 1, 10, 10}, 1);
  EXPECT_TRUE(std::equal(first.pixels().begin(), first.pixels().end(), again.pixels().begin()));
  EXPECT_EQ(prepared_image_bytes(), img->rgba.size());
  release_prepared_images();  // no copy left behind for the tests that count them
}

INSTANTIATE_TEST_SUITE_P(Cases, PreparedKept,
                         ::testing::Values(KeptCase{"translucent", Source::Translucent, 400},
                                           KeptCase{"opaque", Source::Opaque, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk::render
