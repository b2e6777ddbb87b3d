// The XPM reader: colour texts, colour-table lines, and headers that disagree with the data.
#include "launcher/xpm.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace halvoris::launcher::icon_cache {
namespace {

// An empty result means the text is not a colour the reader knows, which differs from "None", a
// valid colour with alpha 0.
struct ColorCase {
  const char* text;
  std::optional<XpmColor> want;
};

// GoogleTest finds this by argument-dependent lookup and prints the text on failure instead of the
// raw bytes of the struct.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseXpmColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ParseXpmColor, Parses) { EXPECT_EQ(parse_xpm_color(GetParam().text), GetParam().want) << GetParam().text; }

// Hex colours have 3, 6 or 12 digits; other lengths are refused. In the short form a digit is
// doubled, so "#fa0" becomes ff, aa, 00, which is 255, 170, 0. Names ignore case, may contain a
// space and take either spelling of grey.
INSTANTIATE_TEST_SUITE_P(Texts, ParseXpmColor,
                         ::testing::Values(ColorCase{"None", XpmColor{0, 0, 0, 0}}, ColorCase{"nOnE", XpmColor{0, 0, 0, 0}},
                                           ColorCase{"  #FFF  ", XpmColor{255, 255, 255, 255}},
                                           ColorCase{"#fa0", XpmColor{255, 170, 0, 255}},
                                           ColorCase{"#ffffff", XpmColor{255, 255, 255, 255}},
                                           ColorCase{"#102030", XpmColor{16, 32, 48, 255}},
                                           ColorCase{"#ffffffffffff", XpmColor{255, 255, 255, 255}},
                                           // Only the high byte of each 16-bit channel counts.
                                           ColorCase{"#12ff34ff56ff", XpmColor{0x12, 0x34, 0x56, 255}},
                                           ColorCase{"#ff", std::nullopt}, ColorCase{"#ggg", std::nullopt},
                                           ColorCase{"#", std::nullopt}, ColorCase{"#1234567", std::nullopt},
                                           ColorCase{"Red", XpmColor{255, 0, 0, 255}},
                                           ColorCase{"dark gray", XpmColor{169, 169, 169, 255}},
                                           ColorCase{"Light Grey", XpmColor{211, 211, 211, 255}},
                                           ColorCase{"green", XpmColor{0, 128, 0, 255}},
                                           ColorCase{"orange", std::nullopt}, ColorCase{"", std::nullopt}),
                         [](const auto& info) {
                           // Named after the text itself: letters and digits kept, "#" spelt out.
                           std::string name;
                           // Test names may hold just letters, digits and underscores and must not
                           // repeat within the suite. "  #FFF  " becomes "HexFFF" and "#" becomes
                           // "Hex", while the empty text needs a name of its own. The cast is
                           // required because isalnum is undefined for negative char values.
                           for (const char* c = info.param.text; *c; ++c) {
                             if (*c == '#') name += "Hex";
                             else if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name.empty() ? std::string("Empty") : name;
                         });

// A one-character-per-pixel image of `w` × `h` with the given table lines and rows.
std::string xpm(const std::string& header, const std::vector<std::string>& strings) {
  // The header becomes the first string, followed by the table lines and then the rows. The
  // strings are put in unescaped, so a quote or backslash inside one would change the syntax; the
  // case with an escaped quote therefore spells out its whole text.
  std::string s = "/* XPM */\nstatic char *x[] = {\n\"" + header + "\",\n";
  for (const auto& str : strings) s += "\"" + str + "\",\n";
  return s + "};\n";
}

struct DecodeCase {
  const char* name;
  std::string text;
  // none: no image; else width, height and the first pixels in order
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  // These may be fewer than the image holds, since just the listed pixels are compared. Cases that
  // expect no image leave the list empty.
  std::vector<XpmColor> first_pixels;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeXpm : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeXpm, Decodes) {
  const auto& c = GetParam();
  const auto img = decode_xpm(c.text);
  // Returning here keeps the checks below from reading an image that is not there.
  if (!c.size) {
    EXPECT_FALSE(img.has_value());
    return;
  }
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, c.size->first);
  EXPECT_EQ(img->height, c.size->second);
  for (std::size_t i = 0; i < c.first_pixels.size(); ++i) {
    // Pixels are stored row by row, so index i counts across the first row and then on into the
    // next.
    const XpmColor got{img->rgba[i * 4], img->rgba[i * 4 + 1], img->rgba[i * 4 + 2], img->rgba[i * 4 + 3]};
    EXPECT_EQ(got, c.first_pixels[i]) << "pixel " << i;
  }
}

// This is expected for "None" and equally for a pixel whose key is not in the table or whose
// colour cannot be read. Such a pixel does not spoil the image, whereas a broken header or a row
// that is too short does.
constexpr XpmColor kClear{0, 0, 0, 0};
constexpr XpmColor kRed{255, 0, 0, 255};
constexpr XpmColor kBlack{0, 0, 0, 255};
// After c the words are joined, so "dark gray" gives this colour. After g just the first word is
// read, and "dark" alone is no colour, so that pixel comes out clear.
constexpr XpmColor kDark{169, 169, 169, 255};

// The header gives width, height, number of colours and characters per pixel. "2 1 2 1" thus needs
// two table lines and one row, and "rn" reads as red, then clear. Keys are measured in bytes: é
// takes two, so it works as a key of length 2, while length 1 would cut it in half and is refused.
// For the wrapping counts, 1 row + 4294967295 colours is 0 in 32 bits, which would make the two
// strings present look sufficient.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeXpm,
    ::testing::Values(
        DecodeCase{"ColourByC", xpm("2 1 2 1", {"r c red", "n c None", "rn"}), std::pair{2u, 1u}, {kRed, kClear}},
        DecodeCase{"CJoinsItsWords", xpm("1 1 1 1", {"d c dark gray", "d"}), std::pair{1u, 1u}, {kDark}},
        DecodeCase{"CWinsOverEarlierFallback", xpm("1 1 1 1", {"d m black c #ff0000", "d"}), std::pair{1u, 1u},
                   {kRed}},
        DecodeCase{"MonoFallback", xpm("1 1 1 1", {"d m black", "d"}), std::pair{1u, 1u}, {kBlack}},
        DecodeCase{"FallbackUsesFirstWordOnly", xpm("1 1 1 1", {"d g dark gray", "d"}), std::pair{1u, 1u}, {kClear}},
        DecodeCase{"FirstFallbackWins", xpm("1 1 1 1", {"d g4 red m black", "d"}), std::pair{1u, 1u}, {kRed}},
        DecodeCase{"SymbolicNameIgnored", xpm("1 1 1 1", {"d s background", "d"}), std::pair{1u, 1u}, {kClear}},
        DecodeCase{"UnparsableColourIsClear", xpm("1 1 1 1", {"d c orange", "d"}), std::pair{1u, 1u}, {kClear}},
        DecodeCase{"LaterLineReplacesKey", xpm("1 1 2 1", {"d c red", "d c black", "d"}), std::pair{1u, 1u}, {kBlack}},
        DecodeCase{"UnknownKeyIsClear", xpm("2 1 1 1", {"r c red", "rz"}), std::pair{2u, 1u}, {kRed, kClear}},
        DecodeCase{"TwoCharactersPerPixel", xpm("2 1 2 2", {"aa c red", "ab c black", "abaa"}), std::pair{2u, 1u},
                   {kBlack, kRed}},
        DecodeCase{"SpaceAsKey", xpm("1 1 1 1", {"  c red", " "}), std::pair{1u, 1u}, {kRed}},
        DecodeCase{"RowsMayBeLonger", xpm("1 1 1 1", {"r c red", "rrrr"}), std::pair{1u, 1u}, {kRed}},
        // The key is the backslash; the escaped quote after it does not end the string.
        DecodeCase{"EscapedQuoteStaysInString", "\"1 1 1 1\" \"\\\" c red\" \"\\\"\"", std::pair{1u, 1u}, {kRed}},
        DecodeCase{"UnclosedQuoteIsSkipped", xpm("1 1 1 1", {"r c red", "r"}) + "\"", std::pair{1u, 1u}, {kRed}},
        DecodeCase{"UnicodeKeys", xpm("2 1 2 2", {"\xc3\xa9 c red", "\xc3\xa0 c black", "\xc3\xa0\xc3\xa9"}),
                   std::pair{2u, 1u}, {kBlack, kRed}},
        // No image at all.
        DecodeCase{"NoStrings", "static char *x[] = { };", std::nullopt, {}},
        DecodeCase{"ShortHeader", xpm("1 1 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"HeaderNotANumber", xpm("1 x 1 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"NegativeHeader", xpm("-1 1 1 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"ZeroCharactersPerPixel", xpm("1 1 1 0", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"TooFewRows", xpm("1 2 1 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"TooFewColourLines", xpm("1 1 3 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"RowTooShort", xpm("3 1 1 1", {"r c red", "rr"}), std::nullopt, {}},
        DecodeCase{"ColourLineShorterThanKey", xpm("1 1 1 2", {"r", "rr"}), std::nullopt, {}},
        DecodeCase{"KeySplitsACharacter", xpm("2 1 1 1", {"\xc3\xa9 c red", "\xc3\xa9"}), std::nullopt, {}},
        DecodeCase{"NotUtf8", xpm("1 1 1 1", {"\xff c red", "\xff"}), std::nullopt, {}},
        // Counts whose 32-bit sum wraps around to a small number must not pass the row check.
        DecodeCase{"CountsThatWrap32Bits", xpm("1 1 4294967295 1", {"r c red", "r"}), std::nullopt, {}},
        DecodeCase{"NumberAbove32Bits", xpm("1 4294967296 1 1", {"r c red", "r"}), std::nullopt, {}},
        // Sizes past the icon limits are refused before the pixels exist, however many strings follow.
        DecodeCase{"WiderThanTheIconLimit", xpm("4097 1 1 1", {"r c red", std::string(4097, 'r')}), std::nullopt, {}},
        DecodeCase{"EmptyImage", xpm("0 0 1 1", {"r c red"}), std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoris::launcher::icon_cache
