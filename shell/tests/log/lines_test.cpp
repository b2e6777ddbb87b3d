// The log lines whose target, level and text are fixed, each driven through the code that writes it:
// launches, the login-manager fallback, a failed session save and the session restore.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/launch.hpp"
#include "powermenu.hpp"
#include "session.hpp"
#include "support/harness.hpp"
#include "support/log_capture.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

using testing::FakePlatform;
using testing::LogLine;
namespace lv = spdlog::level;

// Runs each row of a table through real shell code while the log is captured, then compares what
// one target wrote at INFO and above with an exact list. The launch and power rows steer the
// outcome by setting fields of a FakePlatform before the call. The restore rows leave that
// platform alone and build a shell harness with a saved session file instead. A row with an empty
// list shows that its target stays silent at those levels.
constexpr const char* kGrid = "halvoris::launcher::app_grid";

struct LinesCase {
  const char* label;
  // It selects the captured lines and is repeated inside the expected ones, so a line written to
  // another target is not compared.
  const char* target;  // the lines of this target are compared
  std::function<void(FakePlatform&)> drive;
  // The order matters and the whole list must match; an empty list means no line at INFO or above.
  std::vector<LogLine> lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class SpecifiedLines : public ::testing::TestWithParam<LinesCase> {};

// The texts fixed are those at INFO and above; DEBUG lines are the code's own.
TEST_P(SpecifiedLines, AreWrittenOnceWithTheirTargetAndLevel) {
  const auto& c = GetParam();
  // The capture must exist before the drive runs, or the first lines would be missed.
  testing::CapturedLog log;
  FakePlatform fake;
  c.drive(fake);
  // Comparing complete vectors makes a repeated, missing or extra line fail, not just a wrong
  // text.
  EXPECT_EQ(log.lines({c.target}, lv::info), c.lines);
}

// Fixes the two optional arguments as absent, so rows differ only in the command, the terminal
// flag and the fake's state.
void launch(FakePlatform& fake, const char* command, bool terminal) {
  launcher::app_grid::launch_command(command, terminal, std::nullopt, std::nullopt, fake.platform());
}

// Its text must come back unchanged at the end of the error lines expected below.
const process::SpawnError kNotFound{"No such file or directory (os error 2)"};

// One string serves as id, name and command, which is enough for the restore rows, where ids are
// matched and logged.
launcher::AppEntry entry(const char* id) {
  launcher::AppEntry e;
  e.id = id;
  e.name = id;
  e.exec = id;
  return e;
}

// The `saved` session read at start, and the restore that begins after the first frame.
void restore(FakePlatform&, std::vector<std::string> saved, std::vector<launcher::AppEntry> installed) {
  testing::ShellHarness h;
  // The file has to be in place before start(), which reads the saved session.
  testing::write_file(h.dir() / "state/halvoris/session.json",
                      session::to_json(session::SessionFile{1, "x", "logout", std::move(saved)}));
  auto& s = h.start();
  // The installed apps go in between start and the first frame, because the restore compares the
  // saved ids with them.
  s.launcher.apps = std::move(installed);
  s.on_first_frame();
  // Gives the work begun by the first frame a turn before the harness is destroyed at the end of
  // this function.
  h.turn();
}

// The last argument turns the label into the test's name, so labels must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Log, SpecifiedLines,
    ::testing::Values(
        LinesCase{"launch_started", kGrid, [](FakePlatform& f) { launch(f, "maps --fast", false); },
                  {{kGrid, lv::info, "Launching: maps --fast"}, {kGrid, lv::info, "Started process with PID: 1001"}}},
        LinesCase{"launch_failed", kGrid,
                  [](FakePlatform& f) {
                    // The error is set before the launch. "Launching" is still expected first, as
                    // it is written before the outcome of the spawn is known.
                    f.spawn_error = kNotFound;
                    launch(f, "maps --fast", false);
                  },
                  {{kGrid, lv::info, "Launching: maps --fast"},
                   {kGrid, lv::err, "Failed to launch maps --fast: No such file or directory (os error 2)"}}},
        LinesCase{"empty_command", kGrid, [](FakePlatform& f) { launch(f, "", false); },
                  {{kGrid, lv::info, "Launching: "}}},
        LinesCase{"terminal_started", kGrid,
                  [](FakePlatform& f) {
                    // With xterm present, a terminal launch has a program to run in; the
                    // no_terminal row leaves this unset and gets an error instead.
                    f.programs = {"xterm"};
                    launch(f, "htop -d 5", true);
                  },
                  {{kGrid, lv::info, "Launching: htop -d 5"},
                   {kGrid, lv::info, "Started terminal process with PID: 1001"}}},
        LinesCase{"terminal_failed", kGrid,
                  [](FakePlatform& f) {
                    f.programs = {"xterm"};
                    // The terminal is found but cannot be spawned, so the error names the full
                    // command line, "xterm -e htop -d 5", and not just "htop -d 5".
                    f.spawn_error = kNotFound;
                    launch(f, "htop -d 5", true);
                  },
                  {{kGrid, lv::info, "Launching: htop -d 5"},
                   {kGrid, lv::err, "Failed to launch xterm -e htop -d 5: No such file or directory (os error 2)"}}},
        LinesCase{"no_terminal", kGrid, [](FakePlatform& f) { launch(f, "htop", true); },
                  {{kGrid, lv::info, "Launching: htop"}, {kGrid, lv::err, "No terminal emulator found for: htop"}}},
        LinesCase{"unknown_id_logs_nothing", kGrid,
                  [](FakePlatform& f) {
                    // The state holds no apps, so the id matches nothing and no launch is
                    // announced.
                    launcher::LauncherState state;
                    launcher::launch_app(state, "gone.desktop", std::nullopt, false, f.platform());
                  },
                  {}},
        LinesCase{"logind_fallback_failed", "halvoris::powermenu",
                  [](FakePlatform& f) {
                    // Both routes fail here: the callback below refuses the request, then the
                    // spawned fallback fails. The logged cause is the spawn error, not "refused".
                    f.spawn_error = kNotFound;
                    powermenu::perform_via(message::PowerAction::Reboot, f.platform(),
                                           [](const std::string&, std::string_view) {
                                             return std::expected<void, powermenu::SendError>(
                                                 std::unexpect, powermenu::SendError{false, "refused"});
                                           });
                  },
                  {{"halvoris::powermenu", lv::err,
                    "Failed to invoke logind Reboot: No such file or directory (os error 2)"}}},
        LinesCase{"session_not_saved", "halvoris::endsession",
                  [](FakePlatform& f) { (void)session::finish(message::PowerAction::Lock, {}, f.platform(), {}); },
                  {{"halvoris::endsession", lv::warn, "could not save session list: no state directory"}}},
        LinesCase{"restore_begins", "halvoris::app",
                  [](FakePlatform& f) {
                    // Of three saved ids, gone.desktop is not installed and drops out; the other
                    // two keep their saved order. The quote inside an id is there to show that it
                    // is escaped in the logged list.
                    restore(f, {"a.desktop", "gone.desktop", "q\"b.desktop"},
                            {entry("a.desktop"), entry("q\"b.desktop")});
                  },
                  {{"halvoris::app", lv::info, R"(restoring previous session: ["a.desktop", "q\"b.desktop"])"}}},
        LinesCase{"restore_of_nothing_installed", "halvoris::app",
                  [](FakePlatform& f) { restore(f, {"gone.desktop"}, {entry("a.desktop")}); }, {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvoris
