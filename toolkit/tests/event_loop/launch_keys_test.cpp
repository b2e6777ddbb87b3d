// The launch keys waiting for their activation tokens: a burst of launches of one key is held as one
// entry, and every launch comes back out, once each, in the order it was asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_loop/launch_keys.hpp"

namespace ovk {
namespace {

using event_loop::LaunchKeys;

struct Burst {
  const char* key;
  std::size_t count;
};

struct LaunchKeysCase {
  const char* name;
  std::vector<Burst> asked;  // launches in the order asked, as runs of one key
  std::size_t held;          // entries the queue keeps for them
};

class LaunchKeysOrder : public ::testing::TestWithParam<LaunchKeysCase> {};

TEST_P(LaunchKeysOrder, HoldsOneEntryPerRunAndGivesBackEveryLaunchInOrder) {
  const LaunchKeysCase& c = GetParam();
  LaunchKeys keys;
  std::vector<std::string> want;
  for (const Burst& b : c.asked) {
    for (std::size_t i = 0; i < b.count; ++i) {
      keys.push(b.key);
      want.emplace_back(b.key);
    }
  }
  EXPECT_EQ(keys.runs(), c.held);
  EXPECT_EQ(keys.size(), want.size());
  std::vector<std::string> got;
  while (!keys.empty()) {
    got.push_back(keys.front());
    keys.pop();
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(keys.size(), 0u);
  EXPECT_EQ(keys.runs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchKeysOrder,
    ::testing::Values(LaunchKeysCase{"Nothing", {}, 0},
                      LaunchKeysCase{"OneLaunch", {{"org.example.A", 1}}, 1},
                      // What a flood of launcher submits asks for: one application, over and over.
                      LaunchKeysCase{"ABurstOfOneKey", {{"org.example.A", 50'000}}, 1},
                      LaunchKeysCase{"BurstsOfTwoKeys",
                                     {{"org.example.A", 3}, {"org.example.B", 2}, {"org.example.A", 4}},
                                     3},
                      LaunchKeysCase{"Alternating", {{"a", 1}, {"b", 1}, {"a", 1}, {"b", 1}}, 4},
                      // Keys are compared whole: a shared prefix does not join two runs.
                      LaunchKeysCase{"KeysSharingAPrefix", {{"org.example.A", 2}, {"org.example.AB", 2}}, 2},
                      LaunchKeysCase{"AnEmptyKey", {{"", 2}, {"a", 1}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk
