// Starting programs the shell never waits for: the child's environment and signal state, its reaper,
// and a program that does not exist.
#include "splash/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_env.hpp"

namespace halvoris::splash {
namespace {

using namespace std::chrono_literals;

// True once /proc no longer lists `pid` as our child, zombie or not.
bool reaped(pid_t pid, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (!std::filesystem::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(SpawnDetached, TheChildSeesTheChangesAndAResetSignalStateAndIsReaped) {
  testing::ScratchDir dir;
  const auto out = dir.path() / "out";
  process::Command cmd{"sh",
                       {"-c",
                        "printf '%s|%s|' \"$XDG_ACTIVATION_TOKEN\" \"${HOME-unset}\" > \"$1\";"
                        " grep -E '^Sig(Blk|Ign)' /proc/$$/status >> \"$1\"; ls /proc/$$/fd | wc -l >> \"$1\"",
                        "sh", out.string()},
                       {{"XDG_ACTIVATION_TOKEN", "tok"}, {"HOME", std::nullopt}}};
  auto pid = spawn_detached(cmd);
  ASSERT_TRUE(pid) << pid.error().message;
  ASSERT_TRUE(reaped(static_cast<pid_t>(*pid), 10s)) << "the finished child stays a zombie";
  auto text = testing::read_file(out);
  EXPECT_TRUE(text.starts_with("tok|unset|")) << text;
  // No blocked signals; SIGPIPE is not ignored even though the test process may ignore it.
  EXPECT_NE(text.find("SigBlk:\t0000000000000000"), std::string::npos) << text;
  auto ign = text.substr(text.find("SigIgn:\t") + 8, 16);
  EXPECT_EQ(std::stoull(ign, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << text;
}

TEST(SpawnDetached, AMissingProgramFailsAtOnce) {
  auto pid = spawn_detached(process::Command{"halvoris-no-such-program", {}, {}});
  ASSERT_FALSE(pid);
  EXPECT_NE(pid.error().message.find("os error 2"), std::string::npos) << pid.error().message;
}

TEST(SpawnDetached, OnlyStandardDescriptorsReachTheChild) {
  testing::ScratchDir dir;
  const auto out = dir.path() / "fds";
  // A descriptor deliberately not close-on-exec, well above the ones the child opens itself.
  int opened = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  auto pid = spawn_detached(process::Command{
      "sh", {"-c", "ls /proc/self/fd > \"$1\"", "sh", out.string()}, {}});
  ::close(leaked);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(reaped(static_cast<pid_t>(*pid), 10s));
  auto text = testing::read_file(out);
  EXPECT_EQ(text.find(std::to_string(leaked) + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvoris::splash
