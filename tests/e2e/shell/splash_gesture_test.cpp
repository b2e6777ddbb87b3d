// A pan whose surface goes away under it, on the real shell. On sway, a finger of the bench's touch device
// or the bench's pointer with its button held presses on a launch splash 0.6 s after the tap that launched
// it, pans 137 px to the left in 0.3 s and stays down until the splash has timed out: the pan ends when the
// splash goes, as its release would there, so the pages settle, the dock and the page dots are drawn
// again and the next tap launches the icon it hits. Which overlay surface was the splash, and when it
// went, is read from the shell's own protocol log. On the test compositor, a pan on the home screen that
// the compositor cancels (wl_touch.cancel) settles the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "testcomp_session.hpp"
#include "touch_screen.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;
using Clock = std::chrono::steady_clock;

// Two pages: the first five applications in the first page's top row, four more on the second page and
// the tenth in the dock. A splash lasts 3 s; every launch is recorded by the fake tool "launched".
std::string two_pages(const std::vector<FixtureApp>& apps) {
  std::string t = "[shell]\ntheme = \"light\"\nsplash_timeout_secs = 3\n\n[dock]\nalways_visible = true\n";
  t += "\n[[dock.items]]\ntype = \"app\"\napp_id = \"" + apps[9].id + ".desktop\"\n";
  auto page = [&](std::size_t from, std::size_t to) {
    t += "\n[[mobile.pages]]\n";
    for (std::size_t i = from; i < to; ++i)
      t += "\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = \"" + apps[i].id + ".desktop\"\ncell = [" +
           std::to_string(i - from) + ", 0]\n";
  };
  page(0, 5);
  page(5, 9);
  return t;
}

std::vector<FixtureApp> launching_apps() {
  std::vector<FixtureApp> apps = long_named_apps(10);
  for (FixtureApp& a : apps) a.exec = "launched " + a.id;
  return apps;
}

// The first page at rest: its five icons in their row (where `home` had them, when given) and the dock's
// icon; none while anything of it is missing or moved.
std::optional<GridRow> first_page_at_rest(const bench::Png& p,
                                          const std::optional<GridRow>& home = std::nullopt) {
  std::optional<GridRow> row = grid_row(p, kIconColours, 5);
  if (!row || find_colour(p, kIconColours[9]).empty()) return std::nullopt;
  if (home) {
    for (std::size_t i = 0; i < 5; ++i)
      if (std::abs(row->icons[i].x0 - home->icons[i].x0) > 1 ||
          std::abs(row->icons[i].y0 - home->icons[i].y0) > 1)
        return std::nullopt;
  }
  return row;
}

int middle_x(const Box& b) {
  return (b.x0 + b.x1) / 2;
}
int middle_y(const Box& b) {
  return (b.y0 + b.y1) / 2;
}

// Where the shell's protocol log (on its standard error) ends now, and its events from such a mark on.
std::uintmax_t log_mark(const bench::Process& shell) {
  return bench::file_size_now(shell.err_path());
}
std::vector<ProtocolEvent> events_since(const bench::Process& shell, std::uintmax_t mark) {
  return protocol_events(bench::read_file_from(shell.err_path(), mark));
}

// True once `done` holds, polled until the deadline.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = 10s) {
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end; std::this_thread::sleep_for(20ms))
    if (done()) return true;
  return done();
}

#ifdef OVK_INPUT_PRELOAD

enum class Device { Finger, Mouse };

// A finger or the mouse's left button: down, moves, up and taps in screen pixels.
class Contact {
 public:
  using Result = std::expected<void, std::string>;

  static std::expected<Contact, std::string> on(const ShellSession& s, Device d, int width, int height) {
    Contact c;
    if (d == Device::Finger) {
      auto t = bench::TouchScreen::connect(s.sway().runtime_dir(), width, height);
      if (!t) return std::unexpected(t.error());
      c.touch_.emplace(std::move(*t));
    } else {
      auto p = bench::VirtualPointer::create(s.sway().client_env(), width, height);
      if (!p) return std::unexpected(p.error());
      c.pointer_.emplace(std::move(*p));
    }
    return c;
  }

  Result down(double x, double y) {
    if (touch_) return touch_->down(x, y);
    if (auto r = pointer_->move_to(x, y); !r) return r;
    return pointer_->press();
  }
  Result move(double x, double y) { return touch_ ? touch_->move(x, y) : pointer_->move_to(x, y); }
  Result up() { return touch_ ? touch_->up() : pointer_->release(); }
  Result tap(double x, double y) {
    if (touch_) return touch_->tap(x, y);
    if (auto r = pointer_->move_to(x, y); !r) return r;
    return pointer_->click();
  }
  // From (x0, y0) to (x1, y1) in `steps` equal moves spread over `over`, as a finger or a hand moves.
  Result glide(double x0, double y0, double x1, double y1, int steps, std::chrono::milliseconds over) {
    for (int i = 1; i <= steps; ++i) {
      std::this_thread::sleep_for(over / steps);
      if (auto r = move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps); !r) return r;
    }
    return {};
  }

 private:
  Contact() = default;
  std::optional<bench::TouchScreen> touch_;
  std::optional<bench::VirtualPointer> pointer_;
};

// The overlay the shell made first since `mark` in its protocol log, once it has made one.
std::optional<std::string> first_overlay_since(ShellSession& s, std::uintmax_t mark) {
  std::optional<std::string> first;
  wait_for([&] {
    const auto made = overlay_layers(events_since(s.shell(), mark));
    if (!made.empty()) first = made.front();
    return first.has_value();
  });
  return first;
}

// The fault showed on both ways of drawing: the finger's case runs through OpenGL ES too.
struct PanCase {
  const char* name;
  Device device;
  Backend backend;
};

class SplashPanOnSway : public ::testing::TestWithParam<PanCase> {};

TEST_P(SplashPanOnSway, APanHeldWhileTheSplashTimesOutSettlesThePages) {
  constexpr int kWidth = 1080, kHeight = 2340;
  const PanCase& c = GetParam();
  const auto apps = launching_apps();
  ShellSession s({.width = kWidth,
                  .height = kHeight,
                  .input_devices = true,
                  .settings = two_pages(apps),
                  .apps = apps,
                  .fake_tools = {"gsettings", "launched"},
                  .backend = c.backend});
  auto contact = Contact::on(s, c.device, kWidth, kHeight);
  ASSERT_TRUE(contact) << contact.error();
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  const std::string name = std::string("splash-pan-") + c.name;
  const auto patient = patience(c.backend) * 15s;
  std::optional<GridRow> home;
  ASSERT_TRUE(wait_screen(
      s, name + "-home",
      [&](const bench::Png& p) {
        home = first_page_at_rest(p);
        return home && current_dot_middle(p);
      },
      patient));

  // The tap launches the first icon's application, whose splash covers the screen for 3 s.
  const std::uintmax_t mark = log_mark(s.shell());
  const auto tapped = Clock::now();
  ASSERT_TRUE(contact->tap(middle_x(home->icons[0]), middle_y(home->icons[0])));
  ASSERT_TRUE(s.wait_fake_tool("launched\t" + apps[0].id + "\n")) << s.log();
  const auto splash = first_overlay_since(s, mark);
  ASSERT_TRUE(splash) << "no overlay for the splash";

  // 0.6 s after the tap, 137 px to the left in 0.3 s, and held until the splash has gone.
  std::this_thread::sleep_until(tapped + 600ms);
  ASSERT_TRUE(contact->down(700, 1300));
  ASSERT_TRUE(contact->glide(700, 1300, 563, 1300, 10, 300ms));
  ASSERT_TRUE(wait_for([&] { return destroyed(events_since(s.shell(), mark), *splash); }))
      << "the splash never went";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(contact->up());

  const auto settled = wait_screen(
      s, name + "-settled",
      [&](const bench::Png& p) {
        const auto dot = current_dot_middle(p);
        return first_page_at_rest(p, home) && dot && *dot < kWidth / 2;
      },
      patient);
  EXPECT_TRUE(settled) << "the pages, the dock or the dots are not back at rest\n" << s.log();
  ASSERT_TRUE(contact->tap(middle_x(home->icons[3]), middle_y(home->icons[3])));
  EXPECT_TRUE(s.wait_fake_tool("launched\t" + apps[3].id + "\n")) << s.fake_tool_log();
  EXPECT_TRUE(drawn_with(c.backend, s.log())) << s.log();
}

INSTANTIATE_TEST_SUITE_P(Devices, SplashPanOnSway,
                         ::testing::Values(PanCase{"Finger", Device::Finger, Backend::Software},
                                           PanCase{"Mouse", Device::Mouse, Backend::Software},
                                           PanCase{"FingerOnGles", Device::Finger, Backend::Gles}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pull down from the top edge begun on the splash and held while the splash times out: the pull ends
// there as its release would, by its threshold (35 % of the screen's height). Short of it the panel
// closes, past it the panel opens; either way it stands still then, and the shell draws nothing more.
struct HeldPull {
  const char* name;
  int length;  // px down from the top edge
  bool opens;
};

class SplashPullOnSway : public ::testing::TestWithParam<HeldPull> {};

TEST_P(SplashPullOnSway, APullHeldWhileTheSplashTimesOutEndsByItsThreshold) {
  constexpr int kWidth = 720, kHeight = 1440;
  const HeldPull& pull = GetParam();
  auto apps = quartz_app();
  apps[0].exec = "launched " + apps[0].id;
  std::string settings = quartz_page_settings();
  settings.replace(settings.find("[shell]\n"), 8, "[shell]\nsplash_timeout_secs = 3\n");
  ShellSession s({.width = kWidth,
                  .height = kHeight,
                  .input_devices = true,
                  .settings = settings,
                  .apps = apps,
                  .fake_tools = {"gsettings", "launched"}});
  auto finger = Contact::on(s, Device::Finger, kWidth, kHeight);
  ASSERT_TRUE(finger) << finger.error();
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  const std::string name = std::string("splash-pull-") + pull.name;
  Box icon;
  ASSERT_TRUE(wait_screen(s, name + "-home", [&](const bench::Png& p) {
    icon = find_colour(p, kQuartzColour);
    return !icon.empty();
  }));

  const std::uintmax_t mark = log_mark(s.shell());
  const auto tapped = Clock::now();
  ASSERT_TRUE(finger->tap(middle_x(icon), middle_y(icon)));
  ASSERT_TRUE(s.wait_fake_tool("launched\t" + apps[0].id + "\n")) << s.log();
  const auto splash = first_overlay_since(s, mark);
  ASSERT_TRUE(splash) << "no overlay for the splash";
  // From the status bar's band, 0.6 s after the tap, and held there until the splash has gone.
  std::this_thread::sleep_until(tapped + 600ms);
  ASSERT_TRUE(finger->down(kWidth / 2, 10));
  ASSERT_TRUE(finger->glide(kWidth / 2, 10, kWidth / 2, 10 + pull.length, 12, 360ms));
  ASSERT_TRUE(wait_for([&] { return destroyed(events_since(s.shell(), mark), *splash); }))
      << "the splash never went";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(finger->up());

  // The overlays made since the tap: the splash, then the panel the pull brought down.
  const auto made = overlay_layers(events_since(s.shell(), mark));
  ASSERT_EQ(made.size(), 2u) << "the pull brought no panel down";
  const std::string& panel = made[1];
  if (pull.opens) {
    EXPECT_TRUE(wait_screen(s, name + "-open", shows_panel)) << s.log();
    EXPECT_FALSE(destroyed(events_since(s.shell(), mark), panel)) << "the panel closed";
  } else {
    EXPECT_TRUE(wait_for([&] { return destroyed(events_since(s.shell(), mark), panel); }))
        << "the panel never closed\n"
        << s.log();
    const std::string shot = s.screenshot(name + "-closed");
    const auto png = bench::read_png(shot);
    ASSERT_TRUE(png) << shot;
    EXPECT_FALSE(shows_panel(*png)) << shot;
  }

  // At rest the shell draws nothing and takes no time, but for the open panel's system status, which the
  // poller refreshes every 15 s: one such repaint may fall into the 3 s.
  ASSERT_TRUE(s.wait_quiet()) << "the shell never stood still";
  const auto before = usage_of(s.pid());
  const std::size_t commits = commits_in(s.shell().err());
  std::this_thread::sleep_for(3s);
  const auto after = usage_of(s.pid());
  EXPECT_LE(commits_in(s.shell().err()) - commits, pull.opens ? 1u : 0u) << "the shell kept drawing at rest";
  ASSERT_TRUE(before && after);
  EXPECT_LT(after->cpu_seconds - before->cpu_seconds, 0.05) << "CPU seconds in 3 s at rest";
}

INSTANTIATE_TEST_SUITE_P(Pulls, SplashPullOnSway,
                         ::testing::Values(HeldPull{"ShortCloses", 200, false},
                                           HeldPull{"LongOpens", 800, true}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

// The compositor takes over a touch sequence in the middle of a pan (a gesture of its own, say): the pan
// ends where the finger last was, and the next tap launches what it hits. The pan's pages are
// subsurfaces of the main surface, which draws the pages, the dock and the dots itself only at rest.
TEST(TouchCancelOnTestComp, APanTheCompositorCancelsSettlesThePages) {
  const auto apps = launching_apps();
  ShellOnTestComp shell({.width = 720,
                         .height = 1440,
                         .settings = two_pages(apps),
                         .apps = apps,
                         .fake_tools = {"gsettings", "systemctl", "launched"},
                         .env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}},
                         .touch = true});
  ASSERT_TRUE(shell.start()) << shell.log();
  std::optional<GridRow> home;
  ASSERT_TRUE(shell.wait_snapshot("ovk-wayland", "touch-cancel-home", [&](const bench::Png& p) {
    home = first_page_at_rest(p);
    return home.has_value();
  })) << shell.log();

  const auto main = main_surface(protocol_events(shell.shell().err()));
  ASSERT_TRUE(main) << "no main surface in the protocol log";
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  const std::uintmax_t mark = log_mark(shell.shell());
  ASSERT_TRUE(shell.command("touch-down-layer ovk-wayland " + at(500, 900), "touch ovk-wayland"));
  for (int x = 480; x >= 363; x -= 13) ASSERT_TRUE(shell.command("touch-move " + at(x, 900), "touch moved"));
  // The pages follow the finger on layers of their own, over a main surface that is not drawn again.
  ASSERT_TRUE(wait_for([&] {
    return bench::read_file_from(shell.shell().err_path(), mark).find(".set_position(-137, 0)") !=
           std::string::npos;
  })) << "the pages never followed the finger\n"
      << shell.log();
  const std::uintmax_t cancelled = log_mark(shell.shell());
  ASSERT_TRUE(shell.command("touch-cancel", "touch cancelled"));
  // The pan ends where the finger was: the pages' layers go, and the main surface draws the pages, the
  // dock and the dots once more.
  EXPECT_TRUE(wait_for([&] {
    const auto events = events_since(shell.shell(), mark);
    const auto layers = objects_made(events, "wl_subsurface");
    return !layers.empty() && std::all_of(layers.begin(), layers.end(), [&](const std::string& l) {
      return destroyed(events, l);
    }) && attaches_to(events_since(shell.shell(), cancelled), *main) > 0;
  })) << "the pan never ended after the cancel\n"
      << shell.log();
  EXPECT_TRUE(shell.wait_snapshot("ovk-wayland", "touch-cancel-settled", [&](const bench::Png& p) {
    return first_page_at_rest(p, home).has_value();
  })) << shell.log();

  const Box& fourth = home->icons[3];
  ASSERT_TRUE(shell.command("touch-down-layer ovk-wayland " + at(middle_x(fourth), middle_y(fourth)),
                            "touch ovk-wayland"));
  ASSERT_TRUE(shell.command("touch-up", "touch up"));
  EXPECT_TRUE(shell.wait_fake_tool("launched\t" + apps[3].id + "\n")) << shell.fake_tool_log() << shell.log();
}

}  // namespace
