// The launcher of the real shell on a headless sway with input devices: opened through the shell's
// socket, filtered by typed keys, launching a fixture application with an activation token (on both
// back-ends), swiped open and closed with the pointer, its search text edited by pointing with the
// pointer and with a finger, and typed by an input method. Each fixture application has a solid-colour icon,
// so a screenshot tells which of them the launcher shows, and so which query the search field holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input_method.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"
#include "sway.hpp"
#include "touch_screen.hpp"
#include "unix_socket.hpp"
#include "virtual_keyboard.hpp"
#include "virtual_pointer.hpp"

#ifdef OVK_INPUT_PRELOAD

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using halvoris::e2e::Backend;

constexpr int kWidth = 1080, kHeight = 2340;

struct Fixture {
  const char* id;
  const char* name;
  const char* colour;  // the icon's fill
  bench::Rgba rgba;
};

const Fixture kRed{"abacus", "Abacus", "#ff0000", {255, 0, 0, 255}};
const Fixture kGreen{"beta", "Beta", "#00ff00", {0, 255, 0, 255}};
const Fixture kBlue{"recorder", "Recorder", "#0000ff", {0, 0, 255, 255}};

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Enough pixels of the colour for an icon (not a stray antialiased edge).
bool shows(const bench::Png& png, bench::Rgba colour) {
  int hits = 0;
  for (std::uint32_t y = 0; y < png.height; y += 2)
    for (std::uint32_t x = 0; x < png.width; x += 2)
      if (bench::near(png.at(x, y), colour, 12) && ++hits >= 200) return true;
  return false;
}

// The shell with its own home, fixture applications and theme, on the bench's sway, drawing with the
// back-end of the parameter.
class ShellOnSway : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    bench::become_subreaper();
    sway_ = bench::Sway::start({.width = kWidth, .height = kHeight, .preload = OVK_INPUT_PRELOAD});
    const auto seats = sway_.swaymsg({"-t", "get_seats"});
    ASSERT_NE(seats.out.find("\"capabilities\": 7"), std::string::npos) << seats.out << sway_.log();

    root_ = bench::make_temp_dir("halvoris-launcher-e2e");
    out_ = fs::path(HALVORIS_E2E_OUT) / "launcher" / halvoris::e2e::name_of(GetParam());
    fs::create_directories(out_);
    const fs::path data = root_ / "data";
    // The recorder writes its arguments one a line, and the activation token it was started with.
    write(root_ / "record.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (root_ / "args.tmp").string() +
                                   "\"\nprintf '%s' \"$XDG_ACTIVATION_TOKEN\" > \"" + (root_ / "token").string() +
                                   "\"\nmv \"" + (root_ / "args.tmp").string() + "\" \"" +
                                   (root_ / "args").string() + "\"\n");
    fs::permissions(root_ / "record.sh", fs::perms::owner_all);
    for (const Fixture* f : {&kRed, &kGreen, &kBlue}) {
      const fs::path icon = root_ / "icons" / (std::string(f->id) + ".svg");
      write(icon, std::string("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                              "<rect width='64' height='64' fill='") +
                      f->colour + "'/></svg>");
      std::string exec = f == &kBlue ? (root_ / "record.sh").string() + " --take \"two words\" %U" : "true";
      write(data / "applications" / (std::string(f->id) + ".desktop"),
            std::string("[Desktop Entry]\nType=Application\nName=") + f->name + "\nExec=" + exec +
                "\nIcon=" + icon.string() + "\n");
    }

    more_applications(data / "applications");

    // A launch splash for one second only, so that the screen after a launch shows the home screen
    // again soon (the recorder opens no window that would end it).
    write(root_ / "config" / "tolvo" / "halvoris.toml", "[shell]\nsplash_timeout_secs = 1\n");

    bench::Env env = sway_.client_env();
    env["HOME"] = (root_ / "home").string();
    env["XDG_CONFIG_HOME"] = (root_ / "config").string();
    env["XDG_DATA_HOME"] = data.string();
    env["XDG_DATA_DIRS"] = (root_ / "none").string();
    env["XDG_STATE_HOME"] = (root_ / "state").string();
    env["XDG_CACHE_HOME"] = (root_ / "cache").string();
    env["OVK_THEMES_DIR"] = HALVORIS_THEMES;
    halvoris::e2e::use_backend(env, GetParam());
    env["NO_COLOR"] = "1";
    env["SPDLOG_LEVEL"] = log_levels_;
    if (protocol_log_) env["WAYLAND_DEBUG"] = "client";
    env["QUARN_MOBILE"] = mobile_hint_;
    env["PATH"] = "/usr/bin:/bin";
    socket_ = sway_.runtime_dir() + "/halvoris-" + env["WAYLAND_DISPLAY"] + ".sock";
    shell_ = bench::Process::start(
        {.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET", "LOGINMANAGER_SESSION_SOCK"}});
    ASSERT_TRUE(wait_for([&] { return fs::exists(socket_); }, 15s)) << shell_.err() << shell_.out();
    // The home screen is up once a screenshot shows anything but black.
    ASSERT_TRUE(wait_for(
        [&] {
          auto png = shot("start");
          return png && !bench::near(png->at(kWidth / 2, kHeight / 2), {0, 0, 0, 255}, 2);
        },
        15s))
        << shell_.err();
  }

  // Further desktop entries a test needs, written before the shell starts.
  virtual void more_applications(const fs::path& /*dir*/) {}

  void TearDown() override {
    shell_.stop();
    sway_.stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = bench::deadline_in(deadline);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return done();
  }

  std::optional<bench::Png> shot(const std::string& name) {
    const std::string path = (out_ / (name + ".png")).string();
    if (!sway_.screenshot(path)) return std::nullopt;
    return bench::read_png(path);
  }

  // Waits until a screenshot shows exactly these icons of the three; the last screenshot is kept.
  bool wait_shown(const std::string& name, bool red, bool green, bool blue) {
    return wait_for(
        [&] {
          auto png = shot(name);
          return png && shows(*png, kRed.rgba) == red && shows(*png, kGreen.rgba) == green &&
                 shows(*png, kBlue.rgba) == blue;
        },
        10s * halvoris::e2e::patience(GetParam()));
  }

  void send(const std::string& json) {
    ASSERT_TRUE(bench::send_line(socket_, json)) << "cannot reach " << socket_;
  }

  // How many edits of the search text the shell has taken (logged with halvoris::app at debug).
  [[nodiscard]] std::size_t edits() const {
    return bench::count(shell_.err() + shell_.out(), "Handling LauncherQueryChanged");
  }
  // Runs `act`, which makes `count` edits, and waits until the shell has taken them.
  void editing(std::size_t count, const std::function<void()>& act) {
    const std::size_t before = edits();
    act();
    ASSERT_TRUE(
        wait_for([&] { return edits() >= before + count; }, 10s * halvoris::e2e::patience(GetParam())))
        << "edits taken: " << edits() - before << " of " << count << "\n"
        << shell_.err();
  }

  void cursor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
    const auto r = sway_.swaymsg(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void click(int x, int y) {
    cursor({"set", std::to_string(x), std::to_string(y)});
    cursor({"press", "button1"});
    cursor({"release", "button1"});
  }
  void wtype(std::vector<std::string> args) {
    args.insert(args.begin(), "wtype");
    const auto r = bench::run({.argv = args, .env = sway_.client_env(), .unset = {"WAYLAND_SOCKET"}});
    ASSERT_EQ(r.status, 0) << "wtype: " << r.err;
  }

  bool protocol_log_ = false;
  std::string log_levels_ = "halvoris::launcher=debug";
  const char* mobile_hint_ = "1";  // the paged layout
  bench::Sway sway_;
  bench::Process shell_;
  fs::path root_;
  fs::path out_;
  std::string socket_;
};

TEST_P(ShellOnSway, ToggleOpensTheLauncherTypingFiltersAndReturnLaunchesWithAToken) {
  ASSERT_TRUE(wait_shown("home", false, false, false)) << "no launcher before it is asked for";
  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("open", true, true, true)) << shell_.err();

  // The search row sits at the top of the launcher, below the status strip: a click gives it the keys.
  click(kWidth / 2, 28 + 24 + 20);
  std::this_thread::sleep_for(300ms);
  wtype({"rec"});
  ASSERT_TRUE(wait_shown("filtered", false, false, true)) << "only the recorder matches \"rec\"";

  wtype({"-k", "Return"});
  ASSERT_TRUE(wait_for([&] { return fs::exists(root_ / "args"); }, 10s)) << shell_.err();
  EXPECT_EQ(bench::read_file((root_ / "args").string()), "--take\ntwo words\n")
      << "the quoted argument arrives as one word; the field code is dropped";
  const std::string token = bench::read_file((root_ / "token").string());
  EXPECT_FALSE(token.empty()) << "started with the compositor's activation token";
  ASSERT_TRUE(wait_shown("launched", false, false, false)) << "the launcher is gone after a launch";
  EXPECT_EQ(shell_.err().find(token), std::string::npos) << "the token is never logged in full";
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), shell_.out() + shell_.err())) << shell_.err();
}

// In the desktop layout the shell asks for the search field's focus once the launcher is open, so
// typing needs no click; the arrows, Tab and Shift-Tab move the selection among the results, Return
// launches the selected one and Escape closes the launcher.
class DesktopLauncherOnSway : public ShellOnSway {
 protected:
  DesktopLauncherOnSway() { mobile_hint_ = "0"; }
  // Seven results for "qx", in name order, equal in score (name and id begin with the query); only the
  // fifth records its start.
  void more_applications(const fs::path& dir) override {
    for (int i = 1; i <= 7; ++i) {
      const std::string exec = i == 5 ? (root_ / "record.sh").string() + " fifth" : "true";
      write(dir / ("qx-" + std::to_string(i) + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=Qx " + std::to_string(i) + "\nExec=" + exec + "\n");
    }
  }
};

TEST_P(DesktopLauncherOnSway, TheSearchHasTheKeysAndTheKeysMoveTheSelection) {
  ASSERT_TRUE(wait_shown("desktop-home", false, false, false)) << shell_.err();
  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("desktop-open", true, true, true)) << shell_.err();
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "desktop-open-settled.png").string())) << shell_.err();

  // No click: the keys go to the search field, and the three coloured fixtures leave the results.
  wtype({"qx"});
  ASSERT_TRUE(wait_shown("desktop-filtered", false, false, false)) << shell_.err();
  // Five to a row on a portrait screen. From the first result: Down 5, Up 0, Down 5, Left 4, Right 5,
  // Shift-Tab 4, Tab 5, ISO_Left_Tab 4; any one of these keys missing or moving the other way ends
  // elsewhere.
  wtype({"-k", "Down", "-k", "Up", "-k", "Down", "-k", "Left", "-k", "Right", "-M", "shift", "-k", "Tab", "-m",
         "shift", "-k", "Tab", "-k", "ISO_Left_Tab"});
  wtype({"-k", "Return"});
  ASSERT_TRUE(wait_for([&] { return fs::exists(root_ / "args"); }, 10s))
      << "the selection did not end on the fifth result\n" << shell_.err();
  EXPECT_EQ(bench::read_file((root_ / "args").string()), "fifth\n");
  ASSERT_TRUE(wait_shown("desktop-launched", false, false, false)) << shell_.err();

  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("desktop-reopened", true, true, true)) << shell_.err();
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "desktop-reopened-settled.png").string())) << shell_.err();
  wtype({"-k", "Escape"});
  ASSERT_TRUE(wait_shown("desktop-escaped", false, false, false)) << shell_.err();
}

// Escape twice, the second while the launcher slides closed: the second finds it closing and does not
// open it again, so the launcher ends closed. The drawer slides on a subsurface of its own; the
// protocol log shows when it first moves down. The slide runs by the clock and lasts a sixth of a
// second, less than a busy machine may take to carry a key from the test through the compositor, so the
// shell is held still from there until the compositor has sent it the second Escape, from a keyboard
// device the test holds ready: running again, the shell reads the key in its next turn, with the slide
// at most one step further. The log then shows that the shell took it before the launcher's overlay
// went: one that came once the slide was over would find the launcher closed, and pass on any code.
class EscapeOnSway : public ShellOnSway {
 protected:
  EscapeOnSway() { protocol_log_ = true; }

  // A subsurface moved below the top: a step of the drawer's slide.
  static bool drawer_move(const halvoris::e2e::ProtocolEvent& e) {
    return e.request && e.name == "set_position" && e.object.starts_with("wl_subsurface@") &&
           e.args.starts_with("0, ") && e.args != "0, 0";
  }
  // Escape (Linux key code 1) pressed, as the shell's keyboard heard it: "serial, time, key, state".
  static bool escape_pressed(const halvoris::e2e::ProtocolEvent& e) {
    return !e.request && e.name == "key" && e.object.starts_with("wl_keyboard@") && e.args.ends_with(", 1, 1");
  }
};

TEST_P(EscapeOnSway, ASecondEscapeWhileTheLauncherClosesLeavesItClosed) {
  using halvoris::e2e::ProtocolEvent;
  ASSERT_TRUE(wait_shown("escape-home", false, false, false));
  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("escape-open", true, true, true)) << shell_.err();
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "escape-open-settled.png").string())) << shell_.err();
  click(kWidth / 2, 28 + 24 + 20);  // the search row takes the keys
  auto keyboard = bench::VirtualKeyboard::create(sway_.client_env());
  ASSERT_TRUE(keyboard) << keyboard.error();
  std::this_thread::sleep_for(300ms);
  std::uintmax_t read_to = bench::file_size_now(shell_.err_path());
  // The protocol log from here on, read as it grows, whole lines only.
  std::vector<ProtocolEvent> events;
  auto read_on = [&] {
    const std::string more = bench::read_file_from(shell_.err_path(), read_to);
    const auto whole = more.rfind('\n');
    if (whole == std::string::npos) return;
    read_to += whole + 1;
    for (auto& e : halvoris::e2e::protocol_events(std::string_view(more).substr(0, whole + 1)))
      events.push_back(std::move(e));
  };
  auto moved = [&] { return std::any_of(events.begin(), events.end(), drawer_move); };
  ASSERT_TRUE(keyboard->tap(bench::VirtualKeyboard::kEscape));
  // Looked for often: the slide lasts a sixth of a second.
  const auto end = bench::deadline_in(10s);
  for (read_on(); !moved() && std::chrono::steady_clock::now() < end; read_on()) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(moved()) << "the launcher did not slide closed";
  {
    ASSERT_EQ(::kill(shell_.pid(), SIGSTOP), 0);
    struct Resume {
      pid_t pid;
      ~Resume() { ::kill(pid, SIGCONT); }
    } resume{shell_.pid()};
    // The tap's round trip returns once the compositor has sent the key on to the shell.
    ASSERT_TRUE(keyboard->tap(bench::VirtualKeyboard::kEscape));
  }
  ASSERT_TRUE(wait_shown("escape-twice", false, false, false)) << "the launcher opened again";
  const auto still = sway_.screenshot_settled((out_ / "escape-twice-settled.png").string());
  ASSERT_TRUE(still);
  EXPECT_FALSE(shows(*still, kRed.rgba) || shows(*still, kGreen.rgba) || shows(*still, kBlue.rgba))
      << "the launcher opened again after it closed";

  // The order in the protocol log: the first Escape, a step of the slide, the second Escape, and the
  // launcher's overlay going. The log has each event as the shell handles it; the turn whose clock ends
  // the slide takes the overlay away, after the events it handles first.
  read_on();
  std::vector<std::size_t> escapes, moves;
  std::optional<std::size_t> gone;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (escape_pressed(events[i])) escapes.push_back(i);
    if (drawer_move(events[i])) moves.push_back(i);
    if (!gone && !escapes.empty() && events[i].request && events[i].name == "destroy" &&
        events[i].object.starts_with("zwlr_layer_surface_v1@"))
      gone = i;
  }
  // A press that comes once the launcher has gone goes to no surface of the shell.
  ASSERT_EQ(escapes.size(), 2u) << "the second Escape came after the launcher had gone\n" << shell_.err();
  ASSERT_FALSE(moves.empty());
  ASSERT_TRUE(gone) << "the launcher's overlay stayed\n" << shell_.err();
  EXPECT_LT(escapes[0], moves.front());
  EXPECT_LT(moves.front(), escapes[1]);
  EXPECT_LT(escapes[1], *gone) << "the second Escape came after the drawer had stopped sliding";
}

// The shell on sway with the bench's virtual pointer, given up before the compositor stops. With the
// button held it moves the pointer as a mouse would, where the compositor's own cursor commands only
// warp it between presses.
class PointerOnSway : public ShellOnSway {
 protected:
  void SetUp() override {
    ShellOnSway::SetUp();
    if (HasFatalFailure()) return;
    auto vp = bench::VirtualPointer::create(sway_.client_env(), kWidth, kHeight);
    ASSERT_TRUE(vp) << vp.error();
    pointer_.emplace(std::move(*vp));
  }
  void TearDown() override {
    pointer_.reset();
    ShellOnSway::TearDown();
  }
  std::optional<bench::VirtualPointer> pointer_;
};

class SwipeOnSway : public PointerOnSway {
 protected:
  SwipeOnSway() { protocol_log_ = true; }
  // Press, move in steps to the end point, release: a finger's swipe with the pointer.
  void swipe(int x, int y0, int y1) {
    auto& p = *pointer_;
    bench::VirtualPointer::Result r = p.move_to(x, y0);
    if (r) r = p.press();
    if (r) r = p.glide_to(x, y1, 12, 30ms);
    if (r) r = p.release();
    ASSERT_TRUE(r) << r.error();
  }
  // The protocol log shows that the compositor moved the pointer while the button was down.
  [[nodiscard]] bool moved_while_pressed() const {
    const std::string log = shell_.err();
    const auto press = log.find(".button(");
    if (press == std::string::npos) return false;
    const auto release = log.find(".button(", press + 1);
    return log.find(".motion(", press) < release;
  }
};

TEST_P(SwipeOnSway, PointerSwipesTheDrawerOpenAndPullsItClosed) {
  ASSERT_TRUE(wait_shown("before-swipe", false, false, false));
  // Up from near the bottom over more than a quarter of the height.
  swipe(kWidth / 2, kHeight - 200, kHeight - 200 - kHeight / 2);
  ASSERT_TRUE(wait_for([&] { return moved_while_pressed(); }, 5s)) << "no motion reached the shell while pressed";
  ASSERT_TRUE(wait_shown("swiped-open", true, true, true)) << shell_.err() << shell_.out();
  // The icons show while the drawer still slides up; a press then lands on a moving list. The pull
  // starts once the drawer stands still.
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "open-settled.png").string())) << shell_.err();
  // Down on the application list, at its top, by more than a quarter of the height.
  swipe(kWidth / 2, 900, 900 + kHeight / 2);
  ASSERT_TRUE(wait_shown("pulled-closed", false, false, false)) << shell_.err();
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), shell_.out() + shell_.err())) << shell_.err();
}

// Pointing into the search field. Where a boundary between two letters lies is read off the screen: the
// caret stands right after the last letter typed, so the leftmost column in which the field changes when
// more letters follow is the boundary after the earlier ones. The shell's log tells when it has taken
// each edit, so no screen is read before the edit it should show.
class SearchFieldOnSway : public PointerOnSway {
 protected:
  enum class Input { Pointer, Touch };

  SearchFieldOnSway() { log_levels_ += ",halvoris::app=debug"; }

  void SetUp() override {
    PointerOnSway::SetUp();
    if (HasFatalFailure()) return;
    auto touch = bench::TouchScreen::connect(sway_.runtime_dir(), kWidth, kHeight);
    ASSERT_TRUE(touch) << touch.error() << sway_.log();
    touch_.emplace(std::move(*touch));
  }
  void TearDown() override {
    touch_.reset();
    PointerOnSway::TearDown();
  }

  // The search row's middle: the field holds this point.
  static constexpr int kFieldY = 28 + 24 + 20;

  // The pointer to where the next press goes, so that the screen shows it there before and after (a
  // finger needs no such thing: it shows nothing).
  void aim(Input in, double x, double y = kFieldY) {
    if (in == Input::Pointer) {
      const auto r = pointer_->move_to(x, y);
      ASSERT_TRUE(r) << r.error();
    }
  }
  // A tap or click, or `count` of them in one go.
  void tap(Input in, double x, double y = kFieldY, int count = 1) {
    aim(in, x, y);
    const auto r = in == Input::Touch ? touch_->tap(x, y, count)
                                      : pointer_->click(bench::VirtualPointer::kLeft, count);
    ASSERT_TRUE(r) << r.error();
  }
  // The text context menu: a right click, or a finger held still.
  void open_menu(Input in, double x, double y = kFieldY) {
    const auto r = in == Input::Touch
                       // Well past the half second a hold takes, for a shell that is slow to see the finger lift.
                       ? touch_->hold(x, y, 1200ms)
                       : pointer_->click(bench::VirtualPointer::kRight);
    ASSERT_TRUE(r) << r.error();
  }

  void type(const std::string& text) {
    editing(text.size(), [&] { wtype({text}); });
  }
  void ctrl(const char* letter) { wtype({"-M", "ctrl", letter, "-m", "ctrl"}); }

  // The first and last columns of the search row in which two screens differ; -1 when they do not.
  static std::pair<int, int> changed(const bench::Png& a, const bench::Png& b) {
    std::pair<int, int> span{-1, -1};
    if (a.width != b.width || a.height != b.height) return span;
    for (std::uint32_t x = 0; x < a.width; ++x) {
      for (std::uint32_t y = kFieldY - 14; y <= kFieldY + 14; ++y) {
        if (!bench::near(a.at(x, y), b.at(x, y), 2)) {
          if (span.first < 0) span.first = int(x);
          span.second = int(x);
          break;
        }
      }
    }
    return span;
  }
  // The screen once it stands still, under a name of the step; with `from`, once its search row also
  // differs from that screen's.
  bench::Png still(const std::string& name, const bench::Png* from = nullptr) {
    std::optional<bench::Png> previous;
    auto png = sway_.screenshot_until(
        (out_ / (name + ".png")).string(),
        [&](const bench::Png& p) {
          const bool same = previous && previous->rgba == p.rgba;
          previous = p;
          return same && (!from || changed(*from, p).first >= 0);
        },
        10s * halvoris::e2e::patience(GetParam()));
    EXPECT_TRUE(png) << name;
    return png ? std::move(*png) : bench::Png{};
  }

  // Types `before`, then `after`; the boundary between the two, as an x on the screen.
  int boundary_typing(const std::string& name, const std::string& before, const std::string& after) {
    if (!before.empty()) type(before);
    const bench::Png a = still(name + "-before");
    type(after);
    const bench::Png b = still(name + "-after", &a);
    const int x = changed(a, b).first;
    EXPECT_GE(x, 0) << name << ": the field did not change";
    return x;
  }

  void edits_by_pointing(Input in) {
    ASSERT_TRUE(wait_shown("home", false, false, false));
    send(R"({"action":"toggle_launcher"})");
    ASSERT_TRUE(wait_shown("open", true, true, true)) << shell_.err();
    still("open-settled");
    tap(in, kWidth / 2.0);  // focus

    // A tap between "r" and "corder" puts the "e" typed next there.
    const int r_c = boundary_typing("r-corder", "r", "corder");
    ASSERT_TRUE(wait_shown("rcorder", false, false, false)) << "\"rcorder\" matches nothing";
    tap(in, r_c + 1);
    type("e");
    ASSERT_TRUE(wait_shown("recorder", false, false, true)) << "the e went between r and c: " << shell_.err();

    // A double tap on "zz" selects that word and no more; two BackSpaces then leave "beta".
    ctrl("a");
    const int before_zz = boundary_typing("beta-z", "beta ", "z");
    const int z_z = boundary_typing("beta-zz", "", "z");
    ASSERT_TRUE(wait_shown("beta-zz", false, false, false));
    aim(in, z_z + 1);
    const bench::Png plain = still("beta-zz-caret");
    tap(in, z_z + 1, kFieldY, 2);
    const bench::Png selected = still("beta-zz-word-selected", &plain);
    const auto [first, last] = changed(plain, selected);
    EXPECT_NEAR(first, before_zz, 3) << "the selection starts before the first z";
    EXPECT_GT(last, z_z) << "and covers the second";
    editing(2, [&] { wtype({"-k", "BackSpace", "-k", "BackSpace"}); });
    ASSERT_TRUE(wait_shown("beta", false, true, false)) << "the word was selected: " << shell_.err();

    // Paste from the menu goes where the menu was opened, not over the selection.
    ctrl("a");
    type("e");
    ctrl("a");
    editing(1, [&] { ctrl("x"); });  // the clipboard holds "e"
    ASSERT_TRUE(wait_shown("cut", true, true, true));
    const int b_t = boundary_typing("b-ta", "b", "ta");
    ASSERT_TRUE(wait_shown("bta", false, false, false));
    aim(in, b_t + 1);
    const bench::Png unselected = still("bta-caret");
    ctrl("a");
    const bench::Png all = still("bta-selected", &unselected);
    open_menu(in, b_t + 1);
    still("menu", &all);
    editing(1, [&] { tap(in, b_t + 1 + 90, kFieldY + 2 * 44 + 22); });  // its third row, Paste
    ASSERT_TRUE(wait_shown("pasted", false, true, false)) << "\"beta\", not \"e\": " << shell_.err();
  }

  std::optional<bench::TouchScreen> touch_;
};

TEST_P(SearchFieldOnSway, ThePointerPlacesTheCaretSelectsAWordAndPastesWhereTheMenuOpened) {
  edits_by_pointing(Input::Pointer);
}

TEST_P(SearchFieldOnSway, AFingerPlacesTheCaretSelectsAWordAndPastesWhereTheMenuOpened) {
  edits_by_pointing(Input::Touch);
}

// The search typed by an input method, as an on-screen keyboard types it: its text reaches the field
// tapped once, a correction replaces the letters before the caret, and pre-edit text changes nothing.
class SearchByInputMethodOnSway : public ShellOnSway {
 protected:
  SearchByInputMethodOnSway() { log_levels_ += ",halvoris::app=debug"; }
  void SetUp() override {
    ShellOnSway::SetUp();
    if (HasFatalFailure()) return;
    auto im = bench::InputMethod::create(sway_.client_env());
    ASSERT_TRUE(im) << im.error();
    im_.emplace(std::move(*im));
  }
  void TearDown() override {
    im_.reset();
    ShellOnSway::TearDown();
  }
  using ShellOnSway::send;
  // Sends one group and waits until the shell has taken `count` edits from it.
  void send(const bench::InputMethod::Edit& edit, std::size_t count) {
    editing(count, [&] {
      const auto r = im_->send(edit);
      ASSERT_TRUE(r) << r.error();
    });
  }
  std::optional<bench::InputMethod> im_;
};

TEST_P(SearchByInputMethodOnSway, TextCorrectionsAndPreEditReachTheSearch) {
  ASSERT_TRUE(wait_shown("im-home", false, false, false));
  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("im-open", true, true, true)) << shell_.err();
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "im-open-settled.png").string())) << shell_.err();
  click(kWidth / 2, 28 + 24 + 20);
  const auto active = im_->wait_active();
  ASSERT_TRUE(active) << active.error() << "\n" << shell_.err();

  send({.commit = "be"}, 1);
  ASSERT_TRUE(wait_shown("im-be", false, true, false)) << "only Beta matches \"be\"";
  wtype({"xx"});
  ASSERT_TRUE(wait_shown("im-bexx", false, false, false)) << "\"bexx\" matches nothing";
  // The two letters before the caret replaced: "beta".
  send({.delete_before = 2, .commit = "ta"}, 2);
  ASSERT_TRUE(wait_shown("im-beta", false, true, false)) << shell_.err();
  // Pre-edit text stays out of the search: the last letter replaced by itself leaves "beta".
  send({.preedit = "zz"}, 0);
  send({.delete_before = 1, .commit = "a"}, 2);
  ASSERT_TRUE(wait_shown("im-beta-again", false, true, false)) << shell_.err();

  // The launcher closed with its search in focus: no field asks for input any more, and the keyboard
  // coming back to the home screen does not ask the on-screen keyboard up again.
  send(R"({"action":"toggle_launcher"})");
  ASSERT_TRUE(wait_shown("im-closed", false, false, false)) << shell_.err();
  ASSERT_TRUE(sway_.screenshot_settled((out_ / "im-closed-settled.png").string())) << shell_.err();
  const auto inactive = im_->wait_active(false);
  ASSERT_TRUE(inactive) << inactive.error() << "\n" << shell_.err();
  std::this_thread::sleep_for(500ms);
  const auto still = im_->active();
  ASSERT_TRUE(still) << still.error();
  EXPECT_FALSE(*still) << "the home screen asks for text with no field in focus";
}

// Enter launches the best hit, and a query its comment holds adds to an entry's score whatever the letter
// case: of two names that contain "été" alike, the one whose comment says "ÉTÉ" leads, though the other
// comes first in the list.
TEST(LauncherSearchOnSway, TheCommentInAnyCaseLiftsAnEntryToTheTop) {
  halvoris::e2e::ShellSession session(
      {.width = 720,
       .height = 1440,
       .apps = {{.id = "alpha", .name = "Alpha été", .exec = "launched alpha"},
                {.id = "beta", .name = "Beta été", .exec = "launched beta", .extra = "Comment=Notes de l'ÉTÉ\n"}},
       .fake_tools = {"gsettings", "launched"}});
  session.start();
  ASSERT_TRUE(session.wait_running(20s)) << session.log();
  ASSERT_TRUE(session.request(R"({"action":"launcher_search_open","query":"été"})"));
  ASSERT_TRUE(session.request(R"({"action":"launcher_search_submit"})"));
  EXPECT_TRUE(session.wait_fake_tool("launched\tbeta\n")) << session.fake_tool_log() << session.log();
}

const auto kBackendName = [](const auto& info) { return std::string(halvoris::e2e::name_of(info.param)); };
INSTANTIATE_TEST_SUITE_P(Backends, ShellOnSway, ::testing::Values(Backend::Software, Backend::Gles), kBackendName);
INSTANTIATE_TEST_SUITE_P(Backends, DesktopLauncherOnSway, ::testing::Values(Backend::Software), kBackendName);
// What a key does while the launcher slides is the shell's state alone, whichever back-end draws it.
INSTANTIATE_TEST_SUITE_P(Backends, EscapeOnSway, ::testing::Values(Backend::Software), kBackendName);
// The drawer's own movement is the same on either back-end; the software one is enough for the swipe.
INSTANTIATE_TEST_SUITE_P(Backends, SwipeOnSway, ::testing::Values(Backend::Software), kBackendName);
// Text input reaches the field the same way on either back-end.
INSTANTIATE_TEST_SUITE_P(Backends, SearchByInputMethodOnSway, ::testing::Values(Backend::Software),
                         kBackendName);
// The field's painter and its hit test share the canvas they measure text on, whichever it is.
INSTANTIATE_TEST_SUITE_P(Backends, SearchFieldOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         kBackendName);

}  // namespace

#endif
