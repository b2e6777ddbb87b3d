// Album art without a network: cache names, fitting, decoding and local files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "mpris/art.hpp"
#include "mpris/support.hpp"
#include "support/test_env.hpp"

namespace halvoris::mpris::art {
namespace {

using halvoris::testing::ScratchDir;
using mpris::testing::encode_png;

// Exercises the parts of album art that need no server: naming cache files, scaling, decoding
// bytes in memory and reading local files. Test images are built in memory, and the local-file
// tests write them to a scratch directory before loading them by URL. Failures come back as error
// texts, so the tests check how the text begins or, where it is fixed, all of it. Loaded and
// decoded art shares one rule: the longer side becomes 512 pixels.
std::string as_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The exact value is pinned because it names files that outlive the process; with another hash,
// art already cached would no longer be found.
TEST(CacheName, IsTheSipHashOfTheUrlInSixteenLowercaseDigits) {
  EXPECT_EQ(cache_key("abc"), 0xef09e0f4895a251dULL);
  EXPECT_EQ(cache_file_name("abc"), "ef09e0f4895a251d.bin");
  // SipHash works on eight-byte words, so the lengths 0, 7 and 8 and a longer URL cover no word, a
  // partial one, a full one and several.
  for (const char* url : {"", "1234567", "12345678", "https://example.org/cover.png?size=large&v=2"}) {
    SCOPED_TRACE(url);
    auto name = cache_file_name(url);
    // Sixteen digits plus the four characters of ".bin"; a key with leading zeros must be padded
    // to reach this.
    ASSERT_EQ(name.size(), 20u);
    EXPECT_EQ(name.substr(16), ".bin");
    // The first character outside the lowercase hex set must be the dot at index 16, so an
    // uppercase digit or a blank would be found earlier.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
  }
  EXPECT_NE(cache_key("http://a/1"), cache_key("http://a/2"));
}

// Without a cache home there is no directory at all, rather than a path relative to the working
// directory.
TEST(CacheDir, LivesUnderTheCacheHome) {
  EXPECT_EQ(cache_dir(std::filesystem::path("/home/u/.cache")), std::filesystem::path("/home/u/.cache/halvoris/mpris-art"));
  EXPECT_EQ(cache_dir(std::nullopt), std::nullopt);
}

// Small images are enlarged too: 3x2 becomes 512x341, from 2 * 512 / 3 = 341.3. For 1000x333 the
// short side is 333 * 512 / 1000 = 170.5 less a little, giving 170. At 4000x1 it would be 0.128,
// but a side does not go below 1.
TEST(FitSize, LongerSideBecomes512) {
  struct Case {
    std::uint32_t w, h, want_w, want_h;
  } cases[] = {
      {300, 300, 512, 512}, {1000, 500, 512, 256}, {1, 1000, 1, 512},  {1000, 333, 512, 170},
      {512, 512, 512, 512}, {4000, 1, 512, 1},     {3, 2, 512, 341},   {2, 3, 341, 512},
  };
  for (const auto& c : cases) {
    auto [w, h] = fit_size(c.w, c.h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

// A 1 × 1 GIF: with its graphics-control block the only pixel is transparent, without it white.
const std::string kGifTransparent(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);
// The length is passed because the data contains zero bytes, at which a plain C string would end.
// It is 35, the 43 above less the eight bytes of the control block left out here.
const std::string kGifWhite(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    35);

// Covers colour and grey input, 8 and 16 bits deep, and both GIFs. Whatever the source format, the
// result must have four bytes per pixel, with grey 0x80 still 0x80 in red.
TEST(DecodeArt, GivesStraightRgbaFittedTo512) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t w, h;
    std::uint8_t r, a;  // of the first pixel
  } cases[] = {
      {"Rgba300", encode_png(300, 300), 512, 512, 0, 255},
      {"Wide", encode_png(1000, 500), 512, 256, 0, 255},
      {"Gray8", encode_png(20, 10, true, 8), 512, 256, 0x80, 255},
      {"Gray16", encode_png(10, 20, true, 16), 256, 512, 0x80, 255},
      {"GifTransparent", {kGifTransparent.begin(), kGifTransparent.end()}, 512, 512, 0, 0},
      {"GifOpaque", {kGifWhite.begin(), kGifWhite.end()}, 512, 512, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto art = decode_art(c.bytes);
    ASSERT_TRUE(art) << art.error();
    EXPECT_EQ(art->width, c.w);
    EXPECT_EQ(art->height, c.h);
    // Checked with ASSERT because the lines below dereference it.
    ASSERT_TRUE(art->pixels);
    // Starting from size_t keeps the product out of 32-bit arithmetic. The Wide case needs 512 *
    // 256 * 4 = 524288 bytes.
    ASSERT_EQ(art->pixels->rgba.size(), std::size_t{c.w} * c.h * 4);
    EXPECT_EQ(art->pixels->width, c.w);
    EXPECT_EQ(art->pixels->rgba[0], c.r);
    // Pixels are stored as red, green, blue, alpha, so index 3 is the alpha of the first pixel; it
    // is 0 for the transparent GIF.
    EXPECT_EQ(art->pixels->rgba[3], c.a);
  }
}

TEST(DecodeArt, NonImagesFailWithTheDecodePrefix) {
  auto png = encode_png(8, 8);
  // A PNG's signature and header chunk take 33 bytes, so 40 bytes keep a valid header and end
  // before the pixel data is complete.
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
  for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'<', 'h', 't', 'm', 'l', '>'},
                            truncated}) {
    auto art = decode_art(bytes);
    ASSERT_FALSE(art);
    EXPECT_TRUE(art.error().starts_with("decode: ")) << art.error();
  }
}

// Headers that promise far more pixels than any art needs; nothing past them is valid.
std::vector<std::uint8_t> claiming(std::string header, std::size_t pad = 64) {
  // The zero padding gives a reader something to read after the header, so the stated size and not
  // a short input is what stops it.
  header.append(pad, '\0');
  return {header.begin(), header.end()};
}

TEST(DecodeArt, HugeStatedSizesAreRefusedBeforeDecoding) {
  auto png = encode_png(1, 1);
  // Bytes 16 to 23 hold width and height, four bytes each, highest first. Setting bytes 17 and 21
  // to 1 gives 0x00010000 twice. The chunk's checksum is not updated, yet the error must still be
  // about the size.
  for (int i = 16; i < 24; ++i) png[static_cast<std::size_t>(i)] = i % 4 == 1 ? 0x01 : 0x00;  // 65536 × 65536
  // The byte order differs by format: JPEG states the height before the width, so 0x3000 then
  // 0x2000 reads as 8192x12288, while GIF puts the low byte first, so ff ff 00 10 reads as
  // 65535x4096.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"Png", png, "decode: image of 65536x65536 pixels is too large"},
      {"Jpeg",
       claiming(std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x30\x00\x20\x00", 17)),
       "decode: image of 8192x12288 pixels is too large"},
      {"Gif", claiming(std::string("GIF89a\xff\xff\x00\x10", 10)), "decode: image of 65535x4096 pixels is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto art = decode_art(c.bytes);
    ASSERT_FALSE(art);
    EXPECT_EQ(art.error(), c.error);
  }
}

// Puts the same 4x2 PNG under two names, one containing the literal characters "%20", so a loader
// that decoded the URL would miss that file.
class LocalArt : public ::testing::Test {
 protected:
  void SetUp() override {
    auto png = encode_png(4, 2);
    halvoris::testing::write_file(dir.path() / "cover.png", as_text(png));
    halvoris::testing::write_file(dir.path() / "with%20space.png", as_text(png));
  }
  ScratchDir dir;
};

TEST_F(LocalArt, FileUrlsNameThePathAsWritten) {
  const std::string d = dir.path().string();
  // Nothing in the path is interpreted: a host such as localhost stays part of it and then cannot
  // be read. The scheme is compared with its case, so "HTTP" is unsupported and causes no request.
  struct Case {
    std::string url;
    std::string error_prefix;  // empty: art
  } cases[] = {
      {"file://" + d + "/cover.png", ""},
      {"file:" + d + "/cover.png", ""},
      {"file://" + d + "/with%20space.png", ""},
      {"file://" + d + "/with space.png", "read " + d + "/with space.png: "},
      {"file://localhost" + d + "/cover.png", "read localhost" + d + "/cover.png: "},
      {"HTTP://example.org/a.png", "unsupported scheme: HTTP://example.org/a.png"},
      {"ftp://example.org/a.png", "unsupported scheme: ftp://example.org/a.png"},
      {"data:image/png;base64,AAAA", "unsupported scheme: data:image/png;base64,AAAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto art = load(c.url, std::nullopt);
    if (c.error_prefix.empty()) {
      ASSERT_TRUE(art) << art.error();
      // 4x2 scaled to the longer side of 512 gives 512x256.
      EXPECT_EQ(art->width, 512u);
      EXPECT_EQ(art->height, 256u);
    } else {
      ASSERT_FALSE(art);
      EXPECT_TRUE(art.error().starts_with(c.error_prefix)) << art.error();
    }
  }
}

TEST_F(LocalArt, OnlyRegularFilesWithinTheLimitAreRead) {
  const auto fifo = dir.path() / "fifo";
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir.path() / "big.png";
  const auto exact = dir.path() / "exact.bin";
  // One file at the limit and one a single byte over it fix the boundary: kMaxBody itself is still
  // accepted.
  for (auto [path, size] : {std::pair{big, kMaxBody + 1}, std::pair{exact, kMaxBody}}) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the large files cost almost no disk space or time.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  // /dev/zero has no end and reports no useful size, so it must be refused for its kind or cut off
  // while reading; a check of the stated size would let it through.
  struct Case {
    std::filesystem::path path;
    bool reads;
  } cases[] = {{fifo, false}, {dir.path(), false}, {big, false}, {exact, true}, {"/dev/zero", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto bytes = read_art_file(c.path.string());
    EXPECT_EQ(bytes.has_value(), c.reads) << (bytes ? "" : bytes.error());
    if (bytes) {
      // The file at the limit has to arrive whole, not cut short.
      EXPECT_EQ(bytes->size(), kMaxBody);
    } else {
      EXPECT_TRUE(bytes.error().starts_with("read " + c.path.string() + ": ")) << bytes.error();
    }
  }
  // Nothing above may wait for a writer of the FIFO.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace halvoris::mpris::art
