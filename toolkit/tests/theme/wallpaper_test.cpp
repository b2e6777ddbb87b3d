#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <webp/encode.h>

#include "ovk/image_decode.hpp"
#include "ovk/theme/theme.hpp"
#include "ovk/wallpaper.hpp"
#include "support/jpeg_encode.hpp"
#include "support/scratch_dir.hpp"
#include "theme/test_util.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
const fs::path kWallpapers = fs::path(OVK_TEST_FIXTURES) / "themes/assets/default/wallpapers";

std::vector<std::uint8_t> encode_jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t gray) {
  return testing::encode_jpeg(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 3, gray), {.quality = 95});
}

std::vector<std::uint8_t> encode_webp(const Image& img) {
  std::uint8_t* out = nullptr;
  std::size_t size =
      WebPEncodeLosslessRGBA(img.rgba.data(), static_cast<int>(img.width), static_cast<int>(img.height),
                             static_cast<int>(img.width * 4), &out);
  std::vector<std::uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// Pixel (x, y) holds (x mod 256, y mod 256, x / 256, 255), so crops can be checked by column.
ImageRef gradient_image(std::uint32_t w, std::uint32_t h) {
  auto img = std::make_shared<Image>(Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)});
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img->rgba[(std::size_t{y} * w + x) * 4];
      p[0] = x % 256, p[1] = y % 256, p[2] = static_cast<std::uint8_t>(x / 256), p[3] = 255;
    }
  return img;
}

TEST(ImageDecode, DecodesEachFormatToStraightRgba) {
  auto png = image_decode::decode_file(kWallpapers / "day.png");
  ASSERT_TRUE(png) << png.error().message;
  EXPECT_EQ(png->width, 8u);
  EXPECT_EQ(png->height, 4u);
  // Pixel (5, 2) of the fixture is (150, 120, 100, 255).
  EXPECT_EQ(
      (std::vector<std::uint8_t>(png->rgba.begin() + (2 * 8 + 5) * 4, png->rgba.begin() + (2 * 8 + 6) * 4)),
      (std::vector<std::uint8_t>{150, 120, 100, 255}));

  auto jpeg = image_decode::decode(encode_jpeg(16, 8, 200), image_decode::Format::Jpeg);
  ASSERT_TRUE(jpeg) << jpeg.error().message;
  EXPECT_EQ(jpeg->width, 16u);
  EXPECT_EQ(jpeg->height, 8u);
  EXPECT_NEAR(jpeg->rgba[0], 200, 2);
  EXPECT_EQ(jpeg->rgba[3], 255);

  ImageRef src = gradient_image(5, 3);
  auto webp = image_decode::decode(encode_webp(*src), image_decode::Format::Webp);
  ASSERT_TRUE(webp) << webp.error().message;
  EXPECT_EQ(webp->rgba, src->rgba);

  for (auto f : {image_decode::Format::Png, image_decode::Format::Jpeg, image_decode::Format::Webp}) {
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(image_decode::decode(junk, f));
  }
  EXPECT_FALSE(image_decode::decode_file(kWallpapers / "truncated.png"));
}

TEST(ImageDecode, FormatFollowsTheExtension) {
  using image_decode::Format;
  struct Case {
    const char* name;
    std::optional<Format> format;
  };
  const Case cases[] = {{"a.png", Format::Png},   {"a.PNG", Format::Png},   {"a.jpg", Format::Jpeg},
                        {"a.JPEG", Format::Jpeg}, {"a.webp", Format::Webp}, {"a.gif", std::nullopt},
                        {"png", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(image_decode::format_for_extension(c.name), c.format) << c.name;
}

TEST(ImageDecode, DeclaredSizesBeyondTheLimitAreRefusedBeforeDecoding) {
  auto png = image_decode::decode_file(kWallpapers / "huge.png");
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().message, "image of 100000x100000 pixels is too large");

  // A lossless WebP header declaring 16383 × 16383 (1 GiB of pixels) and nothing else.
  std::vector<std::uint8_t> webp{'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'E', 'B',
                                 'P', 'V', 'P', '8', 'L', 5, 0, 0, 0,   0x2f};
  std::uint32_t bits = 16382u | (16382u << 14);
  for (int i = 0; i < 4; ++i) webp.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  webp.push_back(0);
  std::uint32_t riff = static_cast<std::uint32_t>(webp.size() - 8);
  std::memcpy(&webp[4], &riff, 4);
  auto w = image_decode::decode(webp, image_decode::Format::Webp);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message, "image of 16383x16383 pixels is too large");

  // A real JPEG whose frame header is rewritten to 60000 × 60000.
  auto jpeg = encode_jpeg(8, 8, 10);
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      break;
    }
  auto j = image_decode::decode(jpeg, image_decode::Format::Jpeg);
  ASSERT_FALSE(j);
  EXPECT_EQ(j.error().message, "image of 60000x60000 pixels is too large");

  EXPECT_TRUE(image_decode::dimensions_allowed(8192, 8192));
  EXPECT_FALSE(image_decode::dimensions_allowed(8192, 8193));
  EXPECT_FALSE(image_decode::dimensions_allowed(0, 10));
  EXPECT_FALSE(image_decode::dimensions_allowed(1ull << 40, 1ull << 40));
}

TEST(Wallpaper, FailuresFallBackToTheSolidColourWithOneLine) {
  struct Case {
    std::optional<fs::path> path;
    std::string line;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {fs::path("/nonexistent/x.png"),
       "ovk: failed to load wallpaper /nonexistent/x.png: No such file or directory (os error 2) "
       "\xE2\x80\x94 "
       "falling back to solid colour\n"},
      {kWallpapers / "truncated.png", ""},
      {kWallpapers / "day.gif", ""},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto w = wallpaper::Wallpaper::load(c.path, {10, 20, 30});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.width(), 1u);
    EXPECT_EQ(w.height(), 1u);
    EXPECT_EQ(w.pixels()->rgba, (std::vector<std::uint8_t>{10, 20, 30, 255}));
    if (!c.path) {
      EXPECT_EQ(err, "");
    } else if (!c.line.empty()) {
      EXPECT_EQ(err, c.line);
    } else {
      EXPECT_TRUE(err.starts_with("ovk: failed to load wallpaper " + c.path->string() + ": ")) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    }
    // A 1 × 1 image stays itself for any portrait viewport.
    EXPECT_EQ(w.for_viewport(1080, 2340), w.pixels());
  }
}

TEST(Wallpaper, ThemeWallpapersLoadFromTheThemeDirectory) {
  auto theme = theme::load_theme_file(kWallpapers.parent_path());
  ASSERT_TRUE(theme) << to_string(theme.error());
  const auto& light = theme->mode(theme::ThemeMode::Light).wallpaper;
  const auto& dark = theme->mode(theme::ThemeMode::Dark).wallpaper;
  ASSERT_TRUE(light && dark);
  EXPECT_EQ(dark->fit, theme::WallpaperFit::Contain);

  auto day = wallpaper::Wallpaper::load(light->path, {0, 0, 0});
  EXPECT_EQ(day.width(), 8u);
  EXPECT_EQ(day.height(), 4u);
  ImageRef portrait = day.for_viewport(100, 200);  // round(0.5 × 4) = 2 columns
  EXPECT_EQ(portrait->width, 2u);
  EXPECT_EQ((std::vector<std::uint8_t>(portrait->rgba.begin() + 4, portrait->rgba.begin() + 8)),
            (std::vector<std::uint8_t>{30, 0, 100, 255}));

  ::testing::internal::CaptureStderr();
  auto night = wallpaper::Wallpaper::load(dark->path, {5, 6, 7});  // night.png is not there
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("night.png: No such file"), std::string::npos);
  EXPECT_EQ(night.pixels()->rgba, (std::vector<std::uint8_t>{5, 6, 7, 255}));
}

TEST(Wallpaper, ViewportCropKeepsTheViewportAspect) {
  // A view stretches the result over the viewport, so anything but the viewport's aspect distorts it:
  // the leftmost columns of a wider image are kept, the topmost rows of a taller one.
  struct Case {
    std::uint32_t image_w, image_h, viewport_w, viewport_h;
    std::uint32_t crop_w, crop_h;
  };
  const Case cases[] = {
      {1920, 1080, 1080, 2340, 498, 1080},    // portrait phone: round(1080 / 2340 x 1080) columns
      {2400, 1200, 1920, 1080, 2133, 1200},   // landscape desktop: round(1920 / 1080 x 1200) columns
      {2400, 1200, 1200, 1200, 1200, 1200},   // square
      {1000, 1000, 400, 800, 500, 1000},
      {1000, 1000, 400, 400, 1000, 1000},     // already the viewport's aspect
      {1000, 1000, 1920, 1080, 1000, 563},    // an output wider than the picture: round(1080 / 1920 x 1000) rows
      {2400, 1200, 3440, 1440, 2400, 1005},   // ultra-wide: round(1440 / 3440 x 2400) rows
      {2400, 1200, 2400, 1199, 2400, 1199},   // one row too many
      {100, 2000, 1080, 1920, 100, 178},      // a tall strip on a phone: round(1920 / 1080 x 100) rows
      {4, 2, 4294967295u, 1, 4, 1},           // a crop keeps at least one row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.image_w << "x" << c.image_h << " for " << c.viewport_w << "x"
                                      << c.viewport_h);
    auto w = wallpaper::Wallpaper::from_image(gradient_image(c.image_w, c.image_h));
    ImageRef crop = w.for_viewport(c.viewport_w, c.viewport_h);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, c.crop_w);
    EXPECT_EQ(crop->height, c.crop_h);
    if (c.crop_w == c.image_w && c.crop_h == c.image_h) {
      EXPECT_EQ(crop, w.pixels());
      continue;
    }
    // Pixel (x, y) of the crop is pixel (x, y) of the image.
    for (std::uint32_t y : {0u, c.crop_h - 1}) {
      for (std::uint32_t x : {0u, c.crop_w - 1}) {
        const std::uint8_t* got = &crop->rgba[(std::size_t{y} * c.crop_w + x) * 4];
        const std::uint8_t* want = &w.pixels()->rgba[(std::size_t{y} * c.image_w + x) * 4];
        EXPECT_TRUE(std::equal(got, got + 4, want)) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(Wallpaper, EachOrientationKeepsItsOwnCrop) {
  auto w = wallpaper::Wallpaper::from_image(gradient_image(2400, 1200));
  ImageRef portrait = w.for_viewport(1080, 2340);
  ImageRef landscape = w.for_viewport(1920, 1080);
  EXPECT_EQ(w.for_viewport(1080, 2340), portrait);
  EXPECT_EQ(w.for_viewport(1920, 1080), landscape);
  EXPECT_NE(portrait, landscape);
  // Another size of the same orientation replaces that orientation's crop only.
  ImageRef wider = w.for_viewport(2160, 1080);
  EXPECT_EQ(wider->width, 2400u);
  EXPECT_EQ(w.for_viewport(1080, 2340), portrait);
}

TEST(Wallpaper, FifoInPlaceOfAFileIsRefusedWithoutBlocking) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  const fs::path fifo = tmp.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  auto w = wallpaper::Wallpaper::load(fifo, {1, 2, 3});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.pixels()->rgba, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(err, "ovk: failed to load wallpaper " + fifo.string() +
                     ": not a regular file \xE2\x80\x94 falling back to solid colour\n");
}

TEST(Wallpaper, ViewportsGetTheTopLeftPart) {
  struct Case {
    std::uint32_t iw, ih, vw, vh;
    std::uint32_t cw, ch;  // expected crop size; iw × ih means the whole image
  };
  const Case cases[] = {
      {1920, 1080, 1080, 2340, 498, 1080}, {1000, 1000, 400, 400, 1000, 1000}, {1000, 1000, 400, 800, 500, 1000},
      {100, 2000, 1080, 1920, 100, 178},   {1000, 1000, 800, 400, 1000, 500},  {1000, 1000, 0, 400, 1000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.iw << "x" << c.ih << " for " << c.vw << "x" << c.vh);
    ImageRef src = gradient_image(c.iw, c.ih);
    auto w = wallpaper::Wallpaper::from_image(src);
    ImageRef got = w.for_viewport(c.vw, c.vh);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, c.cw);
    EXPECT_EQ(got->height, c.ch);
    if (c.cw == c.iw && c.ch == c.ih) {
      EXPECT_EQ(got, src);  // never copied
      continue;
    }
    std::uint32_t y = c.ch - 1, x = c.cw - 1;
    const std::uint8_t* p = &got->rgba[(std::size_t{y} * c.cw + x) * 4];
    EXPECT_EQ(p[0], x % 256);
    EXPECT_EQ(p[1], y % 256);
    EXPECT_EQ(p[2], x / 256);
  }
}

TEST(Wallpaper, CropIsRememberedAcrossLandscapeRequests) {
  ImageRef src = gradient_image(1920, 1080);
  auto w = wallpaper::Wallpaper::from_image(src);
  ImageRef first = w.for_viewport(1080, 2340);
  ImageRef wide = w.for_viewport(2340, 1080);
  EXPECT_EQ(wide->height, 886u);  // round(1080 / 2340 × 1920) rows
  EXPECT_EQ(w.for_viewport(1080, 2340), first);
  ImageRef other = w.for_viewport(1080, 1920);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->width, 608u);                 // round(1080 / 1920 × 1080) = round(607.5)
  EXPECT_EQ(w.for_viewport(1080, 2340), first);  // each shape keeps its own
}

// The main view and each output beside it ask at their own sizes on every paint, in turn: each shape asked
// keeps its crop, viewports of one aspect share one, and a run of paints copies the picture once a shape.
TEST(Wallpaper, OutputsPaintedInTurnMakeOneCropPerShape) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> viewports;
    std::size_t crops;
  };
  const Case cases[] = {
      {"two landscape outputs of one aspect", {{1920, 1080}, {2560, 1440}}, 1},
      {"a landscape output and a wider one", {{1920, 1080}, {2560, 1080}}, 2},
      {"a phone beside a desktop output", {{1080, 2340}, {1920, 1080}}, 2},
      {"three shapes", {{1920, 1080}, {1080, 2340}, {2560, 1080}}, 3},
      {"an output of the picture's own aspect", {{1920, 1080}, {2400, 1200}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wallpaper::Wallpaper::from_image(gradient_image(240, 120));
    // Every image handed out is held, so a crop made again cannot reuse the address of an earlier one.
    std::vector<ImageRef> handed;
    for (int paint = 0; paint < 4; ++paint)
      for (const auto& [vw, vh] : c.viewports) handed.push_back(w.for_viewport(vw, vh));
    std::vector<const Image*> crops;
    for (const ImageRef& image : handed)
      if (image != w.pixels() && std::find(crops.begin(), crops.end(), image.get()) == crops.end())
        crops.push_back(image.get());
    EXPECT_EQ(crops.size(), c.crops);
  }
}

// A window being resized asks at a new shape every step: only the latest few crops are kept.
TEST(Wallpaper, OnlyTheShapesAskedLatelyKeepTheirCrops) {
  auto w = wallpaper::Wallpaper::from_image(gradient_image(240, 120));
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {
      {1920, 1080}, {2560, 1080}, {1080, 2340}, {1080, 1920}, {1200, 1200}};
  std::vector<ImageRef> first;
  for (const auto& [vw, vh] : shapes) first.push_back(w.for_viewport(vw, vh));
  EXPECT_EQ(w.for_viewport(1200, 1200), first[4]);
  EXPECT_EQ(w.for_viewport(2560, 1080), first[1]);
  EXPECT_NE(w.for_viewport(1920, 1080), first[0]) << "the oldest shape was let go";
}

}  // namespace
}  // namespace ovk
