// The strict reader over exact byte ranges: what it adds to the JSON library's own strict mode (NUL
// bytes, a byte-order mark, the nesting limit), with the library's tree builder as the reader.
#include "json_strict.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace halvoris::json_strict {
namespace {

using namespace std::string_literals;
using Json = nlohmann::json;
using TreeBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

struct Case {
  const char* name;
  std::string text;
  std::optional<JsonError> error;  // none: read
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class Strict : public ::testing::TestWithParam<Case> {};

TEST_P(Strict, ReadsExactlyTheBytesGiven) {
  const Case& c = GetParam();
  for (const bool throwing : {false, true}) {
    SCOPED_TRACE(throwing ? "builder that throws" : "builder that returns false");
    Json tree;
    TreeBuilder builder(tree, throwing);
    const auto got = sax_parse(c.text, builder);
    EXPECT_EQ(got ? std::nullopt : std::optional(got.error()), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Strict,
    ::testing::Values(
        Case{"object", R"({"a":[1,"x"]})", std::nullopt},
        Case{"json_white_space_around", " \t\r\n{}\n\r\t ", std::nullopt},
        Case{"escaped_nul_in_a_string", R"(["a\u0000b"])", std::nullopt},
        Case{"nul_after_the_value", "{}\0junk"s, JsonError::Syntax},
        Case{"nul_at_the_end", "{}\n\0"s, JsonError::Syntax},
        Case{"nul_before_the_value", "\0{}"s, JsonError::Syntax},
        Case{"raw_nul_in_a_string", "[\"a\0b\"]"s, JsonError::Syntax},
        Case{"byte_order_mark", "\xEF\xBB\xBF{}", JsonError::Syntax},
        Case{"byte_order_mark_after_white_space", " \xEF\xBB\xBF{}", JsonError::Syntax},
        Case{"second_value", "{} {}", JsonError::Syntax},
        Case{"empty", "", JsonError::Syntax},
        Case{"nesting_of_127", arrays(127), std::nullopt},
        Case{"nesting_of_128", arrays(128), JsonError::TooDeep},
        Case{"objects_count_as_levels", std::string(64, '[') + R"({"a":)" + arrays(63) + "}" + std::string(64, ']'),
             JsonError::TooDeep},
        Case{"nesting_far_beyond", arrays(100000), JsonError::TooDeep}),
    [](const auto& info) { return std::string(info.param.name); });

// A number no double holds fails the document, unless the reader asks for it as an infinity: then it
// comes as one of its sign, and every other value as it is written.
struct BeyondCase {
  const char* name;
  std::string text;
  std::optional<std::string> as_infinity;  // the tree read, written back; none: not read either way
};
void PrintTo(const BeyondCase& c, std::ostream* os) { *os << c.name; }

class BeyondDouble : public ::testing::TestWithParam<BeyondCase> {};

TEST_P(BeyondDouble, FailsOrReadsAsAnInfinity) {
  const BeyondCase& c = GetParam();
  Json tree;
  TreeBuilder builder(tree, false);
  EXPECT_EQ(sax_parse(c.text, builder), std::unexpected(JsonError::Syntax)) << "the library's way";
  Json read;
  TreeBuilder reader(read, false);
  const auto got = sax_parse(c.text, reader, Numbers::BeyondDoubleAsInfinity);
  ASSERT_EQ(got.has_value(), c.as_infinity.has_value());
  if (!got) return;
  // The library writes a non-finite number as null; the infinity's sign is checked apart.
  EXPECT_EQ(read.dump(), *c.as_infinity);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, BeyondDouble,
    ::testing::Values(
        BeyondCase{"exponent", R"([1e400])", "[null]"},
        BeyondCase{"fraction_and_exponent", R"({"a":-12.5E+400,"b":"1e400"})", R"({"a":null,"b":"1e400"})"},
        BeyondCase{"integer_digits", "[" + std::string(310, '9') + ",7]", "[null,7]"},
        BeyondCase{"beside_numbers_that_fit", R"([0.5,1e999,-3,2e-999,{"k":[1e309]}])", R"([0.5,null,-3,0.0,{"k":[null]}])"},
        BeyondCase{"escaped_quote_before_it", R"(["\"",1e400])", R"(["\"",null])"},
        BeyondCase{"still_invalid_json", R"([1e400,])", std::nullopt},
        BeyondCase{"nul_after_it", "[1e400]\0"s, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeyondDouble, TheInfinityHasTheNumbersSign) {
  Json read;
  TreeBuilder reader(read, false);
  ASSERT_TRUE(sax_parse(R"([1e400,-1E400,0.1])", reader, Numbers::BeyondDoubleAsInfinity));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read[1].get<double>(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(read[2].get<double>(), 0.1);
}

TEST(Strict, TheReaderGetsTheValue) {
  Json tree;
  TreeBuilder builder(tree, false);
  ASSERT_TRUE(sax_parse(" {\"a\":[1,\"x\"],\"b\":null}\r\n", builder));
  EXPECT_EQ(tree, Json::parse(R"({"a":[1,"x"],"b":null})"));
}

}  // namespace
}  // namespace halvoris::json_strict
