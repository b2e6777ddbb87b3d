// What the bench makes in /tmp for a process goes with it: the folder of a process's output, a test
// compositor's runtime folder, and sway's runtime folder and configuration. A process moved into another
// object is kept by that one, and one whose output goes to a folder of the caller's leaves that folder
// where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

namespace fs = std::filesystem;

std::string folder_of(const bench::Process& p) { return fs::path(p.out_path()).parent_path().string(); }

struct Case {
  const char* name;
  // Starts what the case is about, checks that what it made in /tmp is there, lets it go and hands back
  // those paths.
  std::function<std::vector<std::string>()> run;
};

class BenchCleanup : public ::testing::TestWithParam<Case> {};

TEST_P(BenchCleanup, WhatAProcessMadeGoesWithIt) {
  const std::vector<std::string> made = GetParam().run();
  ASSERT_FALSE(made.empty());
  for (const auto& path : made) EXPECT_FALSE(fs::exists(path)) << path << " was left behind";
}

std::vector<std::string> a_process() {
  auto p = bench::Process::start({.argv = {"sleep", "30"}});
  EXPECT_TRUE(fs::is_directory(folder_of(p)));
  return {folder_of(p)};
}

std::vector<std::string> a_process_moved_twice() {
  auto first = bench::Process::start({.argv = {"true"}});
  const std::string kept = folder_of(first);
  bench::Process owner = std::move(first);
  EXPECT_TRUE(fs::is_directory(kept)) << "the folder went with the object moved from";
  auto second = bench::Process::start({.argv = {"true"}});
  const std::string replaced = folder_of(second);
  owner = std::move(second);
  EXPECT_FALSE(fs::exists(kept)) << "the process replaced kept its folder";
  EXPECT_TRUE(fs::is_directory(replaced));
  return {kept, replaced};
}

std::vector<std::string> a_test_compositor() {
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1"});
  EXPECT_TRUE(fs::is_directory(tc.runtime_dir()));
  return {tc.runtime_dir()};
}

std::vector<std::string> a_sway() {
  auto sway = bench::Sway::start({.width = 320, .height = 480});
  const std::string runtime = sway.runtime_dir();
  EXPECT_TRUE(fs::is_directory(runtime));
  EXPECT_TRUE(fs::exists(runtime + ".config"));
  return {runtime, runtime + ".config"};
}

INSTANTIATE_TEST_SUITE_P(Owners, BenchCleanup,
                         ::testing::Values(Case{"Process", a_process}, Case{"MovedProcess", a_process_moved_twice},
                                           Case{"TestComp", a_test_compositor}, Case{"Sway", a_sway}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BenchCleanup, AFolderOfTheCallersStays) {
  const std::string dir = bench::make_temp_dir("ovk-bench-cleanup");
  { auto p = bench::Process::start({.argv = {"true"}, .log_dir = dir}); }
  EXPECT_TRUE(fs::is_directory(dir));
  fs::remove_all(dir);
}

}  // namespace
