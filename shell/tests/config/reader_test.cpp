// Settings texts and what reading them gives: a ShellConfig, or one error with its message and place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config.hpp"
#include "config/values.hpp"

namespace halvoris::config {
namespace {

using Edit = std::function<void(ShellConfig&)>;

// One row of a table: a settings text with either the edit that describes the result or the error
// it must give. Rows are filled by position, so the member order matters: rows that succeed list
// the first three members and leave the rest at their defaults, while failing rows are built by
// fails().
struct ReadCase {
  const char* name;
  std::string text;
  // A row states only what differs from the defaults. In failing rows this is an empty function,
  // and calling it would throw std::bad_function_call, so check() must look at `error` first.
  Edit expected;           // applied to the reader's defaults; unused when `error` is set
  // An empty string means the text must be read without error. The "TOML parse error at line"
  // frame that to_string() adds does not belong here.
  std::string error = {};  // the bare message
  // Lines and columns count from 1, so 0 is free to mean "not checked". In `shell = "dark"` the
  // opening quote is column 9. A column given without a line is not checked.
  std::uint32_t line = 0;  // checked when not 0
  std::uint32_t column = 0;
};

// For texts that must read as the plain defaults.
Edit same() {
  return [](ShellConfig&) {};
}
// The ids are captured by value because the returned function runs long after this call has ended.
Edit dock(std::vector<std::string> ids) {
  return [ids](ShellConfig& c) {
    for (const auto& id : ids) c.dock.items.push_back(DockItem::app(id));
  };
}
// Assigns the whole list, where dock() appends. On the fresh config that check() passes in, the
// row's items are then exactly what is expected.
Edit desktop(std::vector<GridItem> items) {
  return [items](ShellConfig& c) { c.desktop.items = items; };
}
// The nullptr becomes the empty `expected`. Leaving out the line or the column turns off that part
// of the place check.
ReadCase fails(const char* name, std::string text, std::string error, std::uint32_t line = 0,
               std::uint32_t column = 0) {
  return ReadCase{name, std::move(text), nullptr, std::move(error), line, column};
}
std::string in_shell(const std::string& line) {
  return "[shell]\n" + line + "\n";
}
std::string dock_entry(const std::string& entry) {
  return "[dock]\nitems = [" + entry + "]\n";
}
// The same layout as dock_entry(), so the places agree. Grid entries need a `cell` besides `type`
// and `app_id`.
std::string grid_entry(const std::string& entry) {
  return "[desktop]\nitems = [" + entry + "]\n";
}

// The tail of the message for an unknown theme. The names stand in a fixed order that is part of
// the expected text. An enum with a single variant is worded differently: the entry rows expect
// just "expected `app`". Being a std::string, it can be joined to a literal with +.
const std::string kTheme = "expected one of `light`, `dark`, `auto`";

// Rows about the shape of the document: which tables are present, which TOML forms can write them,
// and what happens when a table's place holds something else. Absent tables and keys keep their
// defaults, and unknown ones are skipped whatever they contain. Names are case-sensitive, so
// `[Shell]` with a numeric theme is an unknown table and no error.
std::vector<ReadCase> document_cases() {
  // A section may also be an array whose elements fill the fields in order. Missing elements keep
  // their defaults and surplus ones are not looked at, so `["desktop", 5]` passes. This explains
  // the error for `[[shell]]`: its first element is a table, which lands on the first timeout and
  // gives "map, expected u64". A date in place of a section reads as a table without known keys.
  // Of several errors the first in the document is reported, and nothing of the valid parts is
  // returned.
  return {
      {"empty text", "", same()},
      {"comments only", "# settings\n  # more\n", same()},
      {"byte-order mark only", "\xEF\xBB\xBF", same()},
      {"byte-order mark before a table", "\xEF\xBB\xBF[display]\nmode = \"mobile\"\n",
       [](ShellConfig& c) { c.display.mode = DisplayMode::Mobile; }},
      {"shell with only theme", in_shell("theme = \"dark\""),
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Dark; }},
      {"display desktop only", "[display]\nmode = \"desktop\"\n",
       [](ShellConfig& c) { c.display.mode = DisplayMode::Desktop; }},
      {"shell as inline table", "shell = { theme = \"dark\" }\n",
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Dark; }},
      {"dotted keys make a table", "shell.theme = \"light\"\n",
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Light; }},
      {"dock with only items keeps always_visible", dock_entry("{ type = \"app\", app_id = \"a.desktop\" }"),
       dock({"a.desktop"})},
      {"dock with only always_visible", "[dock]\nalways_visible = false\n",
       [](ShellConfig& c) { c.dock.always_visible = false; }},
      {"mobile without pages", "[mobile]\n", same()},
      {"zero timeouts", in_shell("lock_timeout_secs = 0\nsplash_timeout_secs = 0"),
       [](ShellConfig& c) { c.shell.lock_timeout_secs = c.shell.splash_timeout_secs = 0; }},
      {"all shell keys",
       in_shell("lock_timeout_secs = 1\nscreen_off_timeout_secs = 2\ntheme = \"light\"\n"
                "swipe_threshold = 0.25\nsplash_timeout_secs = 3\nrestore_session = false"),
       [](ShellConfig& c) { c.shell = ShellSection{1, 2, ThemePreference::Light, 0.25f, 3, false}; }},
      {"capitalised root key is unknown", "[Shell]\ntheme = 5\n", same()},
      {"unknown tables and keys are skipped",
       "[extra]\nx = 1\n[[things]]\na = [1, {b = 2}]\n[dock]\nfoo = { a = 1 }\nalways_visible = false\n"
       "[shell.nested]\ndeep = true\n",
       [](ShellConfig& c) { c.dock.always_visible = false; }},
      {"display as array", "display = [\"desktop\"]\n",
       [](ShellConfig& c) { c.display.mode = DisplayMode::Desktop; }},
      {"display as empty array", "display = []\n", same()},
      {"positional extra elements unread", "display = [\"desktop\", 5]\n",
       [](ShellConfig& c) { c.display.mode = DisplayMode::Desktop; }},
      {"shell positional", "shell = [60, 120]\n",
       [](ShellConfig& c) {
         // The two elements go to the first two fields of the section and the other fields keep
         // their defaults. The field order is therefore part of the file format: reordering the
         // fields would change what such an array means.
         c.shell.lock_timeout_secs = 60;
         c.shell.screen_off_timeout_secs = 120;
       }},
      {"shell as datetime", "shell = 1979-05-27\n", same()},
      {"dock as date-time", "dock = 1979-05-27T07:32:00Z\n", same()},
      {"page as datetime", "[mobile]\npages = [1979-05-27]\n",
       [](ShellConfig& c) { c.mobile.pages.emplace_back(); }},
      {"pages of tables",
       "[[mobile.pages]]\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = \"b\"\ncell = [0, 1]\n"
       "[[mobile.pages]]\nitems = []\n",
       [](ShellConfig& c) {
         // Each `[[mobile.pages]]` header starts a new page, and `[[mobile.pages.items]]` adds to
         // the page started last. The text thus gives one page with a single app at column 0, row
         // 1, and then an empty page.
         c.mobile.pages = {Page{{GridItem::app("b", {0, 1})}}, Page{}};
       }},
      fails("shell as text", "shell = \"dark\"\n",
            "invalid type: string \"dark\", expected struct ShellSection", 1, 9),
      fails("display as integer", "display = 1\n",
            "invalid type: integer `1`, expected struct DisplayConfig"),
      fails("mobile as boolean", "mobile = true\n",
            "invalid type: boolean `true`, expected struct MobileConfig"),
      fails("desktop as float", "desktop = 2.5\n",
            "invalid type: floating point `2.5`, expected struct DesktopConfig"),
      fails("dock as text", "dock = \"x\"\n", "invalid type: string \"x\", expected struct DockConfig"),
      fails("page as integer", "[mobile]\npages = [1]\n", "invalid type: integer `1`, expected struct Page",
            2, 10),
      fails("shell as array of tables", "[[shell]]\nlock_timeout_secs = 1\n",
            "invalid type: map, expected u64"),
      fails("a valid shell is lost to a bad dock",
            "[shell]\ntheme = \"dark\"\n[dock]\nalways_visible = \"yes\"\n",
            "invalid type: string \"yes\", expected a boolean", 4, 18),
      fails("first error in document order across tables", "[shell]\ntheme = 2\n[dock]\nalways_visible = 1\n",
            "wanted string or table", 2, 9),
      fails("first error in document order within a table", "[shell]\ntheme = 2\nlock_timeout_secs = -1\n",
            "wanted string or table", 2, 9),
  };
}

// Rows about single values: the enums, the unsigned timeouts, the 32-bit float and the boolean,
// each with the accepted forms and the wording for the others. No type is converted to another
// except an integer given for the float, so `30.0` or `"30"` is no timeout.
std::vector<ReadCase> value_cases() {
  // An enum is a string or a table with exactly one key whose value is an empty table or array.
  // The mark follows the part at fault: in `theme = { dark = true }` it is the value at column 18,
  // for the unknown `night` the key at column 11, and for `{}` the table at column 9. A number of
  // the right type but out of range is an "invalid value", a wrong type an "invalid type". Floats
  // in messages are written without an exponent, so 1.5e-7 appears as 0.00000015.
  return {
      {"theme dark", in_shell("theme = \"dark\""),
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Dark; }},
      fails("theme wrong case", in_shell("theme = \"Dark\""), "unknown variant `Dark`, " + kTheme, 2, 9),
      fails("theme empty", in_shell("theme = \"\""), "unknown variant ``, " + kTheme),
      fails("theme integer", in_shell("theme = 1"), "wanted string or table", 2, 9),
      fails("theme float", in_shell("theme = 1.5"), "wanted string or table"),
      fails("theme array", in_shell("theme = [\"dark\"]"), "wanted string or table"),
      fails("theme datetime", in_shell("theme = 1979-05-27"), "wanted string or table"),
      {"theme as table with empty table", in_shell("theme = { dark = {} }"),
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Dark; }},
      {"theme as table with empty array", in_shell("theme = { light = [] }"),
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Light; }},
      {"theme as header table", "[shell.theme.dark]\n",
       [](ShellConfig& c) { c.shell.theme = ThemePreference::Dark; }},
      fails("theme table with boolean", in_shell("theme = { dark = true }"), "expected table, found boolean",
            2, 18),
      fails("theme table with text", in_shell("theme = { dark = \"x\" }"), "expected table, found string"),
      fails("theme table with integer", in_shell("theme = { dark = 1 }"), "expected table, found integer"),
      fails("theme table with float", in_shell("theme = { dark = 1.0 }"), "expected table, found float"),
      fails("theme table with datetime", in_shell("theme = { dark = 1979-05-27 }"),
            "expected table, found datetime"),
      fails("theme table with non-empty array", in_shell("theme = { dark = [1] }"), "expected empty table"),
      fails("theme table with non-empty table", in_shell("theme = { dark = { a = 1 } }"),
            "expected empty table"),
      fails("theme table with array of tables", "[shell.theme]\n[[shell.theme.dark]]\nx = 1\n",
            "expected empty array"),
      fails("theme empty table", in_shell("theme = {}"), "wanted exactly 1 element, found 0 elements", 2, 9),
      fails("theme table of two", in_shell("theme = { dark = {}, light = {} }"),
            "wanted exactly 1 element, more than 1 element"),
      fails("theme table unknown key", in_shell("theme = { night = 1 }"),
            "unknown variant `night`, " + kTheme, 2, 11),
      fails("mode tablet", "[display]\nmode = \"tablet\"\n",
            "unknown variant `tablet`, expected one of `mobile`, `desktop`, `auto`"),
      {"mode as table", "display = { mode = { mobile = {} } }\n",
       [](ShellConfig& c) { c.display.mode = DisplayMode::Mobile; }},

      {"timeout zero", in_shell("lock_timeout_secs = 0"),
       [](ShellConfig& c) { c.shell.lock_timeout_secs = 0; }},
      {"timeout largest", in_shell("screen_off_timeout_secs = 9223372036854775807"),
       [](ShellConfig& c) { c.shell.screen_off_timeout_secs = 9223372036854775807ull; }},
      fails("timeout negative", in_shell("lock_timeout_secs = -1"),
            "invalid value: integer `-1`, expected u64", 2, 21),
      fails("timeout float", in_shell("lock_timeout_secs = 30.0"),
            "invalid type: floating point `30.0`, expected u64"),
      fails("timeout text", in_shell("lock_timeout_secs = \"30\""),
            "invalid type: string \"30\", expected u64"),
      fails("timeout array", in_shell("lock_timeout_secs = [30]"), "invalid type: sequence, expected u64"),
      fails("timeout boolean", in_shell("splash_timeout_secs = true"),
            "invalid type: boolean `true`, expected u64"),
      fails("timeout datetime", in_shell("splash_timeout_secs = 1979-05-27T07:32:00"),
            "invalid type: map, expected u64"),
      fails("timeout table", in_shell("splash_timeout_secs = {}"), "invalid type: map, expected u64"),
      fails("text escaped in message", in_shell("lock_timeout_secs = \"a\\\"b\\\\c\\n\""),
            "invalid type: string \"a\\\"b\\\\c\\n\", expected u64"),
      {"swipe integer", in_shell("swipe_threshold = 1"),
       [](ShellConfig& c) { c.shell.swipe_threshold = 1.0f; }},
      {"swipe negative integer", in_shell("swipe_threshold = -2"),
       [](ShellConfig& c) { c.shell.swipe_threshold = -2.0f; }},
      {"swipe 0.3", in_shell("swipe_threshold = 0.3"),
       [](ShellConfig& c) { c.shell.swipe_threshold = 0.3f; }},
      {"swipe huge becomes infinity", in_shell("swipe_threshold = 1e300"),
       [](ShellConfig& c) { c.shell.swipe_threshold = std::numeric_limits<float>::infinity(); }},
      {"swipe huge negative", in_shell("swipe_threshold = -1e300"),
       [](ShellConfig& c) { c.shell.swipe_threshold = -std::numeric_limits<float>::infinity(); }},
      {"swipe outside 0..1 kept", in_shell("swipe_threshold = 7.5"),
       [](ShellConfig& c) { c.shell.swipe_threshold = 7.5f; }},
      fails("swipe text", in_shell("swipe_threshold = \"0.5\""),
            "invalid type: string \"0.5\", expected f32"),
      fails("swipe boolean", in_shell("swipe_threshold = false"),
            "invalid type: boolean `false`, expected f32"),
      fails("restore integer", in_shell("restore_session = 1"),
            "invalid type: integer `1`, expected a boolean"),
      fails("float message digits", in_shell("restore_session = 1e300"),
            "invalid type: floating point `1" + std::string(300, '0') + ".0`, expected a boolean"),
      fails("float message small", in_shell("restore_session = 1.5e-7"),
            "invalid type: floating point `0.00000015`, expected a boolean"),
      fails("float message infinity", in_shell("restore_session = -inf"),
            "invalid type: floating point `-inf`, expected a boolean"),
      fails("float message nan", in_shell("restore_session = nan"),
            "invalid type: floating point `NaN`, expected a boolean"),
  };
}

// Rows about the lists of dock and grid entries. An entry is a table whose `type` key selects the
// variant, and the same entry can be written as an inline table, under a `[[...]]` header or as an
// array that starts with the tag.
std::vector<ReadCase> entry_cases() {
  // The shortest complete grid entry. The row on accepted input uses it twice next to an entry
  // with an empty id: the reader rejects neither duplicates, nor a shared cell, nor an empty
  // app_id.
  const std::string grid_map = "{ type = \"app\", app_id = \"a\", cell = [0, 0] }";
  // The tag may stand anywhere in the table but is judged before the other fields, so a bad `type`
  // wins over a bad `app_id` written before it. The other fields then fail in the order written,
  // and a missing `app_id` is reported before a missing `cell`. Lengths in messages do not count
  // the tag: `["app"]` has length 0 and `["app", "a", "b"]` length 2. Unlike in a section, surplus
  // elements are an error. A cell is column then row, each at most 4294967295, so 4294967296 is
  // refused.
  return {
      fails("items as text", "[dock]\nitems = \"a.desktop\"\n",
            "invalid type: string \"a.desktop\", expected a sequence"),
      fails("items as single table", "[dock.items]\ntype = \"app\"\napp_id = \"a\"\n",
            "invalid type: map, expected a sequence"),
      {"items empty", "[dock]\nitems = []\n", same()},
      fails("items of bare ids", dock_entry("\"a.desktop\", \"b.desktop\""),
            "invalid type: string \"a.desktop\", expected internally tagged enum DockItem", 2, 10),
      fails("grid items of integers", grid_entry("1"),
            "invalid type: integer `1`, expected internally tagged enum GridItem"),
      {"items as array of tables",
       "[[dock.items]]\ntype = \"app\"\napp_id = \"a\"\n[[dock.items]]\napp_id = \"b\"\ntype = \"app\"\n",
       dock({"a", "b"})},
      {"items as inline tables",
       dock_entry("{ type = \"app\", app_id = \"a\" }, { app_id = \"b\", type = \"app\" }"),
       dock({"a", "b"})},
      fails("entry without type", dock_entry("{ app_id = \"a\" }"), "missing field `type`", 2, 10),
      fails("entry type wrong case", dock_entry("{ app_id = \"a\", type = \"App\" }"),
            "unknown variant `App`, expected `app`", 2, 33),
      fails("entry type integer", dock_entry("{ type = 1 }"),
            "invalid type: integer `1`, expected variant identifier"),
      fails("entry type table", dock_entry("{ type = {} }"),
            "invalid type: map, expected variant identifier"),
      fails("entry type datetime", dock_entry("{ type = 1979-05-27 }"),
            "invalid type: map, expected variant identifier"),
      fails("entry only type", dock_entry("{ type = \"app\" }"), "missing field `app_id`", 2, 10),
      fails("table entry only type", "[[dock.items]]\ntype = \"app\"\n", "missing field `app_id`", 1),
      fails("entry app_id integer", dock_entry("{ type = \"app\", app_id = 5 }"),
            "invalid type: integer `5`, expected a string"),
      fails("entry app_id datetime", dock_entry("{ type = \"app\", app_id = 1979-05-27 }"),
            "invalid type: map, expected a string"),
      {"entry extra keys ignored",
       dock_entry("{ type = \"app\", cell = \"x\", when = 1979-05-27, app_id = \"a\" }"), dock({"a"})},
      {"positional dock entry", dock_entry("[\"app\", \"a.desktop\"]"), dock({"a.desktop"})},
      fails("positional dock entry too short", dock_entry("[\"app\"]"),
            "invalid length 0, expected struct variant DockItem::App with 1 element"),
      fails("positional dock entry too long", dock_entry("[\"app\", \"a\", \"b\"]"),
            "invalid length 2, expected 1 element in sequence"),
      fails("positional empty", dock_entry("[]"), "missing field `type`"),
      fails("positional bad tag", dock_entry("[\"apps\", \"a\"]"), "unknown variant `apps`, expected `app`",
            2, 11),
      fails("positional app_id not text", dock_entry("[\"app\", 3]"),
            "invalid type: integer `3`, expected a string"),
      fails("entry datetime", dock_entry("1979-05-27"), "missing field `type`"),

      {"grid entry", grid_entry(grid_map), desktop({GridItem::app("a", {0, 0})})},
      fails("grid without cell", grid_entry("{ type = \"app\", app_id = \"a\" }"), "missing field `cell`"),
      fails("grid without app_id or cell", grid_entry("{ type = \"app\" }"), "missing field `app_id`"),
      {"positional grid entry", grid_entry("[\"app\", \"a\", [2, 5]]"),
       desktop({GridItem::app("a", {2, 5})})},
      fails("positional grid too short", grid_entry("[\"app\", \"a\"]"),
            "invalid length 1, expected struct variant GridItem::App with 2 elements"),
      fails("positional grid none", grid_entry("[\"app\"]"),
            "invalid length 0, expected struct variant GridItem::App with 2 elements"),
      fails("positional grid too long", grid_entry("[\"app\", \"a\", [0, 0], 1]"),
            "invalid length 3, expected 2 elements in sequence"),
      {"cell column then row", grid_entry("{ type = \"app\", app_id = \"a\", cell = [3, 1] }"),
       desktop({GridItem::app("a", {3, 1})})},
      fails("cell one element", grid_entry("{ type = \"app\", app_id = \"a\", cell = [1] }"),
            "invalid length 1, expected an array of length 2"),
      fails("cell no element", grid_entry("{ type = \"app\", app_id = \"a\", cell = [] }"),
            "invalid length 0, expected an array of length 2"),
      fails("cell three elements", grid_entry("{ type = \"app\", app_id = \"a\", cell = [1, 2, 3] }"),
            "invalid length 3, expected 2 elements in sequence"),
      fails("cell negative", grid_entry("{ type = \"app\", app_id = \"a\", cell = [-1, 0] }"),
            "invalid value: integer `-1`, expected u32"),
      fails("cell too large", grid_entry("{ type = \"app\", app_id = \"a\", cell = [0, 4294967296] }"),
            "invalid value: integer `4294967296`, expected u32"),
      {"cell largest", grid_entry("{ type = \"app\", app_id = \"a\", cell = [4294967295, 0] }"),
       desktop({GridItem::app("a", {4294967295u, 0})})},
      fails("cell float", grid_entry("{ type = \"app\", app_id = \"a\", cell = [1.0, 0] }"),
            "invalid type: floating point `1.0`, expected u32"),
      fails("cell bad first before missing second",
            grid_entry("{ type = \"app\", app_id = \"a\", cell = [\"x\"] }"),
            "invalid type: string \"x\", expected u32"),
      fails("cell as table", grid_entry("{ type = \"app\", app_id = \"a\", cell = { x = 1, y = 2 } }"),
            "invalid type: map, expected an array of length 2"),
      fails("cell datetime", grid_entry("{ type = \"app\", app_id = \"a\", cell = 1979-05-27 }"),
            "invalid type: map, expected an array of length 2"),
      fails("cell written first fails first", grid_entry("{ type = \"app\", cell = \"c\", app_id = 1 }"),
            "invalid type: string \"c\", expected an array of length 2"),
      fails("app_id written first fails first", grid_entry("{ type = \"app\", app_id = 1, cell = \"c\" }"),
            "invalid type: integer `1`, expected a string"),
      fails("tag error before field error", grid_entry("{ app_id = 1, type = \"x\" }"),
            "unknown variant `x`, expected `app`"),
      fails("tag error before later field error", grid_entry("{ type = \"x\", app_id = 1 }"),
            "unknown variant `x`, expected `app`"),
      {"anything accepted as read",
       grid_entry("{ type = \"app\", app_id = \"\", cell = [0, 0] }, " + grid_map + ", " + grid_map),
       desktop({GridItem::app("", {0, 0}), GridItem::app("a", {0, 0}), GridItem::app("a", {0, 0})})},
      fails("page items error", "[[mobile.pages]]\nitems = [{ type = \"app\", app_id = \"a\" }]\n",
            "missing field `cell`", 2, 10),
  };
}

// Runs one row. A failed ASSERT returns only from this function, so the calling loop goes on with
// the remaining rows.
void check(const ReadCase& c) {
  // Adds the row's name to failure messages, which would otherwise all point at the same lines
  // below.
  SCOPED_TRACE(c.name);
  auto r = ShellConfig::deserialize(c.text);
  // The only place where the two kinds of row part. An expected error left empty by mistake would
  // send a failing row down this branch.
  if (c.error.empty()) {
    // The error text is built only if the assertion fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(r.has_value()) << to_string(r.error());
    ShellConfig expected;
    c.expected(expected);
    // Compares the whole config, so a key that also changed some other section would be caught.
    EXPECT_EQ(*r, expected);
    return;
  }
  ASSERT_FALSE(r.has_value());
  // The message must match in full, including the quoting of the value, since it is shown to the
  // user.
  EXPECT_EQ(r.error().message, c.error);
  if (c.line != 0) {
    // The position is optional, so it has to be present before it is dereferenced.
    ASSERT_TRUE(r.error().position.has_value());
    EXPECT_EQ(r.error().position->line, c.line);
    if (c.column != 0) {
      EXPECT_EQ(r.error().position->column, c.column);
    }
  }
}

// Each table has its own test, so a failure already tells which group of rules broke and the
// groups can be run separately.
TEST(ConfigReader, Documents) {
  for (const auto& c : document_cases()) check(c);
}

TEST(ConfigReader, Values) {
  for (const auto& c : value_cases()) check(c);
}

TEST(ConfigReader, Entries) {
  for (const auto& c : entry_cases()) check(c);
}

// NaN does not equal itself, so a row in the tables above could not express this result: comparing
// with an expected NaN would fail even on a correct read.
TEST(ConfigReader, NanReadsAsNan) {
  for (const char* text : {"swipe_threshold = nan", "swipe_threshold = -nan", "swipe_threshold = +nan"}) {
    auto r = ShellConfig::deserialize(in_shell(text));
    ASSERT_TRUE(r) << text;
    // The sign is not looked at here; the narrowing test below checks that it survives.
    EXPECT_TRUE(std::isnan(r->shell.swipe_threshold)) << text;
  }
}

// The narrowing to 32 bits rounds to nearest and overflows to an infinity of the same sign.
TEST(ConfigReader, FloatNarrowing) {
  // The largest finite float, (2 - 2^-23) * 2^127. The interesting inputs lie just above it.
  constexpr float kMax = std::numeric_limits<float>::max();
  // Floats near kMax are 2^104 apart, so half a step is 2^103, which is ldexp(1.0, 127 - 24). A
  // double has enough digits to hold kMax plus this amount exactly.
  const double half_ulp = std::ldexp(1.0, 127 - 24);
  // A quarter step above kMax is nearer to kMax and stays finite. Exactly half a step is a tie; it
  // goes to the even neighbour, which would be 2^128 and no longer fits, hence infinity. 1e-50 is
  // smaller than the smallest subnormal float, about 1.4e-45, and becomes zero.
  struct Case {
    double in;
    float out;
  } cases[] = {
      {0.3, 0.3f},
      {-0.0, -0.0f},
      {double(kMax), kMax},
      {double(kMax) + half_ulp / 2, kMax},
      {double(kMax) + half_ulp, std::numeric_limits<float>::infinity()},
      {-1e300, -std::numeric_limits<float>::infinity()},
      {1e-50, 0.0f},
  };
  for (const auto& c : cases) {
    const float got = values::narrow_to_f32(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    // -0.0 equals 0.0, so the comparison above would not notice a lost sign on the zero row.
    EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
  }
  // A NaN has a sign bit too, and narrowing has to keep it.
  EXPECT_TRUE(std::signbit(values::narrow_to_f32(-std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(values::narrow_to_f32(std::numeric_limits<double>::quiet_NaN())));
}

// These texts break the rules of TOML itself, before any setting is looked at: a table defined
// twice, a key defined twice, an unclosed header and an integer beyond 64 bits. The last one sits
// under an unknown key, which would otherwise be skipped.
TEST(ConfigReader, InvalidTomlIsOneErrorWithItsPlace) {
  for (const char* text :
       {"[shell]\nlock_timeout_secs = 1\n[shell]\n", "[shell]\ntheme = \"dark\"\ntheme = \"light\"\n",
        "[shell\n", "x = 99999999999999999999\n"}) {
    SCOPED_TRACE(text);
    auto r = ShellConfig::deserialize(text);
    ASSERT_FALSE(r);
    // The wording of syntax errors is left open; only that there is a message, a position and the
    // usual frame is required.
    EXPECT_FALSE(r.error().message.empty());
    ASSERT_TRUE(r.error().position);
    EXPECT_TRUE(to_string(r.error()).starts_with("TOML parse error at line "));
  }
}

// Fixes the complete layout shown to the user: the place, an empty gutter line, the quoted source
// line with its number, the marks, and the message with a closing line break.
TEST(ConfigReader, ErrorTextShowsTheLineAndMarksTheValue) {
  auto r = ShellConfig::deserialize("[shell]\ntheme = 1\n");
  ASSERT_FALSE(r);
  // The path runs from the root table to the failing key. It is kept in the error as data and does
  // not appear in the text below.
  EXPECT_EQ(r.error().key_path, (std::vector<std::string>{"shell", "theme"}));
  // The value `1` is a single character at column 9, so there is a single caret after eight
  // blanks.
  EXPECT_EQ(to_string(r.error()),
            "TOML parse error at line 2, column 9\n"
            "  |\n"
            "2 | theme = 1\n"
            "  |         ^\n"
            "wanted string or table\n");

  // With Windows line endings the carriage return must not show up in the quoted line or widen the
  // marks.
  auto wide = ShellConfig::deserialize("[dock]\r\nalways_visible = \"yes\"\r\n");
  ASSERT_FALSE(wide);
  // The marks cover the whole value with its quotes: `"yes"` is five characters from column 18, so
  // there are five carets.
  EXPECT_EQ(to_string(wide.error()),
            "TOML parse error at line 2, column 18\n"
            "  |\n"
            "2 | always_visible = \"yes\"\n"
            "  |                  ^^^^^\n"
            "invalid type: string \"yes\", expected a boolean\n");
}

}  // namespace
}  // namespace halvoris::config
