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
                        // Read with builtins only: dash blocks every signal around each vfork of a
                        // command, and a grep started here could read that mask before it is lifted.
                        " while IFS= read -r l; do case $l in SigBlk:*|SigIgn:*) printf '%s\\n' \"$l\";; esac;"
                        " done < /proc/$$/status >> \"$1\"",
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

TEST(SpawnDetached, StandardStreamsAreInheritedOrAllOnDevNull) {
  auto own = [](int fd) { return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); };
  struct Case {
    const char* name;
    process::Streams streams;
    std::string want;  // where descriptors 0, 1 and 2 lead, one a line
  } cases[] = {
      {"Inherit", process::Streams::Inherit, own(0) + "\n" + own(1) + "\n" + own(2) + "\n"},
      {"Null", process::Streams::Null, "/dev/null\n/dev/null\n/dev/null\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const auto out = dir.path() / "streams";
    // The shell's own descriptors, read while they are still as the spawner left them.
    process::Command cmd{"sh",
                         {"-c", "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$fds\" > \"$1\"", "sh",
                          out.string()},
                         {},
                         c.streams};
    auto pid = spawn_detached(cmd);
    ASSERT_TRUE(pid) << pid.error().message;
    ASSERT_TRUE(reaped(static_cast<pid_t>(*pid), 10s));
    EXPECT_EQ(testing::read_file(out), c.want);
  }
}

}  // namespace
}  // namespace halvoris::splash
