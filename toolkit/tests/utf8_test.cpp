// The one UTF-8 check every piece of outside text goes through: each way a byte sequence can fail, and
// the boundaries on either side of each rule.
#include <gtest/gtest.h>

#include <string_view>

#include "utf8.hpp"

namespace ovk {
namespace {

using namespace std::string_view_literals;

// Boundary rows come in pairs, one on each side of a rule. For example, e0 a0 80 is U+0800, the
// lowest code point that needs three bytes, while e0 9f bf would spell U+07FF, which fits in two,
// so it must be refused.
TEST(ValidUtf8, AcceptsWellFormedOnly) {
  // A plain literal is measured up to its first NUL, so the row with a NUL inside needs the sv
  // suffix or it would shrink to one byte. The row truncated before more text splits its literal
  // because a hex escape takes all hex digits that follow and would swallow the a.
  struct Case {
    const char* what;
    std::string_view s;
    bool ok;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "plain", true},
      {"a NUL byte is a character", "a\0b"sv, true},
      {"two bytes", "\xc3\xa9", true},
      {"three bytes", "\xe2\x82\xac", true},
      {"four bytes", "\xf0\x9f\x98\x80", true},
      {"lowest two-byte", "\xc2\x80", true},
      {"lowest three-byte", "\xe0\xa0\x80", true},
      {"lowest four-byte", "\xf0\x90\x80\x80", true},
      {"last before the surrogates", "\xed\x9f\xbf", true},
      {"first after the surrogates", "\xee\x80\x80", true},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"lone continuation", "\x80", false},
      {"continuation after ASCII", "a\xbf", false},
      {"truncated two-byte", "\xc3", false},
      {"truncated three-byte", "\xe2\x82", false},
      {"truncated four-byte", "\xf0\x9f\x98", false},
      {"truncated before more text",
       "\xe2\x82"
       "a",
       false},
      {"overlong two-byte (C0)", "\xc0\xaf", false},
      {"overlong two-byte (C1)", "\xc1\xbf", false},
      {"overlong three-byte", "\xe0\x9f\xbf", false},
      {"overlong four-byte", "\xf0\x8f\xbf\xbf", false},
      {"first surrogate", "\xed\xa0\x80", false},
      {"last surrogate", "\xed\xbf\xbf", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"lead F5", "\xf5\x80\x80\x80", false},
      {"five-byte lead", "\xf8\x88\x80\x80\x80", false},
      {"FE and FF", "\xfe\xff", false},
      {"third byte not a continuation", "\xe2\x82\x41", false},
      {"fourth byte not a continuation", "\xf0\x9f\x98\xc0", false},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(utf8::valid(c.s), c.ok) << c.what;
}

}  // namespace
}  // namespace ovk
