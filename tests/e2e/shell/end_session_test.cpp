// Logging out with applications open, end to end: the real shell on the test compositor, whose windows
// are real clients announced through the foreign toplevel list. The power menu's log-out row is pressed
// with the compositor's pointer, the end-session dialog is read back from the buffer the shell committed,
// the close requests arrive at the recording listener on the compositor's socket and are carried out by
// the compositor, and the end of the session shows as the session file and the fake systemctl's call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "testcomp_session.hpp"

namespace halvoris::e2e {
namespace {

using bench::rgba;

using namespace std::chrono_literals;

constexpr std::uint32_t kAlphaIcon = 0xd03030ff;  // RGBA of the fixture icons
constexpr std::uint32_t kBetaIcon = 0x30b040ff;

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  [[nodiscard]] bool empty() const { return x1 < x0; }
  [[nodiscard]] int area() const { return empty() ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
};

// The bounding box of the pixels for which `f` holds, over a 2-pixel grid.
Box find(const bench::Png& png, const std::function<bool(bench::Rgba)>& f) {
  Box b{static_cast<int>(png.width), static_cast<int>(png.height), -1, -1};
  for (std::uint32_t y = 0; y < png.height; y += 2)
    for (std::uint32_t x = 0; x < png.width; x += 2)
      if (f(png.at(x, y))) {
        b.x0 = std::min(b.x0, static_cast<int>(x));
        b.y0 = std::min(b.y0, static_cast<int>(y));
        b.x1 = std::max(b.x1, static_cast<int>(x));
        b.y1 = std::max(b.y1, static_cast<int>(y));
      }
  return b;
}

Box find_colour(const bench::Png& png, std::uint32_t colour, int tolerance = 6) {
  return find(png, [&](bench::Rgba p) { return bench::near(p, rgba(colour), tolerance); });
}

// The filled "close anyway" button: the accent colour of the light or the dark theme.
Box accent_button(const bench::Png& png) {
  return find(png, [](bench::Rgba p) {
    return bench::near(p, rgba(0x359a90ff), 3) || bench::near(p, rgba(0x17766bff), 3);
  });
}

std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Two fixture applications, each with a window of the test client under its desktop id as app id.
ShellOnTestComp::Options two_apps(Backend backend) {
  return {.apps = {{.id = "tc-alpha", .name = "Alpha Notes", .colour = kAlphaIcon},
                   {.id = "tc-beta", .name = "Beta Sketch", .colour = kBetaIcon}},
          .backend = backend};
}

// How far the label beside an application's icon in a dialog list stands out from the card: its
// text-primary while the application is open stands out more than text-secondary once it has closed,
// in the light theme and in the dark one alike.
int label_contrast(const bench::Png& png, std::uint32_t icon) {
  const Box b = find_colour(png, icon);
  if (b.empty()) return -1;
  const bench::Rgba card = png.at(static_cast<std::uint32_t>(b.x1 + 3), static_cast<std::uint32_t>(b.y0));
  int most = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x1 + 4; x < std::min(b.x1 + 160, static_cast<int>(png.width)); ++x) {
      const bench::Rgba p = png.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      most = std::max(most, std::abs(p.r - card.r) + std::abs(p.g - card.g) + std::abs(p.b - card.b));
    }
  return most;
}

// The session file as the shell writes it, with its time of writing left out.
struct SessionText {
  std::string head, tail;
};
SessionText session_text(const std::vector<std::string>& apps) {
  std::string list = "[]";
  if (!apps.empty()) {
    list = "[\n";
    for (std::size_t i = 0; i < apps.size(); ++i) list += "    \"" + apps[i] + "\"" + (i + 1 < apps.size() ? ",\n" : "\n");
    list += "  ]";
  }
  return {"{\n  \"version\": 1,\n  \"saved_at\": \"", "\",\n  \"reason\": \"logout\",\n  \"apps\": " + list + "\n}"};
}

class EndSessionOnTestComp : public ::testing::Test {
 protected:
  explicit EndSessionOnTestComp(Backend backend = Backend::Software) : shell_(two_apps(backend)) {}

  void open_windows(bool beta_refuses) {
    ASSERT_TRUE(shell_.open_window({.app_id = "tc-alpha", .colour = 0xd03030}));
    ASSERT_TRUE(shell_.open_window({.app_id = "tc-beta", .colour = 0x30b040, .refuse_close = beta_refuses}));
    for (const char* id : {"tc-alpha", "tc-beta"})
      ASSERT_TRUE(shell_.wait_log(std::string("app_id='") + id + "'", 10s)) << shell_.log();
  }

  // Opens the power menu and presses its first row, "log out".
  void log_out(const std::string& shot) { ASSERT_TRUE(shell_.press_log_out(shot)) << shell_.log(); }

  // Waits for a dialog whose accent button is there and whose application icons are exactly those
  // wanted; returns that button (empty when the dialog never showed so).
  Box wait_dialog(const std::string& shot, bool alpha, bool beta, std::chrono::milliseconds deadline = 10s) {
    Box button;
    auto png = shell_.wait_snapshot(
        "ovk-overlay", shot,
        [&](const bench::Png& p) {
          button = accent_button(p);
          return button.area() > 400 && (find_colour(p, kAlphaIcon).area() > 200) == alpha &&
                 (find_colour(p, kBetaIcon).area() > 200) == beta;
        },
        deadline);
    EXPECT_TRUE(png) << ShellOnTestComp::out_path(shot) << "\n" << shell_.log();
    return png ? button : Box{};
  }

  // Once the dialog lists both windows: "Close applications first", the button of the column 40 + 8
  // below the accent one.
  void close_applications_first(const std::string& shot) {
    const Box anyway = wait_dialog(shot, true, true);
    ASSERT_FALSE(anyway.empty());
    const int cx = (anyway.x0 + anyway.x1) / 2, cy = (anyway.y0 + anyway.y1) / 2;
    ASSERT_TRUE(shell_.command("pointer-click-layer ovk-overlay " + xy(cx, cy + 48), "pointer "));
  }

  // The ending of the session: the shell exits with 0 after writing the session file and stopping its
  // user service through systemctl.
  void expect_logged_out(const std::vector<std::string>& apps) {
    EXPECT_EQ(shell_.shell().wait(10s), 0) << shell_.log();
    EXPECT_TRUE(shell_.wait_fake_tool("systemctl\t--user\tstop\thalvoris.service\n", 5s)) << shell_.fake_tool_log();
    const std::string text = bench::read_file(shell_.session_file().string());
    const SessionText want = session_text(apps);
    EXPECT_EQ(text.substr(0, want.head.size()), want.head) << text;
    ASSERT_GE(text.size(), want.tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - want.tail.size()), want.tail) << text;
  }

  ShellOnTestComp shell_;
};

// The dialog's main path on both back-ends; the others, which only wait longer, on the software one.
class EndSessionOnBackend : public ::testing::WithParamInterface<Backend>, public EndSessionOnTestComp {
 protected:
  EndSessionOnBackend() : EndSessionOnTestComp(GetParam()) {}
};

TEST_P(EndSessionOnBackend, ClosingFirstAsksBothWindowsToCloseAndLogsOutOnceTheyAreGone) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  open_windows(/*beta_refuses=*/false);
  log_out("end_session_power_menu");
  ASSERT_NO_FATAL_FAILURE(close_applications_first("end_session_confirm"));

  ASSERT_TRUE(shell_.wait_close_requests(2)) << shell_.log();
  EXPECT_EQ(shell_.close_requests(), (std::vector<std::string>{"tc-alpha", "tc-beta"}));
  EXPECT_TRUE(shell_.wait_window_gone("tc-alpha"));
  EXPECT_TRUE(shell_.wait_window_gone("tc-beta"));
  expect_logged_out({"tc-alpha.desktop", "tc-beta.desktop"});
  EXPECT_TRUE(drawn_with(GetParam(), shell_.log())) << shell_.log();
}

TEST_F(EndSessionOnTestComp, AWindowThatRefusesTurnsTheDialogStuckAfterFifteenSeconds) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  open_windows(/*beta_refuses=*/true);
  log_out("end_session_refused_menu");
  ASSERT_NO_FATAL_FAILURE(close_applications_first("end_session_refused_confirm"));
  const auto asked = std::chrono::steady_clock::now();

  ASSERT_TRUE(shell_.wait_close_requests(2)) << shell_.log();
  EXPECT_TRUE(shell_.wait_window_gone("tc-alpha"));
  ASSERT_TRUE(shell_.window("tc-beta")->wait_out("close refused"));
  // The closing card is a window of the shell's own app id (never listed as an open application); it
  // keeps listing both while it waits, the one that closed in the dimmer text.
  const auto closing = shell_.wait_snapshot(
      "halvoris", "end_session_closing",
      [](const bench::Png& p) {
        const int alpha = label_contrast(p, kAlphaIcon), beta = label_contrast(p, kBetaIcon);
        return alpha > 0 && beta > 0 && alpha + 60 < beta;
      },
      5s, /*app=*/true);
  EXPECT_TRUE(closing) << ShellOnTestComp::out_path("end_session_closing") << "\n" << shell_.log();
  // Its window is 460 wide and as high as its two rows need: 90 + 2 x 40 + 8 between them + 76.
  if (closing) {
    EXPECT_EQ(closing->width, 460u);
    EXPECT_EQ(closing->height, 254u);
  }

  // After its 15 s the dialog lists only the window still open, with "force" as its accent button.
  const Box force = wait_dialog("end_session_stuck", false, true, 30s);
  ASSERT_FALSE(force.empty());
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 14s);
  ASSERT_TRUE(shell_.command("pointer-click-layer ovk-overlay " + xy((force.x0 + force.x1) / 2, (force.y0 + force.y1) / 2),
                             "pointer "));
  // Forcing saves every application of the confirmation, the one that closed included.
  expect_logged_out({"tc-alpha.desktop", "tc-beta.desktop"});
  EXPECT_FALSE(shell_.wait_window_gone("tc-beta", 200ms)) << "a forced log-out leaves the window to the compositor";
}

TEST_F(EndSessionOnTestComp, LoggingOutWithNothingOpenEndsAtOnceWithAnEmptyList) {
  ASSERT_TRUE(shell_.start()) << shell_.log();
  log_out("end_session_nothing_open");
  expect_logged_out({});
  EXPECT_TRUE(shell_.close_requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, EndSessionOnBackend, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace halvoris::e2e
