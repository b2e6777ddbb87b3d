// The strict reader over exact byte ranges: what it adds to the JSON library's own strict mode (NUL
// bytes, a byte-order mark, the nesting limit), with the library's tree builder as the reader.
#include "json_strict.hpp"

#include <gtest/gtest.h>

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

TEST(Strict, TheReaderGetsTheValue) {
  Json tree;
  TreeBuilder builder(tree, false);
  ASSERT_TRUE(sax_parse(" {\"a\":[1,\"x\"],\"b\":null}\r\n", builder));
  EXPECT_EQ(tree, Json::parse(R"({"a":[1,"x"],"b":null})"));
}

}  // namespace
}  // namespace halvoris::json_strict
