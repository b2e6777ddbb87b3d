#pragma once
// What a test does when the machine lacks something it needs (an OpenGL ES context, a session bus, a
// media player, the accessibility bus): it skips, unless OVK_TEST_REQUIRE_ALL=1 says that every such
// dependency is installed. scripts/test sets it, and CI runs scripts/test, so there a missing one fails
// the test instead of letting it pass unseen.
//
//   if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
//
// Like GTEST_SKIP it returns from the function it is used in, so it belongs in a test body, SetUp or a
// helper returning void. Skips for the machine's own settings (running as root or not, transparent huge
// pages) stay plain skips: no installation provides them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace bench {

// OVK_TEST_REQUIRE_ALL is "1": every dependency a test may need is installed.
[[nodiscard]] inline bool every_dependency_required() {
  const char* v = std::getenv("OVK_TEST_REQUIRE_ALL");
  return v != nullptr && std::string_view(v) == "1";
}

[[nodiscard]] inline ::testing::TestPartResult::Type missing_dependency_outcome() {
  return every_dependency_required() ? ::testing::TestPartResult::kFatalFailure
                                     : ::testing::TestPartResult::kSkip;
}

[[nodiscard]] inline const char* missing_dependency_note() {
  return every_dependency_required() ? "a dependency is missing, and OVK_TEST_REQUIRE_ALL=1 requires every one"
                                     : "";
}

}  // namespace bench

#define OVK_MISSING_DEPENDENCY() \
  return GTEST_MESSAGE_(::bench::missing_dependency_note(), ::bench::missing_dependency_outcome())
