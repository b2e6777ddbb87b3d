// Cutting outside text to a byte budget without splitting a character.
#include "config/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvoris::config::utf8 {
namespace {

TEST(Utf8Cut, KeepsWholeCharactersWithinTheBudget) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"shorter than the budget", "abc", 5, "abc"},
      {"exactly the budget", "abc", 3, "abc"},
      {"plain bytes", "abcdef", 4, "abcd"},
      {"two-byte character across", "abé", 3, "ab"},
      {"two-byte character ending at the cut", "abéx", 4, "abé"},
      {"three-byte character across", "a€", 3, "a"},
      {"four-byte character across", "a\U0001D11E", 4, "a"},
      {"the first character does not fit", "€", 2, ""},
      {"a budget of nothing", "abc", 0, ""},
      // Not UTF-8: a run of continuation bytes is not stepped over beyond one character's length.
      {"continuation bytes only", "\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cut(c.text, c.max), c.want);
  }
}

}  // namespace
}  // namespace halvoris::config::utf8
