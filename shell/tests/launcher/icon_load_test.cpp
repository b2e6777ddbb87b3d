// Icon files of every supported kind decode at a requested size into the expected pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/icon_cache.hpp"
#include "launcher/icon_fixtures.hpp"
#include "launcher/icon_limits.hpp"
#include "support/test_env.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

namespace fx = testing::icons;
using fx::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// Colour is zero as well as alpha: the tests compare all four channels, so a clear pixel with
// leftover colour fails.
constexpr Rgba kClear{0, 0, 0, 0};

// Does no bounds check; callers must first know that `rgba` holds width * height * 4 bytes and
// that the point lies inside.
Rgba pixel(const ovk::Image& img, std::uint32_t x, std::uint32_t y) {
  Rgba c{};
  std::memcpy(c.data(), &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4], 4);
  return c;
}

// A point in the decoded image, after scaling, and not in the source file.
struct Probe {
  std::uint32_t x, y;
  Rgba want;
};

// Halves: red on the left, blue on the right.
ovk::Image halves(std::uint32_t w, std::uint32_t h) {
  // At width 64 column 31 is the last red one and 32 the first blue; an odd width gives the extra
  // column to blue.
  return fx::paint(w, h, [w](std::uint32_t x, std::uint32_t) { return x < w / 2 ? kRed : kBlue; });
}

// The viewBox equals the size, so the rectangle covers the whole picture at any scale. `fill` goes
// in verbatim, so it can be a hex colour or a name.
std::string svg_rect(int w, int h, const char* fill) {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
                     R"(<rect width="{0}" height="{1}" fill="{2}"/></svg>)",
                     w, h, fill);
}

// Only the header and the colour table; `xpm16` adds the pixel rows and the closing brace. The
// space is a real pixel character here, meaning clear, and "dark gray" checks a colour name of two
// words.
const char* kXpm16 = R"(/* XPM */
static char *icon[] = {
/* columns rows colors chars-per-pixel */
"16 16 3 1 ",
"  c None",
". c #FF0000",
"X c dark gray",
)";

std::string xpm16() {
  std::string s = kXpm16;
  // Each row must be exactly 16 characters, as the header says. Rows 0 to 7 are red; rows 8 to 15
  // are eight grey pixels, then eight clear ones, which is why the probes at (3, 12) and (12, 12)
  // differ.
  for (int y = 0; y < 16; ++y) s += y < 8 ? "\"................\",\n" : "\"XXXXXXXX        \",\n";
  return s + "};\n";
}

struct LoadCase {
  const char* name;
  const char* file;
  // A function, so the file is encoded when its test runs and not while the cases are being
  // registered.
  std::function<std::string()> content;
  std::uint32_t size;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> want_size;  // none: no icon
  std::vector<Probe> probes;
  // Largest difference allowed per channel; 0 asks for exact pixels.
  int margin = 0;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Every case gets a fresh fixture and so its own directory, which lets several cases use the same
// file name.
class LoadIcon : public ::testing::TestWithParam<LoadCase> {
 protected:
  testing::ScratchDir dir;
};

TEST_P(LoadIcon, DecodesAtSize) {
  const auto& c = GetParam();
  const auto path = dir.path() / c.file;
  testing::write_file(path, c.content());
  const auto img = load_icon(path, c.size);
  if (!c.want_size) {
    // The message is evaluated only when the check fails, which is when `img` holds a value, so
    // the dereference is valid.
    EXPECT_FALSE(img.has_value()) << img->width << "x" << img->height;
    return;
  }
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, c.want_size->first);
  EXPECT_EQ(img->height, c.want_size->second);
  // Has to stop the test on a mismatch, because `pixel` below indexes the buffer unchecked.
  ASSERT_EQ(img->rgba.size(), static_cast<std::size_t>(img->width) * img->height * 4);
  for (const Probe& p : c.probes) {
    const Rgba got = pixel(*img, p.x, p.y);
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_NEAR(got[ch], p.want[ch], c.margin) << "at " << p.x << "," << p.y << " channel " << ch;
  }
}

// Sizes follow from fitting the longer side to the request: 256x128 at 64 is scaled by 1/4 to
// 64x32. A 4096x1 band at 64 would be 1/64 of a pixel high, yet one row must remain. XPM is the
// exception and stays 16x16 when 64 is asked for. Scaled cases probe well away from the colour
// edge, where resampling mixes red and blue; only the unscaled PNG checks columns 31 and 32. The
// JPEG cases get a margin of 12 because that format is lossy even at quality 100.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadIcon,
    ::testing::Values(
        LoadCase{"PngExactSizeIsUnscaled", "a.png", [] { return fx::text_of(fx::encode_png(halves(64, 64))); }, 64,
                 std::pair{64u, 64u}, {{0, 0, kRed}, {31, 10, kRed}, {32, 10, kBlue}, {63, 63, kBlue}}, 0},
        LoadCase{"PngWideFitsInside", "wide.png", [] { return fx::text_of(fx::encode_png(halves(256, 128))); }, 64,
                 std::pair{64u, 32u}, {{4, 16, kRed}, {60, 16, kBlue}}, 2},
        LoadCase{"PngSmallIsEnlarged", "small.png",
                 [] { return fx::text_of(fx::encode_png(fx::paint(16, 16, [](auto, auto) { return Rgba{0, 255, 0, 128}; }))); },
                 32, std::pair{32u, 32u}, {{0, 0, {0, 255, 0, 128}}, {16, 16, {0, 255, 0, 128}}}, 1},
        LoadCase{"PngUpperCaseExtension", "A.PNG", [] { return fx::text_of(fx::encode_png(halves(8, 8))); }, 8,
                 std::pair{8u, 8u}, {{0, 0, kRed}}, 0},
        LoadCase{"JpegFitsInside", "photo.jpg", [] { return fx::text_of(fx::encode_jpeg(halves(64, 32))); }, 32,
                 std::pair{32u, 16u}, {{3, 8, kRed}, {28, 8, kBlue}}, 12},
        LoadCase{"JpegLongExtension", "photo.jpeg", [] { return fx::text_of(fx::encode_jpeg(halves(32, 32))); }, 32,
                 std::pair{32u, 32u}, {{3, 3, kRed}, {28, 28, kBlue}}, 12},
        LoadCase{"WebpFitsInside", "pic.webp", [] { return fx::text_of(fx::encode_webp(halves(100, 100))); }, 50,
                 std::pair{50u, 50u}, {{5, 25, kRed}, {45, 25, kBlue}}, 2},
        LoadCase{"GifFirstFrameWithTransparency", "anim.gif",
                 [] {
                   std::vector<std::uint8_t> idx(20 * 10);
                   // `i % 20` is the column, so the left ten are index 1, red, and the right ten
                   // index 0. Index 0 is green in the palette but passed as transparent, so a
                   // decoder that ignores transparency shows green at (17, 5) and fails.
                   for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = (i % 20) < 10 ? 1 : 0;
                   return fx::text_of(fx::encode_gif(20, 10, {{0, 255, 0, 255}, kRed}, idx, 0));
                 },
                 20, std::pair{20u, 10u}, {{2, 5, kRed}, {17, 5, kClear}}, 2},
        LoadCase{"SvgLongerSideTakesSize", "logo.svg", [] { return svg_rect(100, 50, "#0000ff"); }, 64,
                 std::pair{64u, 32u}, {{32, 16, kBlue}}, 1},
        LoadCase{"SvgTextInPngFile", "icon.png", [] { return "\n\n  \r\n\t" + svg_rect(40, 40, "#ff0000"); }, 20,
                 std::pair{20u, 20u}, {{10, 10, kRed}}, 1},
        LoadCase{"SvgWithXmlDeclarationInUnknownExtension", "icon.ico",
                 [] { return "<?xml version=\"1.0\"?>\n" + svg_rect(10, 10, "#0000ff"); }, 10, std::pair{10u, 10u},
                 {{5, 5, kBlue}}, 1},
        // Entities declared in the document, as drawing programs write them.
        LoadCase{"SvgWithXmlEntities", "drawn.svg",
                 [] {
                   // Both entities matter: `&ns;` puts the elements in the SVG namespace and
                   // `&green;` gives the colour, so without expansion the green probe cannot pass.
                   return std::string(R"(<?xml version="1.0"?>)"
                                      R"(<!DOCTYPE svg [<!ENTITY green "#00ff00"><!ENTITY ns "http://www.w3.org/2000/svg">]>)"
                                      R"(<svg xmlns="&ns;" width="10" height="10" viewBox="0 0 10 10">)"
                                      R"(<rect width="10" height="10" fill="&green;"/></svg>)");
                 },
                 10, std::pair{10u, 10u}, {{5, 5, {0, 255, 0, 255}}}, 1},
        LoadCase{"SvgUpperCaseExtensionIsSniffed", "logo.SVG", [] { return svg_rect(10, 10, "#ff0000"); }, 10,
                 std::pair{10u, 10u}, {{5, 5, kRed}}, 1},
        LoadCase{"XpmKeepsItsOwnSize", "old.xpm", [] { return xpm16(); }, 64, std::pair{16u, 16u},
                 {{3, 3, kRed}, {3, 12, {169, 169, 169, 255}}, {12, 12, kClear}}, 0},
        // The widest icons allowed still decode; one pixel wider is refused below.
        LoadCase{"PngAtTheWidthLimit", "band.png",
                 [] { return fx::text_of(fx::encode_png(fx::paint(4096, 1, [](auto, auto) { return kRed; }))); }, 64,
                 std::pair{64u, 1u}, {{32, 0, kRed}}, 2},
        LoadCase{"GifAtTheWidthLimit", "band.gif",
                 [] { return fx::text_of(fx::encode_gif(4096, 1, {kRed}, std::vector<std::uint8_t>(4096, 0), -1)); },
                 64, std::pair{64u, 1u}, {{32, 0, kRed}}, 2},
        // Everything below gives no icon.
        LoadCase{"NoExtension", "icon", [] { return fx::text_of(fx::encode_png(halves(8, 8))); }, 8, std::nullopt, {}},
        LoadCase{"DotFileHasNoExtension", ".png", [] { return fx::text_of(fx::encode_png(halves(8, 8))); }, 8,
                 std::nullopt, {}},
        LoadCase{"NeitherRasterNorSvg", "text.png", [] { return std::string("hello, not an image"); }, 8, std::nullopt,
                 {}},
        LoadCase{"SvgZeroSize", "logo.svg", [] { return svg_rect(10, 10, "red"); }, 0, std::nullopt, {}},
        LoadCase{"BrokenSvg", "logo.svg", [] { return std::string("<svg><rect"); }, 16, std::nullopt, {}},
        LoadCase{"PngWiderThanTheIconLimit", "band.png",
                 [] { return fx::text_of(fx::encode_png(fx::paint(4097, 1, [](auto, auto) { return kRed; }))); }, 64,
                 std::nullopt, {}},
        LoadCase{"GifWiderThanTheIconLimit", "band.gif",
                 [] { return fx::text_of(fx::encode_gif(4097, 1, {kRed}, std::vector<std::uint8_t>(4097, 0), -1)); },
                 64, std::nullopt, {}},
        LoadCase{"JpegNamedPng", "photo.png", [] { return fx::text_of(fx::encode_jpeg(halves(8, 8))); }, 8,
                 std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class LoadIconFiles : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(LoadIconFiles, MissingFileGivesNothing) { EXPECT_FALSE(load_icon(dir.path() / "gone.svg", 64)); }

TEST_F(LoadIconFiles, OnlyRegularFilesAreRead) {
  // A pipe would block a plain read forever; a directory cannot be read at all.
  const auto fifo = dir.path() / "pipe.svg";
  // Must stop the test on failure: with no pipe there, the checks below would pass merely because
  // the file is missing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(load_icon(fifo, 64));
  EXPECT_FALSE(read_icon_file(fifo));
  // The folder carries an icon extension, so its name cannot be the reason it is refused.
  std::filesystem::create_directories(dir.path() / "folder.png");
  EXPECT_FALSE(load_icon(dir.path() / "folder.png", 64));
}

TEST_F(LoadIconFiles, FilesAboveTheSizeLimitAreNotRead) {
  const auto big = dir.path() / "big.svg";
  testing::write_file(big, svg_rect(10, 10, "red"));
  // Shows that the file loads while small, so the later refusal comes from the growth alone.
  EXPECT_TRUE(load_icon(big, 10));
  // Sparse: the size counts, not the disk blocks.
  std::filesystem::resize_file(big, kMaxIconFileBytes + 1);
  // Checked on its own because the growth pads the SVG with zero bytes, which could also make
  // `load_icon` fail while parsing. One byte over the limit is the smallest size that must be
  // refused.
  EXPECT_FALSE(read_icon_file(big));
  EXPECT_FALSE(load_icon(big, 10));
}

TEST_F(LoadIconFiles, SymlinkToARegularFileIsRead) {
  const auto target = dir.path() / "real.svg";
  testing::write_file(target, svg_rect(10, 10, "red"));
  std::filesystem::create_symlink(target, dir.path() / "link.svg");
  // The file type check has to look at the link's target; judged by itself, a link is not a
  // regular file.
  EXPECT_TRUE(load_icon(dir.path() / "link.svg", 10));
}

TEST(PrewarmSize, BySurface) {
  struct Case {
    std::uint32_t w, h;
    float scale;
    std::optional<std::uint32_t> want;
  };
  // The square 1080x1080 surface must give the same 140 as 1080x2400 at scale 1. A zero width or
  // height gives no size at all, not a size of 0.
  for (const Case& c : {Case{1080, 2400, 1, 140}, Case{2400, 1080, 1.5f, 72}, Case{480, 960, 3, 62},
                        Case{1080, 1080, 1, 140}, Case{1920, 1080, 0.5f, 48}, Case{0, 100, 1, std::nullopt},
                        Case{100, 0, 1, std::nullopt}}) {
    // One test covers all the rows, so the message names the inputs of the one that failed.
    EXPECT_EQ(prewarm_size(c.w, c.h, c.scale), c.want) << c.w << "x" << c.h << " at " << c.scale;
  }
}

}  // namespace
}  // namespace halvoris::launcher::icon_cache
