// A flood of media players on the session bus: one client registers 500 player names, drops them and
// registers 500 more. The shell follows a bounded number of them, each costing it neither a descriptor
// nor a thread, and goes on drawing new surfaces throughout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;
namespace fs = std::filesystem;

std::size_t entries(const fs::path& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// The scriptable player of the media tests, on the session's bus; every command answers "ok".
class Player {
 public:
  explicit Player(const std::string& bus_address)
      : child_(bench::Process::start(
            {.argv = {HALVORIS_TEST_PLAYER}, .env = {{"DBUS_SESSION_BUS_ADDRESS", bus_address}}, .stdin_pipe = true})) {}
  ~Player() { child_.stop(); }

  // Sends the lines at once and waits until each has been answered.
  bool run(const std::vector<std::string>& lines, std::chrono::milliseconds deadline = 60s) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    child_.write_stdin(text);
    answered_ += lines.size();
    const auto end = bench::deadline_in(deadline);
    while (bench::count(child_.out(), "ok\n") < answered_) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  // Ends the player, and with it every name it owns.
  void quit() {
    child_.write_stdin("quit\n");
    (void)child_.wait(10s);
  }
  [[nodiscard]] std::string out() const { return child_.out() + child_.err(); }

 private:
  bench::Process child_;
  std::size_t answered_ = 0;
};

std::string player_name(int i) {
  std::string n = std::to_string(i);
  return "org.mpris.MediaPlayer2.flood" + std::string(3 - n.size(), '0') + n;
}

std::vector<std::string> verbs(const char* verb, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(std::string(verb) + " " + player_name(i));
  return lines;
}

TEST(ShellMediaPlayers, FiveHundredNamesComeAndGoWithoutExhaustingTheShell) {
  ShellSession session({.width = 720, .height = 1440, .session_bus = true});
  session.start({.env = {{"SPDLOG_LEVEL", "halvoris::mpris::bus=debug"}}});
  ASSERT_TRUE(session.wait_running()) << session.log();
  // The workers that start on first use are there before the count.
  for (const char* action : {"toggle_launcher", "toggle_launcher", "toggle_calendar", "toggle_calendar"})
    ASSERT_TRUE(session.request(std::string(R"({"action":")") + action + "\"}"));
  const fs::path proc = "/proc/" + std::to_string(session.pid());
  const std::size_t threads_before = entries(proc / "task");

  Player player(session.env.at("DBUS_SESSION_BUS_ADDRESS"));
  ASSERT_TRUE(player.run({"set status Playing", "set title Flood"})) << player.out();

  // Each round: 500 names appear, and once the shell has seen the last of them (it logs every name it
  // ignores, in the order the names came), its descriptors and threads are counted and it must still
  // make and draw a new surface.
  auto flood = [&](int from, const char* tag) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(player.run(verbs("own", from, from + 500))) << player.out();
    const std::string last = "ignoring " + player_name(from + 499);
    ASSERT_TRUE(session.wait_log(last, 60s)) << session.log();
    const std::string log = session.log();
    // The first names are followed, not ignored: the round before has left room for them.
    EXPECT_EQ(log.find("ignoring " + player_name(from) + "\n"), std::string::npos) << log;
    // Exactly the names after the 64th are ignored.
    const auto first_ignored = log.find("ignoring " + player_name(from + 64) + "\n");
    ASSERT_NE(first_ignored, std::string::npos) << log;
    EXPECT_EQ(bench::count(log.substr(first_ignored), "ignoring "), 436u);
    EXPECT_LT(entries(proc / "fd"), 128u);
    EXPECT_LT(entries(proc / "task"), threads_before + 8) << "threads before the flood: " << threads_before;

    ASSERT_TRUE(session.request(R"({"action":"toggle_launcher"})"));
    bool drawn = false;
    for (auto end = bench::deadline_in(10s); !drawn && std::chrono::steady_clock::now() < end;) {
      drawn = halvoris::e2e::shows_a_surface(session.screenshot(std::string("mpris-flood-") + tag));
      if (!drawn) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(drawn) << "see " << HALVORIS_E2E_OUT << "/mpris-flood-" << tag << ".png\n" << session.log();
    ASSERT_TRUE(session.request(R"({"action":"toggle_launcher"})"));
  };

  flood(0, "first");
  ASSERT_TRUE(player.run(verbs("release", 0, 500))) << player.out();
  flood(500, "second");

  // Every name vanishes at once with its owner; the shell runs on with what it had before.
  player.quit();
  ASSERT_TRUE(session.request(R"({"action":"toggle_calendar"})"));
  EXPECT_LT(entries(proc / "fd"), 128u);
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

}  // namespace
