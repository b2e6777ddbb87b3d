// The text-scale watcher in a running program: it asks the settings tool found on PATH, follows its
// monitor, and the monitor does not outlive the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kFakes = std::string(OVK_SOURCE_DIR) + "/tests/fakes";
// The trailing space in the log searches below has no part in this list: each entry is an
// interface name and a version joined by a colon.
const std::vector<std::string> kGlobals = {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3",
                                           "zwlr_layer_shell_v1:4"};

// Takes the state letter two characters after the last ')', because the command name in
// parentheses may itself hold one: in "42 (a) b) S 1" that letter is S. A zombie counts as ended,
// and so does a missing stat file, which leaves the line empty.
bool alive(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

template <class F>
bool eventually(F f, std::chrono::milliseconds deadline = 10s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last try, so a condition met during the final sleep still counts.
  return f();
}

TEST(TextScaleWatcher, AsksTheToolOnPathAndItsMonitorEndsWithTheProgram) {
  // Orphaned descendants of a subreaper are reparented to it, so an ended monitor may linger here
  // as a zombie.
  bench::become_subreaper();
  auto tc = bench::TestComp::start(kGlobals);
  const std::string dir = bench::make_temp_dir("ovk-text-scale-e2e");
  bench::Env env = tc.client_env();
  env["PATH"] = kFakes + ":" + std::getenv("PATH");
  env["FAKE_GSETTINGS_LOG"] = dir + "/log";
  env["FAKE_GSETTINGS_PIDFILE"] = dir + "/pid";
  env["FAKE_GSETTINGS_GET"] = "1.25\\n";
  env["FAKE_GSETTINGS_MONITOR"] = "text-scaling-factor: 1.5\\n";
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: resized")) << app.err();
  // An empty pid file must be waited out, since std::stoi throws on empty text.
  ASSERT_TRUE(eventually([&] { return !bench::read_file(dir + "/pid").empty(); })) << app.err();
  const pid_t monitor = std::stoi(bench::read_file(dir + "/pid"));
  const std::string calls = bench::read_file(dir + "/log");
  EXPECT_NE(calls.find("get org.gnome.desktop.interface text-scaling-factor "), std::string::npos) << calls;
  EXPECT_NE(calls.find("monitor org.gnome.desktop.interface text-scaling-factor "), std::string::npos)
      << calls;
  // Without this check, a monitor that had already died would pass the last one.
  EXPECT_TRUE(alive(monitor));

  app.signal(SIGTERM);
  EXPECT_EQ(app.wait(), 0);
  EXPECT_TRUE(eventually([&] { return !alive(monitor); }, 5s)) << "the monitor outlived the program";
}

TEST(TextScaleWatcher, WithoutTheToolTheProgramRunsOn) {
  auto tc = bench::TestComp::start(kGlobals);
  const std::string empty = bench::make_temp_dir("ovk-no-tools");
  bench::Env env = tc.client_env();
  // Replaces PATH instead of extending it, so an installed tool cannot be found either.
  env["PATH"] = empty;
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: update tick 1")) << app.err();
  app.signal(SIGTERM);
  EXPECT_EQ(app.wait(), 0);
  // Checked after the exit, so messages printed while shutting down count too.
  EXPECT_EQ(app.err().find("gsettings"), std::string::npos) << "the watcher prints nothing: " << app.err();
}

}  // namespace
