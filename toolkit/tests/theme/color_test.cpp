/*
 * Runs parse_color over two tables, one of texts it must accept and one of texts it must refuse.
 * Accepted rows compare the four channels within a small tolerance. Refused rows compare the whole
 * error text, which quotes the input without its surrounding white space. Each check prints the
 * row's text, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ovk/theme/schema/color.hpp"

namespace ovk::theme::schema {
namespace {

struct GoodColor {
  const char* text;
  Color expected;
};

// Colour channels are divided by 255, and fractions count: 127.5 gives 0.5. Alpha in rgba is
// already on the 0 to 1 scale and is clamped, so 2 becomes 1 and -1 becomes 0.
const GoodColor kGood[] = {
    {"#FFFFFF", {1, 1, 1, 1}},
    {"FFFFFF", {1, 1, 1, 1}},
    {"##ffffff", {1, 1, 1, 1}},
    {"  #00ceb180 ", {0, 206 / 255.f, 177 / 255.f, 128 / 255.f}},
    {"\xC2\xA0#000000\xE3\x80\x80", {0, 0, 0, 1}},  // no-break space and ideographic space
    {"rgb(255,128,0)", {1, 128 / 255.f, 0, 1}},
    {"rgb( 255 , 128,0 )", {1, 128 / 255.f, 0, 1}},
    {"rgb(+255,0,0)", {1, 0, 0, 1}},
    {"rgb(127.5,0,0)", {0.5f, 0, 0, 1}},
    {"rgba(0,0,0,0.5)", {0, 0, 0, 0.5f}},
    {"rgba(0,0,0,2)", {0, 0, 0, 1}},
    {"rgba(0,0,0,-1)", {0, 0, 0, 0}},
    {"rgba(0,0,0,.5)", {0, 0, 0, 0.5f}},
    {"rgba(0,0,0,5e-1)", {0, 0, 0, 0.5f}},
};

TEST(ParseColor, AcceptsEveryWrittenForm) {
  for (const auto& c : kGood) {
    auto got = parse_color(c.text);
    // Fatal, because the channel checks below need a value in got.
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_NEAR(got->r, c.expected.r, 1e-6) << c.text;
    EXPECT_NEAR(got->g, c.expected.g, 1e-6) << c.text;
    EXPECT_NEAR(got->b, c.expected.b, 1e-6) << c.text;
    EXPECT_NEAR(got->a, c.expected.a, 1e-6) << c.text;
  }
}

struct BadColor {
  const char* text;
  const char* quoted;  // the trimmed text the message quotes
};

// Unlike alpha, a colour channel out of range is refused, not clamped: 256 and -1 both fail.
const BadColor kBad[] = {
    {"#FFFFF", "#FFFFF"},
    {"#FFFFFFF", "#FFFFFFF"},
    {"#GG0000", "#GG0000"},
    {"rgb(255,128)", "rgb(255,128)"},
    {"rgb(1,2,3,4)", "rgb(1,2,3,4)"},
    {"RGB(1,2,3)", "RGB(1,2,3)"},
    {"rgb (1,2,3)", "rgb (1,2,3)"},
    {"rgb(256,0,0)", "rgb(256,0,0)"},
    {"rgb(-1,0,0)", "rgb(-1,0,0)"},
    {"rgb(a,0,0)", "rgb(a,0,0)"},
    {"rgba(0,0,0,50%)", "rgba(0,0,0,50%)"},
    {"rgba(0,0,0,nan)", "rgba(0,0,0,nan)"},
    {"rgb(inf,0,0)", "rgb(inf,0,0)"},
    {"rgba(", "rgba("},
    {"rgb()", "rgb()"},
    {"  ", ""},
    {"#ffé000", "#ffé000"},
    {"#ff\xff\xfe"
     "00",
     "#ff\xff\xfe"
     "00"},
};

TEST(ParseColor, RejectsWithTheTrimmedTextQuoted) {
  for (const auto& c : kBad) {
    auto got = parse_color(c.text);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), std::string("invalid colour `") + c.quoted +
                               "` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](\xE2\x80\xA6)`)");
  }
}

}  // namespace
}  // namespace ovk::theme::schema
