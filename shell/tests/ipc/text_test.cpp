// Outside text made safe: JSON string literals for notices and escaped, shortened log text.
#include "ipc/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ipc/notice.hpp"

namespace halvoris::ipc {
namespace {

// Runs the two escapers and the notice builders on fixed inputs and compares the complete output.
// One row type serves two parameterised suites: the first passes `in` to json_string, the second
// to for_log with a limit of 8, and both compare the result with `out`. The last test compares
// finished notices as whole strings.
struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};
// GoogleTest picks this up for failure messages, so they show the row's name instead of control
// bytes or malformed UTF-8.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class JsonString : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonString, IsOneStringToken) { EXPECT_EQ(json_string(GetParam().in), GetParam().out); }

// Malformed input gives one U+FFFD (EF BF BD) per byte, not per sequence: C0 AF becomes two, ED A0
// 80 three. After the cut-off E6 97 the quote must still be seen and escaped. Some literals are
// split, as in "a\xFF" "b", because a hex escape would otherwise take the following "b" as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Escaping, JsonString,
    ::testing::Values(
        TextCase{"plain", "org.foo.Bar", R"("org.foo.Bar")"}, TextCase{"empty", "", R"("")"},
        TextCase{"quote", "a\"b", R"("a\"b")"},
        TextCase{"backslash_then_quote", "a\\\"b", R"("a\\\"b")"},
        TextCase{"backslash_at_end", "a\\", R"("a\\")"},
        TextCase{"line_feed_and_carriage_return", "a\nb\r", R"("a\u000ab\u000d")"},
        TextCase{"nul_and_escape", std::string("a\0\x1b", 3), R"("a\u0000\u001b")"},
        TextCase{"unit_separator", "\x1f", R"("\u001f")"},
        TextCase{"del_is_not_a_json_control", "\x7f", "\"\x7f\""},
        TextCase{"non_ascii_kept", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                 "\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\""},
        TextCase{"line_separator_kept", "\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
        TextCase{"stray_byte_replaced", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        TextCase{"overlong_slash_replaced_per_byte", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        TextCase{"surrogate_replaced", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        TextCase{"above_unicode_replaced", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        TextCase{"truncated_sequence_before_quote", "\xE6\x97\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},
        TextCase{"second_notice_cannot_be_injected", "x\"}\n{\"action\":\"lock",
                 R"("x\"}\u000a{\"action\":\"lock")"}),
    [](const auto& info) { return std::string(info.param.name); });

class ForLog : public ::testing::TestWithParam<TextCase> {};

TEST_P(ForLog, IsEscapedAndShort) { EXPECT_EQ(for_log(GetParam().in, 8), GetParam().out); }

// The limit counts input characters, not bytes or output: nine two-byte characters keep eight,
// which is 16 bytes, before the ellipsis. "a\nERROR" has 7 characters, so it is not cut although
// its escaped form has 10.
INSTANTIATE_TEST_SUITE_P(
    Escaping, ForLog,
    ::testing::Values(TextCase{"plain", "firefox", "firefox"}, TextCase{"exactly_the_limit", "12345678", "12345678"},
                      TextCase{"cut_after_the_limit", "123456789", "12345678…"},
                      TextCase{"cut_counts_characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9…"},
                      TextCase{"terminal_escape", "\x1b[2Jx", "\\x1b[2Jx"},
                      TextCase{"new_line_cannot_forge_a_record", "a\nERROR", "a\\x0aERROR"},
                      TextCase{"c1_control", "\xC2\x9B" "1m", "\\xc2\\x9b1m"},
                      TextCase{"backslash_doubled", "a\\b", "a\\\\b"},
                      TextCase{"malformed_byte", "a\xFF", "a\\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Notices, ExactText) {
  // 4294967295 is the largest 32-bit unsigned value; a height passed through a signed int would
  // not print like this.
  const std::vector<std::pair<std::string, std::string>> rows{
      {activate_app_id_notice("org.foo.Bar"), R"({"action":"activate_app_id","app_id":"org.foo.Bar"})"},
      {close_app_id_notice("a\\\"b"), R"({"action":"close_app_id","app_id":"a\\\"b"})"},
      {set_theme_notice(true), R"({"action":"set_theme","mode":"dark"})"},
      {set_theme_notice(false), R"({"action":"set_theme","mode":"light"})"},
      {set_dock_zone_notice(86), R"({"action":"set_dock_zone","height":86})"},
      {set_dock_zone_notice(0), R"({"action":"set_dock_zone","height":0})"},
      {set_dock_zone_notice(4294967295u), R"({"action":"set_dock_zone","height":4294967295})"},
      {lock_notice(), R"({"action":"lock"})"},
  };
  for (const auto& [got, expected] : rows) EXPECT_EQ(got, expected);
  // Counts the braces, quotes and colon too, so a trailing line feed or NUL would make it 18.
  EXPECT_EQ(lock_notice().size(), 17u);
}

}  // namespace
}  // namespace halvoris::ipc
