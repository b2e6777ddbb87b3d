#include "system_fonts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "fonts/font_tree.hpp"
#include "support/peak_memory.hpp"
#include "text_shaping.hpp"

namespace ovk::system_fonts {
namespace {

using testing::FontTree;

// A font collection made from whole single-face files: each file is copied after the header and its
// table offsets are moved by where it now starts.
std::vector<std::uint8_t> make_collection(const std::vector<std::vector<std::uint8_t>>& fonts) {
  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24), b[at + 1] = std::uint8_t(v >> 16), b[at + 2] = std::uint8_t(v >> 8),
    b[at + 3] = std::uint8_t(v);
  };
  auto get32 = [](const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
  };
  std::vector<std::uint8_t> out(12 + 4 * fonts.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, std::uint32_t(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    const std::size_t base = out.size();
    put32(out, 12 + 4 * i, std::uint32_t(base));
    out.insert(out.end(), fonts[i].begin(), fonts[i].end());
    const std::size_t tables = std::size_t(fonts[i][4]) << 8 | fonts[i][5];
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t rec = base + 12 + 16 * t + 8;
      put32(out, rec, get32(out, rec) + std::uint32_t(base));
    }
  }
  return out;
}

TEST(PrimaryFont, WithoutAnyCandidateIsTheStoredFont) {
  FontTree tree;
  FontLibrary lib(tree.files());
  const FontRef& f = lib.primary_font();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->bytes(), stored_font_bytes());
  EXPECT_EQ(f->family_name(), "Sora");
  EXPECT_EQ(f->face_index(), 0u);
  // The stored font is an OpenType font with CFF outlines.
  ASSERT_GE(f->bytes()->size(), 4u);
  EXPECT_TRUE(std::equal(f->bytes()->begin(), f->bytes()->begin() + 4, "OTTO"));
}

TEST(PrimaryFont, OnlyDejaVuInstalledGivesDejaVuAsPrimaryAndInSlotTen) {
  FontTree tree;
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  EXPECT_EQ(lib.primary_font()->family_name(), "DejaVu Sans");
  auto slot = lib.load_fallback_font(10);
  ASSERT_TRUE(slot);
  EXPECT_EQ((*slot)->family_name(), "DejaVu Sans");
}

struct BadCandidate {
  const char* name;
  std::function<void(FontTree&, const std::string& path)> make;
};

void PrintTo(const BadCandidate& c, std::ostream* os) { *os << c.name; }

using testing::peak_resident_kib;

class UnusableFirstCandidate : public ::testing::TestWithParam<BadCandidate> {};

// The first existing candidate decides: when it cannot be read or parsed the stored font is used, even
// though a later candidate would have been fine. What is no font file is turned down at once: a FIFO
// without a writer does not hang the first use, a huge file is not read into memory.
TEST_P(UnusableFirstCandidate, GivesTheStoredFont) {
  FontTree tree;
  const std::string first = "/usr/share/fonts/opentype/sora/Sora-Regular.otf";
  GetParam().make(tree, first);
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  const long peak_before = peak_resident_kib();
  auto primary = std::async(std::launch::async, [&lib] { return lib.primary_font(); });
  if (primary.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the first use waits on " << GetParam().name;
    // Let a reader stuck on the FIFO see its end, so the test can finish.
    int fd = ::open(tree.real_path(first).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(primary.get()->bytes(), stored_font_bytes());
  EXPECT_LT(peak_resident_kib() - peak_before, 32 * 1024) << "KiB";
  auto reads = tree.reads();
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFirstCandidate,
    ::testing::Values(BadCandidate{"directory", [](FontTree& t, const std::string& p) { t.mkdir(p); }},
                      BadCandidate{"not_a_font",
                                   [](FontTree& t, const std::string& p) {
                                     t.write(p, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
                                   }},
                      BadCandidate{"fifo", [](FontTree& t, const std::string& p) { t.mkfifo(p); }},
                      BadCandidate{"empty", [](FontTree& t, const std::string& p) { t.write(p, {}); }},
                      BadCandidate{"over_the_cap",
                                   [](FontTree& t, const std::string& p) {
                                     t.sparse(p, FontData::kMaxFileBytes + 1);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrimaryFont, TakesTheFirstExistingCandidateInOrder) {
  FontTree tree;
  tree.link("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", testing::kLiberation);
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  EXPECT_EQ(lib.primary_font()->family_name(), "Liberation Sans");
}

// Concurrent first uses wait for one set-up and all see the same faces.
TEST(FontLibraryThreads, FirstUsesFromSeveralThreadsAgree) {
  FontTree tree;
  tree.link("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", testing::kNotoSans);
  FontLibrary lib(tree.files());
  std::vector<const FontHandle*> primaries(8), slots(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      primaries[i] = lib.primary_font().get();
      auto f = lib.fallback_font_for(U'A');
      slots[i] = f ? f->get() : nullptr;
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(primaries[i], primaries[0]);
    EXPECT_EQ(slots[i], slots[0]);
  }
  ASSERT_NE(slots[0], nullptr);
  auto reads = tree.reads();
  EXPECT_EQ(std::count(reads.begin(), reads.end(), std::string(kFallbackSlots[0].path)), 1);
}

TEST(FallbackFonts, DevanagariFindsItsSlotBeforeDejaVu) {
  auto f = fallback_font_for(U'\u0915');  // DEVANAGARI LETTER KA
  ASSERT_TRUE(f);
  auto slot2 = load_fallback_font(2);
  auto slot3 = load_fallback_font(3);
  EXPECT_TRUE((slot2 && *f == *slot2) || (slot3 && *f == *slot3));
  EXPECT_NE((*f)->family_name(), "DejaVu Sans");
}

TEST(FallbackFonts, ScanReadsSlotsInOrderUpToTheFirstThatCovers) {
  FontTree tree;
  tree.link("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", testing::kNotoSans);
  tree.link("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", testing::kNotoDevanagari);
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  lib.primary_font();
  tree.forget_reads();

  // Everything the primary has: no fallback file is touched.
  text_shaping::shape_text("Sora covers this", lib.primary_font(), 20, lib);
  EXPECT_TRUE(tree.reads().empty());

  auto f = lib.fallback_font_for(U'\u0915');
  ASSERT_TRUE(f);
  EXPECT_EQ(f, lib.load_fallback_font(2));
  const std::vector<std::string> expected = {std::string(kFallbackSlots[0].path),
                                             std::string(kFallbackSlots[1].path),
                                             std::string(kFallbackSlots[2].path)};
  EXPECT_EQ(tree.reads(), expected);
}

TEST(FallbackFonts, UncoveredCharacterGivesNothingAndMissingFilesAreNotRetried) {
  FontTree tree;
  tree.link("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", testing::kNotoSans);
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  const char32_t hieroglyph = U'\U00013000';
  EXPECT_FALSE(lib.fallback_font_for(hieroglyph));
  EXPECT_EQ(tree.reads().size(), kFallbackSlotCount);  // every slot tried once
  tree.forget_reads();
  EXPECT_FALSE(lib.fallback_font_for(hieroglyph));
  EXPECT_TRUE(tree.reads().empty());
  // A file installed later does not fill a slot that already failed.
  tree.link("/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", testing::kNotoThai);
  EXPECT_FALSE(lib.load_fallback_font_bytes(6));
  EXPECT_FALSE(lib.fallback_font_for(U'\u0E01'));
}

TEST(FallbackFonts, UnparsableFirstCoveringSlotStopsTheScan) {
  // A file whose character map claims 'A' but that is no usable font: truncate a real font after its
  // cmap table so the map still reads while the face does not parse.
  auto dejavu = testing::read_file(testing::kDejaVu);
  ASSERT_TRUE(cmap_has_char(dejavu, 0, U'A'));
  std::vector<std::uint8_t> broken = dejavu;
  // Break the outlines' table directory entry for 'head', which the parser needs.
  const std::size_t tables = std::size_t(broken[4]) << 8 | broken[5];
  for (std::size_t t = 0; t < tables; ++t) {
    std::size_t rec = 12 + 16 * t;
    if (std::equal(broken.begin() + std::ptrdiff_t(rec), broken.begin() + std::ptrdiff_t(rec) + 4, "head"))
      broken[rec] = 'x';
    if (std::equal(broken.begin() + std::ptrdiff_t(rec), broken.begin() + std::ptrdiff_t(rec) + 4, "maxp"))
      broken[rec] = 'x';
  }
  ASSERT_TRUE(cmap_has_char(broken, 0, U'A'));
  ASSERT_FALSE(FontHandle::parse(FontData::from_vector(broken), 0));
  FontTree tree;
  tree.write("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", broken);
  tree.link("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", testing::kDejaVu);
  FontLibrary lib(tree.files());
  EXPECT_FALSE(lib.fallback_font_for(U'A'));
}

class CollectionSlot : public ::testing::TestWithParam<std::size_t> {};

// The collections are opened at face 2, in whichever of their three places one is installed.
TEST_P(CollectionSlot, OpensFaceTwo) {
  const std::size_t slot = GetParam();
  auto collection =
      make_collection({testing::read_file(testing::kDejaVu), testing::read_file(testing::kLiberation),
                       testing::read_file(testing::kNotoThai)});
  FontTree tree;
  tree.write(std::string(kFallbackSlots[slot].path), collection);
  FontLibrary lib(tree.files());
  auto f = lib.fallback_font_for(U'\u0E01');  // THAI CHARACTER KO KAI: only face 2 has it
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)->face_index(), 2u);
  EXPECT_EQ((*f)->family_name(), "Noto Sans Thai");
  EXPECT_EQ(f, lib.load_fallback_font(slot));
}

INSTANTIATE_TEST_SUITE_P(Slots, CollectionSlot, ::testing::Values(7u, 8u, 9u),
                         [](const auto& info) { return "Slot" + std::to_string(info.param); });

TEST(FallbackFonts, CopesWithoutTheCjkCollection) {
  // The collection is not installed here; an ideograph then has no fallback unless another slot maps it.
  auto f = fallback_font_for(U'\u4E2D');
  if (f) {
    EXPECT_NE((*f)->face_index(), 2u);
  }
}

struct CmapCase {
  const char* name;
  const char* file;
  std::uint32_t face_index;
  char32_t c;
  bool has;
};

class CharacterMap : public ::testing::TestWithParam<CmapCase> {};

TEST_P(CharacterMap, ReadsTheUnicodeSubtables) {
  const auto& p = GetParam();
  auto bytes = testing::read_file(p.file);
  EXPECT_EQ(cmap_has_char(bytes, p.face_index, p.c), p.has);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterMap,
    ::testing::Values(CmapCase{"latin_in_dejavu", testing::kDejaVu, 0, U'A', true},
                      CmapCase{"astral_in_dejavu", testing::kDejaVu, 0, U'\U0001D538', true},  // format 12
                      CmapCase{"devanagari_not_in_dejavu", testing::kDejaVu, 0, U'\u0915', false},
                      CmapCase{"devanagari_in_noto", testing::kNotoDevanagari, 0, U'\u0915', true},
                      CmapCase{"face_past_single_file", testing::kDejaVu, 1, U'A', false},
                      CmapCase{"arabic_in_noto_arabic", testing::kNotoArabic, 0, U'\u0633', true},
                      CmapCase{"beyond_unicode", testing::kDejaVu, 0, char32_t(0x110000), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterMap, TruncatedOrGarbageBytesMapNothing) {
  auto bytes = testing::read_file(testing::kDejaVu);
  for (std::size_t len :
       {std::size_t(0), std::size_t(3), std::size_t(12), std::size_t(200), std::size_t(4000)}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(len));
    EXPECT_FALSE(cmap_has_char(cut, 0, U'A')) << len;
  }
  std::vector<std::uint8_t> ttc_header = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 9};
  EXPECT_FALSE(cmap_has_char(ttc_header, 2, U'A'));
}

}  // namespace
}  // namespace ovk::system_fonts
