// Request lines of the shell's socket and the message each asks for, without a socket.
#include "ipc/request.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "ipc/describe.hpp"

namespace halvoris::ipc {
namespace {

using namespace message;
using namespace std::string_literals;
using testing::describe;

// One row of the tables below: a request line and what it must parse to. Rows are
// brace-initialised by position, so the order of the fields is part of every row; a new field
// belongs at the end, with a default if existing rows are to stay as they are.
struct Case {
  // Also the last part of the test's name, through the lambda given to each instantiation.
  // GoogleTest takes only letters, digits and underscores there, and a name must be unique within
  // its group, though two groups may share one because the group name precedes it. Rows pass
  // string literals, so the pointer stays valid for the whole run.
  const char* name;
  // A std::string and not a pointer, so that a line can hold a zero byte. The row nul_after_brace
  // relies on this and on the s suffix of its literal: without the suffix the text would end right
  // after the closing brace, leaving a well-formed request that no longer tests the bytes behind
  // it.
  std::string line;
  // Empty means the line must be rejected. Otherwise a row names a concrete message such as
  // Wiping{0.5f}, which converts to Message inside the optional. A message with default parameters
  // is still a message: Wiping{0.0f} is expected for a progress of the wrong type, and that
  // differs from std::nullopt.
  std::optional<Message> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Case. Without it the listing of a failed case would show the raw bytes of
// the struct instead of a readable name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds a toggle_launcher request whose extra member holds that many arrays inside one another.
// The outer object is a level too, so the depth of the whole line is arrays + 1: nested(126) is
// 127 levels deep and must be accepted, nested(127) is 128 deep and must be rejected. The two rows
// pin the limit from both sides, so they have to move together if it changes.
std::string nested(std::size_t arrays) {
  // With arrays = 2 the result is {"action":"toggle_launcher","deep":[[]]}. The count must be at
  // least 1, since 0 leaves the key without a value and the line would be rejected as broken JSON,
  // whatever its depth.
  return R"({"action":"toggle_launcher","deep":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// Holds no state of its own; it only gives the four groups of rows a shared test body. The group
// name comes first in the full test name, as in Rejected/ParseRequest.GivesTheMessageOrNone/empty,
// so a filter can select one group or one row.
class ParseRequest : public ::testing::TestWithParam<Case> {};

// Runs once for each row, accepted and rejected lines alike, so a new case needs a row and no new
// code.
TEST_P(ParseRequest, GivesTheMessageOrNone) {
  const Case& c = GetParam();
  // The line goes in whole, with any line ending or leading space still on it, because nothing
  // here trims it. The parser itself therefore has to cope with the "\r\n" after an object, and
  // still give nothing for a line of white space alone.
  const auto got = parse_request(c.line);
  // Takes the message out of the result, so other parts of the result are not checked here. The
  // test of got comes first because an empty result must not be dereferenced. The explicit
  // optional gives both branches a common type, which a bare Message and std::nullopt would lack.
  const std::optional<Message> msg = got ? std::optional<Message>(got->message) : std::nullopt;
  // Two empty optionals are equal, an empty one never equals a filled one, and two filled ones are
  // compared by the messages' own ==. No tolerance is added for floats, so expected values are
  // written as float literals: 0.1 in the JSON is matched against 0.1f, and 1e300, too large for a
  // float, against infinity. The describe calls run only when the comparison fails, and must
  // accept an empty optional, since either side can be one.
  EXPECT_EQ(msg, c.expected) << "got " << describe(msg) << ", expected " << describe(c.expected);
}

// Every name of the action table, with its parameters at their defaults.
INSTANTIATE_TEST_SUITE_P(
    Actions, ParseRequest,
    ::testing::Values(
        Case{"open_quick_settings", R"({"action":"open_quick_settings"})", OpenQuickSettings{}},
        Case{"start_wipe_down", R"({"action":"start_wipe_down"})", StartWipeDown{}},
        Case{"wiping", R"({"action":"wiping"})", Wiping{0.0f}},
        Case{"wipe_done", R"({"action":"wipe_done"})", WipeDone{false, 0.0f}},
        Case{"toggle_calendar", R"({"action":"toggle_calendar"})", ToggleCalendar{}},
        Case{"reveal_dock", R"({"action":"reveal_dock"})", RevealDock{}},
        Case{"hide_dock", R"({"action":"hide_dock"})", HideDock{}},
        Case{"app_activated", R"({"action":"app_activated"})", AppActivated{"", ""}},
        Case{"launcher_search_submit", R"({"action":"launcher_search_submit"})", LauncherSearchSubmit{}},
        Case{"launcher_search_open", R"({"action":"launcher_search_open"})", LauncherSearchOpen{""}},
        Case{"show_power_menu", R"({"action":"show_power_menu"})", ShowPowerMenu{}},
        Case{"toggle_overview", R"({"action":"toggle_overview"})", ToggleOverview{}},
        Case{"toggle_launcher", R"({"action":"toggle_launcher"})", ToggleLauncher{}},
        Case{"start_launcher_wipe", R"({"action":"start_launcher_wipe"})", StartLauncherWipe{}},
        Case{"launcher_wiping", R"({"action":"launcher_wiping"})", LauncherWiping{0.0f}},
        Case{"launcher_wipe_done", R"({"action":"launcher_wipe_done"})", LauncherWipeDone{false, 0.0f}},
        Case{"show_homescreen", R"({"action":"show_homescreen"})", ShowHomescreen{}},
        Case{"hide_homescreen", R"({"action":"hide_homescreen"})", ShowHomescreen{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameters: the JSON type the key takes, or its default; never a rejection.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ParseRequest,
    ::testing::Values(
        Case{"progress_fraction", R"({"action":"wiping","progress":0.1})", Wiping{0.1f}},
        Case{"progress_integer", R"({"action":"wiping","progress":1})", Wiping{1.0f}},
        Case{"progress_negative_unclamped", R"({"action":"wiping","progress":-0.25})", Wiping{-0.25f}},
        Case{"progress_above_one_unclamped", R"({"action":"launcher_wiping","progress":2.5e0})",
             LauncherWiping{2.5f}},
        Case{"progress_beyond_64_bits", R"({"action":"wiping","progress":18446744073709551616})",
             Wiping{1.8446744e19f}},
        Case{"progress_beyond_float", R"({"action":"wiping","progress":1e300})",
             Wiping{std::numeric_limits<float>::infinity()}},
        Case{"progress_beyond_float_negative", R"({"action":"launcher_wipe_done","committed":true,"progress":-1e300})",
             LauncherWipeDone{true, -std::numeric_limits<float>::infinity()}},
        // Beyond a double: valid JSON, read as an infinity of its sign; the handlers clamp it.
        Case{"progress_beyond_double", R"({"action":"wiping","progress":1e400})",
             Wiping{std::numeric_limits<float>::infinity()}},
        Case{"progress_beyond_double_negative", R"({"action":"wipe_done","committed":true,"progress":-2.5E+999})",
             WipeDone{true, -std::numeric_limits<float>::infinity()}},
        Case{"integer_beyond_double", "{\"action\":\"launcher_wiping\",\"progress\":1" + std::string(400, '0') + "}",
             LauncherWiping{std::numeric_limits<float>::infinity()}},
        Case{"beyond_double_in_an_ignored_member", R"({"action":"toggle_launcher","x":1e400})", ToggleLauncher{}},
        Case{"beyond_double_inside_a_container",
             R"({"n":[1,-1e400,{"k":1e999}],"action":"wipe_done","progress":0.25,"committed":true})",
             WipeDone{true, 0.25f}},
        Case{"beyond_double_beside_one_that_fits", R"({"x":1e400,"progress":0.5,"action":"wiping"})", Wiping{0.5f}},
        Case{"text_like_a_number_in_a_string", R"({"action":"launcher_search_open","query":"1e400 \"2e999\""})",
             LauncherSearchOpen{"1e400 \"2e999\""}},
        Case{"below_the_smallest_double_is_zero", R"({"action":"wiping","progress":1e-400})", Wiping{0.0f}},
        Case{"progress_as_string", R"({"action":"wiping","progress":"0.5"})", Wiping{0.0f}},
        Case{"progress_null", R"({"action":"wiping","progress":null})", Wiping{0.0f}},
        Case{"progress_as_array", R"({"action":"wiping","progress":[0.5]})", Wiping{0.0f}},
        Case{"committed_true", R"({"action":"wipe_done","committed":true,"progress":0.75})", WipeDone{true, 0.75f}},
        Case{"committed_number_is_false", R"({"action":"wipe_done","committed":1})", WipeDone{false, 0.0f}},
        Case{"committed_string_is_false", R"({"action":"launcher_wipe_done","committed":"true","progress":1})",
             LauncherWipeDone{false, 1.0f}},
        Case{"token_and_app_id", R"({"action":"app_activated","token":"tok-1","app_id":"org.foo.Bar"})",
             AppActivated{"tok-1", "org.foo.Bar"}},
        Case{"app_id_only", R"({"action":"app_activated","app_id":"foot"})", AppActivated{"", "foot"}},
        Case{"token_as_number", R"({"action":"app_activated","token":7,"app_id":"foot"})", AppActivated{"", "foot"}},
        Case{"query", R"({"action":"launcher_search_open","query":"fire fox"})", LauncherSearchOpen{"fire fox"}},
        Case{"query_with_escapes", R"({"action":"launcher_search_open","query":"caf\u00e9 \"x\""})",
             LauncherSearchOpen{"caf\xC3\xA9 \"x\""}},
        Case{"query_as_object", R"({"action":"launcher_search_open","query":{"q":"x"}})", LauncherSearchOpen{""}},
        Case{"parameter_of_another_action_ignored", R"({"action":"toggle_launcher","progress":0.5,"query":"x"})",
             ToggleLauncher{}},
        Case{"unknown_members_ignored", R"({"x":[1,{"action":"hide_dock"}],"action":"reveal_dock","y":{}})",
             RevealDock{}},
        Case{"repeated_parameter_last_counts", R"({"action":"wiping","progress":0.5,"progress":0.25})",
             Wiping{0.25f}},
        Case{"repeated_parameter_last_of_wrong_type", R"({"action":"wiping","progress":0.5,"progress":"x"})",
             Wiping{0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// What makes the socket ignore a line.
INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseRequest,
    ::testing::Values(
        Case{"empty", "", std::nullopt}, Case{"white_space_only", " \r\n", std::nullopt},
        Case{"array", R"([{"action":"toggle_launcher"}])", std::nullopt},
        Case{"string", R"("toggle_launcher")", std::nullopt}, Case{"number", "1", std::nullopt},
        Case{"no_action", R"({"progress":1})", std::nullopt},
        Case{"action_not_string", R"({"action":45})", std::nullopt},
        Case{"action_null", R"({"action":null})", std::nullopt},
        Case{"action_only_nested", R"({"inner":{"action":"toggle_launcher"}})", std::nullopt},
        Case{"unknown_action", R"({"action":"make_coffee"})", std::nullopt},
        Case{"other_letter_case", R"({"action":"Toggle_Launcher"})", std::nullopt},
        Case{"action_with_trailing_space", R"({"action":"toggle_launcher "})", std::nullopt},
        Case{"repeated_action_last_unknown", R"({"action":"toggle_calendar","action":"nope"})", std::nullopt},
        Case{"text_after_brace", R"({"action":"toggle_launcher"}x)", std::nullopt},
        Case{"nul_after_brace", "{\"action\":\"toggle_launcher\"}\0junk\n"s, std::nullopt},
        Case{"byte_order_mark_before_brace", "\xEF\xBB\xBF{\"action\":\"toggle_launcher\"}\n", std::nullopt},
        Case{"second_value", R"({"action":"toggle_launcher"} {})", std::nullopt},
        Case{"trailing_comma", R"({"action":"toggle_launcher",})", std::nullopt},
        Case{"comment", R"(/* hi */{"action":"toggle_launcher"})", std::nullopt},
        Case{"single_quotes", R"({'action':'toggle_launcher'})", std::nullopt},
        Case{"raw_tab_in_string", "{\"action\":\"toggle\tlauncher\"}", std::nullopt},
        Case{"form_feed_is_not_json_white_space", "\f{\"action\":\"toggle_launcher\"}", std::nullopt},
        Case{"beyond_double_in_broken_json", R"({"action":"wiping","progress":1e400,})", std::nullopt},
        Case{"beyond_double_with_a_point_and_no_digits", R"({"action":"wiping","progress":1.e400})", std::nullopt},
        Case{"invalid_utf8_in_value", "{\"action\":\"launcher_search_open\",\"query\":\"\xFF\"}", std::nullopt},
        Case{"overlong_utf8_in_ignored_member", "{\"action\":\"toggle_launcher\",\"x\":\"\xC0\xAF\"}", std::nullopt},
        Case{"surrogate_utf8", "{\"action\":\"toggle_launcher\",\"x\":\"\xED\xA0\x80\"}", std::nullopt},
        Case{"nesting_of_128", nested(127), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepted forms around the object.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseRequest,
    ::testing::Values(
        Case{"line_feed", "{\"action\":\"toggle_launcher\"}\n", ToggleLauncher{}},
        Case{"leading_spaces_and_crlf", "   {\"action\":\"toggle_launcher\"}\r\n", ToggleLauncher{}},
        Case{"tabs_inside", "{\t\"action\" :\t\"toggle_launcher\" }", ToggleLauncher{}},
        Case{"escaped_action_name", R"({"action":"toggle\u005flauncher"})", ToggleLauncher{}},
        Case{"repeated_action_last_counts", R"({"action":"nope","action":"toggle_calendar"})", ToggleCalendar{}},
        Case{"nesting_of_127", nested(126), ToggleLauncher{}},
        Case{"non_ascii_elsewhere", "{\"action\":\"toggle_launcher\",\"note\":\"\xE6\x97\xA5\xF0\x9F\x98\x80\"}",
             ToggleLauncher{}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoris::ipc
