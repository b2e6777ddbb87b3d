// JPEG and WebP headers that declare more pixels than their data can hold are refused before the image's
// buffer is made; real images that compress very well still decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <webp/encode.h>

#include "ovk/image_decode.hpp"
#include "support/jpeg_encode.hpp"
#include "support/peak_memory.hpp"

namespace ovk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using image_decode::Format;

// RGB pixels: one colour, or noise that no coder squeezes below a few bits a pixel.
Bytes rgb_pixels(std::uint32_t w, std::uint32_t h, bool noise) {
  Bytes px(std::size_t{w} * h * 3, 90);
  if (noise) {
    std::mt19937 gen(7);
    for (auto& b : px) b = static_cast<std::uint8_t>(gen());
  }
  return px;
}

Bytes encode_jpeg(std::uint32_t w, std::uint32_t h, bool noise, bool progressive, bool arithmetic = false) {
  // The shortest Huffman codes: the bound must hold for them.
  return testing::encode_jpeg(w, h, rgb_pixels(w, h, noise),
                              {.progressive = progressive, .arithmetic = arithmetic, .optimize_coding = !arithmetic});
}

// Rewrites the frame header's height and width (baseline or progressive frame).
Bytes declare_jpeg_size(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2 || jpeg[i + 1] == 0xc9 ||
                            jpeg[i + 1] == 0xca)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

Bytes encode_webp(std::uint32_t w, std::uint32_t h, bool noise, bool lossless) {
  Bytes rgba(std::size_t{w} * h * 4, 255);
  const Bytes px = rgb_pixels(w, h, noise);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) std::memcpy(&rgba[i * 4], &px[i * 3], 3);
  std::uint8_t* out = nullptr;
  const int stride = static_cast<int>(w * 4);
  const std::size_t size =
      lossless ? WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(w), static_cast<int>(h), stride, &out)
               : WebPEncodeRGBA(rgba.data(), static_cast<int>(w), static_cast<int>(h), stride, 80, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// A simple-format file: "RIFF" size "WEBP", then the "VP8 " or "VP8L" chunk whose payload starts at 20.
Bytes declare_webp_size(Bytes webp, std::uint32_t w, std::uint32_t h) {
  if (std::memcmp(&webp[12], "VP8 ", 4) == 0) {
    // Frame tag (3 bytes), start code (3 bytes), then 14-bit width and height, little-endian.
    webp[26] = static_cast<std::uint8_t>(w);
    webp[27] = static_cast<std::uint8_t>(w >> 8 & 0x3f);
    webp[28] = static_cast<std::uint8_t>(h);
    webp[29] = static_cast<std::uint8_t>(h >> 8 & 0x3f);
  } else {
    // Signature byte, then width - 1 and height - 1 in 14 bits each.
    std::uint32_t bits = webp[21] | webp[22] << 8 | webp[23] << 16 | std::uint32_t{webp[24]} << 24;
    bits = (bits & 0xf0000000u) | ((w - 1) & 0x3fff) | ((h - 1) & 0x3fff) << 14;
    for (int i = 0; i < 4; ++i) webp[21 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  return webp;
}

struct RefusedCase {
  const char* name;
  Format format;
  std::function<Bytes()> make;
  std::string error_start;  // the error begins with this
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

using testing::peak_resident_kib;

class ADeclaredSizeTheDataCannotHold : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ADeclaredSizeTheDataCannotHold, IsRefusedAtOnce) {
  const Bytes bytes = GetParam().make();
  const long peak_before = peak_resident_kib();
  auto r = image_decode::decode(bytes, GetParam().format);
  const long grew = peak_resident_kib() - peak_before;
  ASSERT_FALSE(r) << bytes.size() << " bytes decoded as " << r->width << "x" << r->height;
  EXPECT_EQ(r.error().message.rfind(GetParam().error_start, 0), 0u) << r.error().message;
  // The declared images need hundreds of MiB: refused before their buffer was filled, the process's
  // high-water mark barely moves.
  EXPECT_LT(grew, 64 * 1024) << "KiB";
}

Bytes cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ADeclaredSizeTheDataCannotHold,
    ::testing::Values(
        RefusedCase{"JpegBaseline", Format::Jpeg,
                    [] { return declare_jpeg_size(encode_jpeg(16, 16, true, false), 8192, 8191); },
                    "jpeg: "},
        RefusedCase{"JpegProgressive", Format::Jpeg,
                    [] { return declare_jpeg_size(encode_jpeg(16, 16, true, true), 8192, 8191); }, "jpeg: "},
        // Cut Huffman data is refused where it runs out, before the rest of the rows are made.
        RefusedCase{"JpegCutShort", Format::Jpeg,
                    [] {
                      Bytes j = encode_jpeg(512, 512, true, false);
                      return cut(j, j.size() / 2);
                    },
                    "jpeg: "},
        RefusedCase{"WebpLossy", Format::Webp,
                    [] { return declare_webp_size(encode_webp(16, 16, true, false), 8192, 8191); },
                    "webp: "},
        RefusedCase{"WebpLossless", Format::Webp,
                    [] { return declare_webp_size(encode_webp(16, 16, true, true), 8192, 8191); },
                    "webp: "},
        RefusedCase{"WebpCutShort", Format::Webp,
                    [] {
                      Bytes w = encode_webp(512, 512, true, false);
                      return cut(w, w.size() / 2);
                    },
                    "webp: file is cut short ("}),
    [](const auto& info) { return std::string(info.param.name); });

// The header-only cases give the exact message, bytes and declared size included.
TEST(DeclaredSize, TheMessageNamesTheBytesAndTheSize) {
  const Bytes jpeg = declare_jpeg_size(encode_jpeg(16, 16, true, false), 8192, 8191);
  auto j = image_decode::decode(jpeg, Format::Jpeg);
  ASSERT_FALSE(j);
  EXPECT_EQ(j.error().message, "jpeg: " + std::to_string(jpeg.size()) + " bytes cannot hold 8192x8191 pixels");
  const Bytes webp = declare_webp_size(encode_webp(16, 16, true, false), 8192, 8191);
  auto w = image_decode::decode(webp, Format::Webp);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message, "webp: " + std::to_string(webp.size()) + " bytes cannot hold 8192x8191 pixels");
}

// Solid pictures compress close to each coder's limit; the bounds must still let them through.
TEST(DeclaredSize, HighlyCompressedRealImagesStillDecode) {
  struct Case {
    const char* name;
    Format format;
    std::function<Bytes()> make;
    std::uint32_t w, h;
  } cases[] = {
      {"jpeg_baseline_2048", Format::Jpeg, [] { return encode_jpeg(2048, 2048, false, false); }, 2048, 2048},
      {"jpeg_progressive_2048", Format::Jpeg, [] { return encode_jpeg(2048, 2048, false, true); }, 2048, 2048},
      {"jpeg_arithmetic_1024", Format::Jpeg, [] { return encode_jpeg(1024, 1024, false, false, true); }, 1024,
       1024},
      {"jpeg_tall_narrow", Format::Jpeg, [] { return encode_jpeg(8, 4096, false, false); }, 8, 4096},
      {"jpeg_1x1", Format::Jpeg, [] { return encode_jpeg(1, 1, false, false); }, 1, 1},
      {"webp_lossy_2048", Format::Webp, [] { return encode_webp(2048, 2048, false, false); }, 2048, 2048},
      {"webp_lossless_2048", Format::Webp, [] { return encode_webp(2048, 2048, false, true); }, 2048, 2048},
      {"webp_lossless_noise_64", Format::Webp, [] { return encode_webp(64, 64, true, true); }, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    auto r = image_decode::decode(bytes, c.format);
    ASSERT_TRUE(r) << r.error().message << " (" << bytes.size() << " bytes)";
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
    EXPECT_EQ(r->rgba.size(), std::size_t{c.w} * c.h * 4);
  }
}

// A file whose only fault is a missing end marker keeps reading, as before.
TEST(DeclaredSize, AJpegWithoutItsEndMarkerStillDecodes) {
  Bytes jpeg = encode_jpeg(64, 64, true, false);
  ASSERT_EQ(jpeg[jpeg.size() - 2], 0xff);
  ASSERT_EQ(jpeg[jpeg.size() - 1], 0xd9);
  jpeg.resize(jpeg.size() - 2);
  auto r = image_decode::decode(jpeg, Format::Jpeg);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->height, 64u);
}

}  // namespace
}  // namespace ovk
