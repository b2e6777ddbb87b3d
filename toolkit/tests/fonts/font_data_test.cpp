#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "fonts/font_tree.hpp"
#include "os_error.hpp"
#include "ovk/color.hpp"
#include "ovk/font_handle.hpp"
#include "ovk/render/software_canvas.hpp"
#include "support/peak_memory.hpp"
#include "system_fonts.hpp"
#include "text_shaping.hpp"

extern const unsigned char ovk_stored_font[];
extern const std::size_t ovk_stored_font_size;

namespace ovk {
namespace {

using testing::FontTree;

using testing::peak_resident_kib;

// Maps `path` on another thread and gives up after a few seconds, so a read that waits on a FIFO fails the
// test instead of hanging it.
std::expected<FontBytes, std::string> map_with_deadline(const std::string& path) {
  auto mapped = std::async(std::launch::async, [path] { return FontData::map_file(path); });
  if (mapped.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "mapping waits on " << path;
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // the waiting open sees a writer
    if (fd >= 0) ::close(fd);
  }
  return mapped.get();
}

const std::string kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct RefusedFile {
  const char* name;
  std::function<void(FontTree&, const std::string& path)> make;
  std::string error;
};

void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

class NoFontFile : public ::testing::TestWithParam<RefusedFile> {};

// Whatever is at the path, the answer comes at once and says why, and nothing of the size the file claims
// is allocated or touched.
TEST_P(NoFontFile, IsRefusedAtOnceWithItsReason) {
  FontTree tree;
  GetParam().make(tree, kFontPath);
  const long peak_before = peak_resident_kib();
  auto r = map_with_deadline(tree.real_path(kFontPath));
  const long grew = peak_resident_kib() - peak_before;
  ASSERT_FALSE(r) << (*r)->size() << " bytes";
  EXPECT_EQ(r.error(), GetParam().error);
  EXPECT_LT(grew, 32 * 1024) << "KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoFontFile,
    ::testing::Values(
        RefusedFile{"missing", [](FontTree&, const std::string&) {}, os_error_text(ENOENT)},
        RefusedFile{"directory", [](FontTree& t, const std::string& p) { t.mkdir(p); }, "not a regular file"},
        RefusedFile{"fifo", [](FontTree& t, const std::string& p) { t.mkfifo(p); }, "not a regular file"},
        RefusedFile{"empty", [](FontTree& t, const std::string& p) { t.write(p, {}); }, "empty file"},
        RefusedFile{"one_byte_over_the_cap",
                    [](FontTree& t, const std::string& p) { t.sparse(p, FontData::kMaxFileBytes + 1); },
                    "file is too large (67108865 bytes, at most 67108864)"},
        RefusedFile{"far_over_the_cap",
                    [](FontTree& t, const std::string& p) { t.sparse(p, std::uint64_t{1} << 40); },
                    "file is too large (1099511627776 bytes, at most 67108864)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of exactly the cap is taken, and only mapped: its pages are not brought in by taking it.
TEST(FontData, AFileOfExactlyTheCapIsMappedNotRead) {
  FontTree tree;
  tree.sparse(kFontPath, FontData::kMaxFileBytes);
  const long peak_before = peak_resident_kib();
  auto r = FontData::map_file(tree.real_path(kFontPath));
  ASSERT_TRUE(r) << r.error();
  EXPECT_LT(peak_resident_kib() - peak_before, 32 * 1024) << "KiB";
  EXPECT_TRUE((*r)->mapped());
  ASSERT_EQ((*r)->size(), FontData::kMaxFileBytes);
  EXPECT_EQ((*r)->bytes().back(), 0);
}

TEST(FontData, TheStoredFontIsViewedWhereItLies) {
  const FontBytes& stored = system_fonts::stored_font_bytes();
  EXPECT_EQ(stored->data(), ovk_stored_font);
  EXPECT_EQ(stored->size(), ovk_stored_font_size);
  EXPECT_FALSE(stored->mapped());
}

TEST(FontData, AVectorIsKeptAsGiven) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  FontBytes b = FontData::from_vector(bytes);
  EXPECT_TRUE(std::equal(b->begin(), b->end(), bytes.begin(), bytes.end()));
  EXPECT_FALSE(b->mapped());
  EXPECT_TRUE(FontData::from_vector({})->empty());
  EXPECT_FALSE(FontHandle::parse(FontData::from_vector({}), 0));
}

// A face parsed from a mapped file shapes and draws exactly like one parsed from the same file read into
// memory, and keeps working after every other holder of the bytes is gone.
TEST(FontData, AMappedFontShapesAndDrawsLikeOneReadWhole) {
  FontTree tree;
  tree.link(kFontPath, testing::kDejaVu);
  system_fonts::FontLibrary bare(tree.files());
  auto mapped_bytes = system_fonts::FontFiles::under_root(tree.root()).read(kFontPath);
  ASSERT_TRUE(mapped_bytes) << mapped_bytes.error();
  ASSERT_TRUE((*mapped_bytes)->mapped());
  const std::vector<std::uint8_t> whole = testing::read_file(testing::kDejaVu);
  ASSERT_TRUE(std::equal((*mapped_bytes)->begin(), (*mapped_bytes)->end(), whole.begin(), whole.end()));

  auto mapped = FontHandle::parse(std::move(*mapped_bytes), 0);
  ASSERT_TRUE(mapped) << mapped.error();
  FontRef read = testing::parse_file(testing::kDejaVu);
  ASSERT_TRUE(read);
  EXPECT_EQ((*mapped)->family_name(), read->family_name());

  const std::string text = "Mapped fonts: fi ffl \u00e9\u00df 0123";
  auto a = text_shaping::shape_run(text, (*mapped)->bytes(), 0, 20, false);
  auto b = text_shaping::shape_run(text, read->bytes(), 0, 20, false);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].glyph_id, b[i].glyph_id) << i;
    EXPECT_EQ(a[i].x_advance, b[i].x_advance) << i;
  }

  render::SoftwareCanvas with_mapped(300, 40, bare), with_read(300, 40, bare);
  with_mapped.draw_text(text, kBlack, *mapped, 2, 28, 20);
  with_read.draw_text(text, kBlack, read, 2, 28, 20);
  EXPECT_TRUE(std::any_of(with_mapped.pixels().begin(), with_mapped.pixels().end(), [](auto v) { return v; }));
  EXPECT_TRUE(std::equal(with_mapped.pixels().begin(), with_mapped.pixels().end(), with_read.pixels().begin(),
                         with_read.pixels().end()));
}

// The library over the real filesystem maps what it finds.
TEST(FontData, TheLibraryMapsItsFiles) {
  FontTree tree;
  tree.link(kFontPath, testing::kDejaVu);
  system_fonts::FontLibrary lib(system_fonts::FontFiles::under_root(tree.root()));
  EXPECT_EQ(lib.primary_font()->family_name(), "DejaVu Sans");
  EXPECT_TRUE(lib.primary_font()->bytes()->mapped());
  auto slot = lib.load_fallback_font_bytes(10);
  ASSERT_TRUE(slot);
  EXPECT_TRUE((*slot)->mapped());
}

}  // namespace
}  // namespace ovk
