// Files far larger than their kind ever is, and image headers that declare more pixels than their data
// can hold: each is refused at once, before memory is spent on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ovk/image_decode.hpp"
#include "ovk/theme/error.hpp"
#include "ovk/theme/theme.hpp"
#include "support/scratch_dir.hpp"
#include "theme/read_file.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;

using ScratchDir = testing::ScratchDir;

// Sizes the file with ftruncate and writes no data, so a 2 GiB case takes almost no disk where the
// file system supports holes. It has to return void, because a failing ASSERT leaves it through a
// bare return; the calling test carries on after that.
void make_sparse(const fs::path& p, off_t size) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

struct SparseCase {
  const char* name;
  const char* file;  // inside the scratch directory
  off_t size;
};

TEST(FileLimits, HugeFilesAreRefusedAsTooLarge) {
  // The shift binds tighter than the bitwise or, so the first size is 16 MiB + 1 = 16777217 bytes;
  // the last is 128 MiB + 1 = 134217729. The operand is an off_t before it is shifted because 2 <<
  // 30 does not fit a 32-bit int.
  const SparseCase cases[] = {
      {"theme_document_just_over", "theme.json", off_t{16} << 20 | 1},
      {"theme_document_2_gib", "theme.json", off_t{2} << 30},
      {"wallpaper_2_gib", "wall.png", off_t{2} << 30},
      {"wallpaper_just_over", "wall.jpg", (off_t{128} << 20) + 1},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    make_sparse(dir.path() / c.file, c.size);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // A theme is loaded by its directory, to which the loader adds theme.json itself, while an
    // image is decoded by its full path. Their error types differ, so both are reduced to one
    // string for the shared check below.
    if (fs::path(c.file).extension() == ".json") {
      auto theme = theme::load_theme_file(dir.path());
      ASSERT_FALSE(theme);
      error = theme::to_string(theme.error());
    } else {
      auto image = image_decode::decode_file(dir.path() / c.file);
      ASSERT_FALSE(image);
      error = image.error().message;
    }
    // Matched as a substring that stops at "at most ", so a loader may put its own words in front
    // and the cap's value is not pinned here.
    EXPECT_NE(error.find("file is too large (" + std::to_string(c.size) + " bytes, at most "),
              std::string::npos)
        << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "refused without reading";
  }
}

TEST(FileLimits, AFileAtTheCapIsRead) {
  ScratchDir dir;
  make_sparse(dir.path() / "f", 4096);
  // The cap is inclusive: a file of 4096 bytes passes a cap of 4096 and is refused by one of 4095.
  struct Case {
    std::size_t cap;
    bool ok;
  } cases[] = {{4096, true}, {4095, false}};
  for (const Case& c : cases) {
    auto r = theme::detail::read_file(dir.path() / "f", c.cap);
    ASSERT_EQ(r.has_value(), c.ok) << c.cap;
    if (c.ok) {
      EXPECT_EQ(r->size(), 4096u);
    } else {
      EXPECT_EQ(r.error(), "file is too large (4096 bytes, at most 4095)");
    }
  }
}

// Signature, IHDR declaring 8192 × 8191 RGBA, a 12-byte start of a zlib stream, IEND: 69 bytes.
const std::vector<std::uint8_t> kTinyHugePng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x1f, 0xff, 0x08, 0x06, 0x00, 0x00,
    0x00, 0xc8, 0x45, 0xb4, 0x2e, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x60, 0x18, 0x05, 0xa3, 0x60, 0x14, 0x0c, 0x77, 0x00, 0x90, 0x87, 0x8b,
    0xe8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// A solid image compresses close to deflate's limit: the check must still let it through.
std::vector<std::uint8_t> encode_solid_png(std::uint32_t w, std::uint32_t h, std::uint8_t color_type,
                                           std::uint8_t channels) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 9);
  // Zeroing also sets the compression, filter and interlace methods to 0, so the image is not
  // interlaced.
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = 8;
  ihdr.color_type = color_type;
  spng_set_ihdr(ctx.get(), &ihdr);
  // The channel count must agree with color_type, since the encoder checks the buffer's length
  // against the header. Widening w first keeps the product in size_t: 2048 x 2048 x 4 is 16777216
  // bytes.
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * channels, 0);
  EXPECT_EQ(spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
            0);
  std::size_t len = 0;
  int err = 0;
  // The finished buffer belongs to the caller and is released with free; the returned vector
  // copies it before out goes away.
  std::unique_ptr<void, decltype(&std::free)> out(spng_get_png_buffer(ctx.get(), &len, &err), &std::free);
  EXPECT_EQ(err, 0);
  const auto* b = static_cast<const std::uint8_t*>(out.get());
  return {b, b + len};
}

// The declared pixels would take about 268 MB as RGBA, while deflate, which expands at most about
// 1032:1, could get only some 71 KB out of 69 bytes. The exact message shows that this bound
// refused the image, not a later decoding error.
TEST(PngHeaderBound, DataTooShortForTheDeclaredImageIsRefusedFirst) {
  const auto start = std::chrono::steady_clock::now();
  auto r = image_decode::decode(kTinyHugePng, image_decode::Format::Png);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "png: 69 bytes cannot hold 8192x8191 pixels");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(PngHeaderBound, HighlyCompressedRealImagesStillDecode) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::uint8_t color_type, channels;
  } cases[] = {
      {"rgba_2048", 2048, 2048, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4},
      {"gray_4096x1024", 4096, 1024, SPNG_COLOR_TYPE_GRAYSCALE, 1},
      {"rgb_1x1", 1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = encode_solid_png(c.w, c.h, c.color_type, c.channels);
    auto r = image_decode::decode(png, image_decode::Format::Png);
    ASSERT_TRUE(r) << r.error().message << " (" << png.size() << " bytes)";
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
  }
}

}  // namespace
}  // namespace ovk
