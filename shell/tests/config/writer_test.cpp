// The settings text as written: byte for byte where the layout is fixed, and read back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "config.hpp"
#include "config/writer.hpp"

namespace halvoris::config {
namespace {

// Binary mode keeps line endings as stored, since the result is compared byte for byte. A file
// that can't be opened gives an empty string, not an error, so a missing fixture shows up as a
// mismatch in the caller.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(HALVORIS_TEST_FIXTURES) + "/config/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture pins the whole first-run document, so a change to key order, spacing or a default in
// first_run() has to be made in first_run.toml as well.
TEST(ConfigWriter, FirstRunDocumentByteForByte) {
  EXPECT_EQ(writer::serialize(ShellConfig::first_run()), fixture("first_run.toml"));
}

TEST(ConfigWriter, FirstRunDiffersFromReaderDefaultsOnlyInDockAndPage) {
  ShellConfig first = ShellConfig::first_run();
  EXPECT_EQ(first.shell, ShellSection{});
  EXPECT_EQ(first.display, DisplayConfig{});
  // Just the number of docked items is checked here; which ones they are is fixed by the fixture
  // comparison above.
  EXPECT_EQ(first.dock.items.size(), 4u);
  EXPECT_TRUE(first.dock.always_visible);
  // One page that is itself empty, which is not the same as the reader's default of no pages at
  // all.
  EXPECT_EQ(first.mobile.pages, std::vector<Page>{Page{}});
  EXPECT_TRUE(first.desktop.items.empty());
}

// Each case: a change to the reader's defaults and text the written document must contain.
TEST(ConfigWriter, Layout) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; each one works
    // on the config it is handed.
    void (*edit)(ShellConfig&);
    // Searched for as a substring. A leading newline ties the key to the start of a line and a
    // trailing one ties the value to its end, so "0.5" can't be satisfied by "0.50". Floats are
    // expected with the digits of the value widened to double: 0.3f becomes 0.30000001192092896.
    const char* contains;
  } cases[] = {
      {"0.3 as a 32-bit float", [](ShellConfig& c) { c.shell.swipe_threshold = 0.3f; },
       "\nswipe_threshold = 0.30000001192092896\n"},
      {"0.5", [](ShellConfig&) {}, "\nswipe_threshold = 0.5\n"},
      {"integral float", [](ShellConfig& c) { c.shell.swipe_threshold = 1.0f; }, "\nswipe_threshold = 1.0\n"},
      {"zero", [](ShellConfig& c) { c.shell.swipe_threshold = 0.0f; }, "\nswipe_threshold = 0.0\n"},
      {"large float without exponent", [](ShellConfig& c) { c.shell.swipe_threshold = 1e20f; },
       "\nswipe_threshold = 100000002004087730000.0\n"},
      {"small float without exponent", [](ShellConfig& c) { c.shell.swipe_threshold = 1e-7f; },
       "\nswipe_threshold = 0.00000010000000116860974\n"},
      {"nan without sign",
       [](ShellConfig& c) { c.shell.swipe_threshold = -std::numeric_limits<float>::quiet_NaN(); },
       "\nswipe_threshold = nan\n"},
      {"infinity", [](ShellConfig& c) { c.shell.swipe_threshold = -std::numeric_limits<float>::infinity(); },
       "\nswipe_threshold = -inf\n"},
      {"empty dock keeps the key's place", [](ShellConfig&) {},
       "[dock]\nitems = []\nalways_visible = true\n"},
      {"no pages", [](ShellConfig&) {}, "\n[mobile]\npages = []\n"},
      {"theme and mode names",
       [](ShellConfig& c) {
         // The expected text runs from the theme line into the [display] table, so it also fixes
         // the order of the keys between them and the blank line before the header.
         c.shell.theme = ThemePreference::Light;
         c.display.mode = DisplayMode::Desktop;
       },
       "theme = \"light\"\nswipe_threshold = 0.5\nsplash_timeout_secs = 15\nrestore_session = true\n\n"
       "[display]\nmode = \"desktop\"\n"},
      {"page with one icon",
       [](ShellConfig& c) {
         // Page items are nested arrays of tables: the page gets its own header even though it has
         // no keys, and the item header follows it.
         c.mobile.pages = {Page{{GridItem::app("org.gnome.Console.desktop", {0, 1})}}};
       },
       "\n[[mobile.pages]]\n\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = "
       "\"org.gnome.Console.desktop\"\n"
       "cell = [\n    0,\n    1,\n]\n\n[desktop]\nitems = []\n"},
      {"desktop items have no [desktop] header",
       [](ShellConfig& c) {
         // 4294967295 is the largest 32-bit unsigned value, so a cell written through a signed
         // 32-bit type would show here as a negative number.
         c.desktop.items = {GridItem::app("a", {4294967295u, 2})};
       },
       "\n[mobile]\npages = []\n\n[[desktop.items]]\ntype = \"app\"\napp_id = \"a\"\ncell = [\n    "
       "4294967295,\n    "
       "2,\n]\n"},
      {"text escaped", [](ShellConfig& c) { c.dock.items = {DockItem::app("q\"b\\s\n\x01")}; },
       "app_id = \"q\\\"b\\\\s\\n\\u0001\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new config for each case keeps the edits from adding up; a case whose edit is empty tests
    // the reader's defaults.
    ShellConfig config;
    c.edit(config);
    const std::string text = writer::serialize(config);
    EXPECT_NE(text.find(c.contains), std::string::npos) << text;
    // These three hold whatever the edit was: the document opens with the shell table and ends in
    // exactly one newline.
    EXPECT_TRUE(text.starts_with("[shell]\n"));
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
  }
}

// Compares the entire text, which catches extra keys, reordered tables or stray blank lines that
// the substring cases in Layout would let through.
TEST(ConfigWriter, ReaderDefaultsDocument) {
  EXPECT_EQ(writer::serialize(ShellConfig{}),
            "[shell]\nlock_timeout_secs = 30\nscreen_off_timeout_secs = 60\ntheme = \"auto\"\n"
            "swipe_threshold = 0.5\nsplash_timeout_secs = 15\nrestore_session = true\n\n"
            "[display]\nmode = \"auto\"\n\n[dock]\nitems = []\nalways_visible = true\n\n"
            "[mobile]\npages = []\n\n[desktop]\nitems = []\n");
}

TEST(ConfigWriter, WriteThenReadGivesTheSameConfig) {
  // Builds a config from the reader's defaults plus one edit, so that the array below can be
  // filled with finished values.
  auto with = [](void (*edit)(ShellConfig&)) {
    ShellConfig c;
    edit(c);
    return c;
  };
  // The floats run from the smallest denormal to infinity. They are compared for exact equality
  // after reading, so the writer must give enough digits to recover the same 32-bit value.
  const ShellConfig configs[] = {
      ShellConfig{},
      ShellConfig::first_run(),
      with([](ShellConfig& c) {
        // The values are matched to ShellSection's fields by position, so reordering the fields
        // changes what this tests. 9223372036854775807 is the largest signed 64-bit integer, the
        // top of the range TOML integers are expected to cover.
        c.shell = ShellSection{0, 9223372036854775807ull, ThemePreference::Dark, 0.3f, 0, false};
        c.display.mode = DisplayMode::Mobile;
        c.dock.always_visible = false;
      }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = 0.1f; }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = 0.9f; }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = 1e-30f; }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = std::numeric_limits<float>::max(); }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = std::numeric_limits<float>::denorm_min(); }),
      with([](ShellConfig& c) { c.shell.swipe_threshold = std::numeric_limits<float>::infinity(); }),
      with([](ShellConfig& c) {
        c.shell.theme = ThemePreference::Light;
        c.display.mode = DisplayMode::Desktop;
        // An empty id and one with quotes and non-ASCII letters must both come back as they were.
        c.dock.items = {DockItem::app("a.desktop"), DockItem::app(""), DockItem::app("ünï \"q\"")};
        // Empty pages stand before and between filled ones. If the writer skipped them, later
        // items would be read back onto the wrong page.
        c.mobile.pages = {Page{}, Page{{GridItem::app("b", {0, 0}), GridItem::app("c", {3, 4294967295u})}},
                          Page{}, Page{{GridItem::app("d", {1, 1})}}};
        // The same item twice: reading back must not merge duplicates.
        c.desktop.items = {GridItem::app("e", {2, 3}), GridItem::app("e", {2, 3})};
      }),
  };
  for (const ShellConfig& config : configs) {
    const std::string text = writer::serialize(config);
    auto back = ShellConfig::deserialize(text);
    // Stops before the dereference below when parsing fails, and prints the error together with
    // the text that caused it.
    ASSERT_TRUE(back) << to_string(back.error()) << text;
    EXPECT_EQ(*back, config) << text;
  }
}

// NaN compares unequal to itself, so it would fail the equality check of the round trip above and
// is tested with isnan instead.
TEST(ConfigWriter, NanSurvivesAsNan) {
  ShellConfig c;
  c.shell.swipe_threshold = std::numeric_limits<float>::quiet_NaN();
  auto back = ShellConfig::deserialize(writer::serialize(c));
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::isnan(back->shell.swipe_threshold));
}

}  // namespace
}  // namespace halvoris::config
