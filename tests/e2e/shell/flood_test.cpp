// A minute of requests on the shell's socket, as fast as four peers can make them: each connects, writes
// one of the 18 actions and closes, over and over. The shell must live through it, answer the next
// request at once and keep its memory: every message turns into overlays shown and hidden and surfaces
// repainted, far more than the compositor can take as fast as they come.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ipc_actions.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"
#include "unix_socket.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::kActions;
using halvoris::e2e::ShellSession;

constexpr int kPeers = 4;
constexpr auto kFlood = 60s;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string last_lines(const std::string& text, int n) {
  std::size_t at = text.size();
  while (n-- > 0 && at > 0) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at);
}

// Sends the action's request and waits until the log, from where it ends now, shows the action's message
// handled. The next request then comes in a later loop turn, so that each one's overlay is declared and
// drawn: requests sent back to back are all handled in one turn, and whatever one of them opens the
// next may close before anything shows it.
bool handled(ShellSession& session, const halvoris::e2e::ActionCase& action) {
  const std::string& out = session.shell().out_path();
  const auto from = bench::file_size_now(out);
  if (!session.request(action.request)) return false;
  const std::string line = std::string("DEBUG halvoris::app: Handling ") + action.message + "\n";
  for (const auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
    if (bench::read_file_from(out, from).find(line) != std::string::npos) return true;
  }
  return false;
}

TEST(ShellFlood, FourPeersForAMinuteLeaveItAnsweringWithItsMemory) {
  // A launch's splash keeps its overlay, buffers and all, for the splash's time: a short one, so that
  // memory is compared once the flood's last launch has shown and dropped its splash.
  ShellSession session({.width = 720,
                        .height = 1440,
                        .settings = "[shell]\nsplash_timeout_secs = 2\n",
                        .apps = halvoris::e2e::generated_apps(3),
                        .session_listener = true});
  bench::Process& shell = session.start({.env = {{"SPDLOG_LEVEL", "halvoris::app=debug"}}});
  ASSERT_TRUE(session.login_manager().wait_for([](const auto& cs) { return !cs.empty(); }, 30s))
      << "no first frame\n" << session.log();
  // Memory is compared with a shell that has shown everything the actions show once (each overlay's
  // buffers, the launcher's icons and its wallpaper crop, the lock-screen picture that the quick
  // settings draw the first time they show, the fonts' glyphs), with the start-up work that follows
  // the first frame done as well. Each action gets a turn of its own for that.
  // Both readings are of the home screen alone: whatever the last toggles left open goes first.
  for (const auto& action : kActions) {
    ASSERT_TRUE(handled(session, action)) << action.request << "\n" << session.log();
  }
  ASSERT_TRUE(session.request(R"({"action":"show_homescreen"})"));
  std::this_thread::sleep_for(4s);
  const auto before = halvoris::e2e::usage_of(session.pid());
  ASSERT_TRUE(before);

  const std::string socket = session.shell_socket().string();
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> sent{0};
  std::vector<std::thread> peers;
  for (int p = 0; p < kPeers; ++p) {
    // Each peer starts elsewhere in the list, so that every pair of actions meets in the shell.
    peers.emplace_back([&, p] {
      for (std::size_t n = static_cast<std::size_t>(p) * 5; !stop; ++n) {
        if (bench::send_line(socket, kActions[n % std::size(kActions)].request)) ++sent;
      }
    });
  }
  const auto start = Clock::now();
  std::optional<int> ended;
  while (!ended && Clock::now() - start < kFlood) ended = shell.wait(100ms);
  const double lasted = seconds(Clock::now() - start);
  stop = true;
  for (auto& t : peers) t.join();
  std::printf("flood: %llu requests in %.1f s (%.0f/s)\n", static_cast<unsigned long long>(sent.load()), lasted,
              static_cast<double>(sent.load()) / lasted);
  ASSERT_FALSE(ended) << "the shell ended with status " << *ended << " after " << lasted << " s\n"
                      << bench::read_file(shell.err_path()) << "compositor:\n"
                      << last_lines(session.sway().log(), 20);

  // What was still queued when the peers stopped is handled first, in order. This request comes after
  // all of it, and its application id, which the log shows, marks where it ends.
  const auto from = bench::file_size_now(shell.out_path());
  ASSERT_TRUE(session.request(R"({"action":"app_activated","token":"t","app_id":"end-of-flood"})"));
  const auto asked = Clock::now();
  ASSERT_TRUE(session.request(R"({"action":"toggle_launcher"})"));
  bool answered = false;
  while (!answered && Clock::now() - asked < 1s) {
    const std::string log = bench::read_file_from(shell.out_path(), from);
    const auto mark = log.find("app_id='end-of-flood'");
    answered = mark != std::string::npos &&
               log.find("DEBUG halvoris::app: Handling ToggleLauncher\n", mark) != std::string::npos;
    if (!answered) std::this_thread::sleep_for(10ms);
  }
  const double answer = seconds(Clock::now() - asked);
  EXPECT_TRUE(answered) << "toggle_launcher not handled within 1 s of the flood\n"
                        << last_lines(bench::read_file_from(shell.out_path(), from), 30);
  std::printf("flood: toggle_launcher handled %.3f s after it was sent\n", answer);

  // The last launch the flood asked for shows its splash: memory is compared once that is gone, after the
  // same pause as before the flood. The launches themselves go on for minutes yet, each waiting for its
  // activation token in turn.
  ASSERT_TRUE(session.request(R"({"action":"show_homescreen"})"));
  std::this_thread::sleep_for(4s);
  const auto after = halvoris::e2e::usage_of(session.pid());
  ASSERT_TRUE(after);
  std::printf("flood: RSS %llu KiB before, %llu KiB after; private %llu KiB before, %llu KiB after\n",
              static_cast<unsigned long long>(before->rss_kib), static_cast<unsigned long long>(after->rss_kib),
              static_cast<unsigned long long>(before->anon_kib), static_cast<unsigned long long>(after->anon_kib));
  // The aim is a fifth of the resident memory. The launches still waiting are some 50,000 of one
  // application: held as a string each, they were 3 to 4 MB of heap here, under a tenth of the resident
  // memory but a fifth of the private memory, which is what the tighter bound reads. Under the
  // sanitizers the flood still runs, for what they see in it; their allocator's memory is not the shell's.
  if (!bench::kSanitized) {
    EXPECT_LE(after->rss_kib, before->rss_kib * 6 / 5);
    EXPECT_LE(after->anon_kib, before->anon_kib * 11 / 10);
  }
  EXPECT_EQ(session.terminate(), 0) << bench::read_file(shell.err_path());
}

}  // namespace
