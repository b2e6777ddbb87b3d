// Results that the shell's own threads bring reach the screen by themselves, with nothing else happening
// on the seat: a quick toggle whose action fails shows off again, a player's next title replaces the one
// on the media card, and the on-screen display goes once its two seconds are over. Each test gives the
// shell its last input before the result is due and then only looks at the screen. The result comes
// once the shell has drawn nothing for longer than the two seconds after a paint at which the toolkit
// hands back spare memory: that turn would take a result waiting in a channel by chance.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "media_player.hpp"
#include "missing_dependency.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using halvoris::e2e::Box;
using halvoris::e2e::ink_width;
using halvoris::e2e::ShellSession;

constexpr int kWidth = 1080, kHeight = 2340;
// Longer than the toolkit waits after the last paint before its idle-memory turn.
constexpr auto kPastIdleTurn = 3s;

// The light theme's colours of the panel, as the shipped theme defines them.
const bench::Rgba kCard{255, 255, 255, 255};
const bench::Rgba kAccent{53, 154, 144, 255};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// What a result may take from its arrival to the shell's next picture: the loop wakes for it at once, so
// this is the time of one turn and one paint, with room for a busy machine.
constexpr auto kResultToPicture = 500ms;

// What a file of the shell's output gains from the moment this is made, read from where the last look
// ended: a look costs what came since, not the whole protocol log again.
class Growth {
 public:
  explicit Growth(std::string path) : path_(std::move(path)), at_(bench::file_size_now(path_)) {}
  const std::string& text() {
    const std::string more = bench::read_file_from(path_, at_);
    at_ += more.size();
    text_ += more;
    return text_;
  }

 private:
  std::string path_;
  std::uintmax_t at_ = 0;
  std::string text_;
};

// When the test first sees `what` in `file`, looking every 5 ms; none before `deadline`.
std::optional<Clock::time_point> first_seen(Growth& file, const std::string& what,
                                            std::chrono::milliseconds deadline) {
  const auto end = bench::deadline_in(deadline);
  for (;;) {
    if (file.text().find(what) != std::string::npos) return Clock::now();
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

// A buffer attached to any surface, in the shell's protocol log (WAYLAND_DEBUG=client, on its standard
// error).
constexpr const char* kAttach = ".attach(wl_buffer@";

// Whether the first screenshot that shows what `seen` looks for, within `deadline`, shows a picture the
// shell had drawn by `due`: from `due` on (the wait starts there) up to that screenshot it attached no
// buffer. A picture drawn later fails it, however soon after a first buffer that came in time.
enum class Shown { Never, Late, InTime };
Shown shown_by(ShellSession& s, Clock::time_point due, const std::string& name,
               const std::function<bool(const bench::Png&)>& seen, std::chrono::milliseconds deadline) {
  std::this_thread::sleep_until(due);
  const std::string& log = s.shell().err_path();
  const std::uintmax_t at_due = bench::file_size_now(log);
  std::uintmax_t at_seen = 0;
  const auto png = halvoris::e2e::wait_screen(
      s, name,
      [&](const bench::Png& p) {
        if (!seen(p)) return false;
        at_seen = bench::file_size_now(log);
        return true;
      },
      deadline);
  if (!png) return Shown::Never;
  const std::string since = bench::read_file_from(log, at_due).substr(0, at_seen - at_due);
  return since.find(kAttach) == std::string::npos ? Shown::InTime : Shown::Late;
}

// How long after `event` the picture that `seen` saw came, never less than nothing.
double ms_after(Clock::time_point event, Clock::time_point seen) {
  return std::max(0.0, std::chrono::duration<double, std::milli>(seen - event).count());
}

// The quick-settings panel, asked for on the shell's socket, once it stands open. Its tiles and cards
// hang from the top edge of the Wi-Fi tile, found down a column through it.
struct Panel {
  bench::Png png;
  int top = 0;  // the Wi-Fi tile's top edge
};

std::optional<Panel> open_panel(ShellSession& s, const std::string& name,
                                const std::function<bool(const Panel&)>& ready) {
  if (!s.request(R"({"action":"open_quick_settings"})")) return std::nullopt;
  std::optional<Panel> seen;
  auto png = halvoris::e2e::wait_screen(s, name, [&](const bench::Png& p) {
    const auto top = halvoris::e2e::panel_top(p);
    if (!top) return false;
    Panel panel{p, *top};
    if (!ready(panel)) return false;
    seen = std::move(panel);
    return true;
  });
  if (!png) return std::nullopt;
  return seen;
}

class ResultsOnSway : public ::testing::Test {
 protected:
  static ShellSession::Options options() {
    return {.width = kWidth,
            .height = kHeight,
            .input_devices = true,
            .settings = "[shell]\ntheme = \"light\"\n",
            .fake_tools = {"gsettings", "dbus-send"},
            .session_bus = true};
  }
};

// The do-not-disturb tile asks the feedback daemon through dbus-send, which fails here. The tile shows
// on from the tap while the tool runs (the test holds it), and off again once the toggle's worker has
// the tool's answer.
TEST_F(ResultsOnSway, AToggleWhoseActionFailsShowsOffAgainWithoutAnotherTouch) {
  ShellSession s(options());
  std::ofstream(s.fake_dir() / "dbus-send.rc") << "1\n";
  const fs::path hold = s.fake_dir() / "dbus-send.hold";
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), kWidth, kHeight);
  ASSERT_TRUE(pointer) << pointer.error();
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.shell().out();

  // The tile: the fourth of the first row, a circle round its icon, filled with the accent when on.
  constexpr int kTileX = 830, kTileY = 1130;  // a point of the circle beside the icon; y from the top
  auto on = [&](const bench::Png& p, int top) {
    return bench::near(p.at(kTileX, top + kTileY), kAccent, 12);
  };
  auto panel = open_panel(s, "wake-toggle-open", [&](const Panel& p) {
    return bench::near(p.png.at(kTileX, p.top + kTileY), kCard, 2);
  });
  ASSERT_TRUE(panel) << s.shell().out();
  const int top = panel->top;

  std::ofstream(hold) << "";
  ASSERT_TRUE(pointer->move_to(kTileX, top + kTileY));
  ASSERT_TRUE(pointer->click());
  ASSERT_TRUE(pointer->move_to(10, 10));  // the hover look is not the tile's own
  ASSERT_TRUE(
      halvoris::e2e::wait_screen(s, "wake-toggle-on", [&](const bench::Png& p) { return on(p, top); }))
      << "the tap did not show the tile on\n"
      << s.shell().out();
  ASSERT_TRUE(s.wait_fake_tool("dbus-send")) << s.shell().out();

  // From here the shell gets no input: only the tool's answer can turn the tile off.
  ASSERT_TRUE(s.wait_quiet(30s, kPastIdleTurn)) << "the shell kept drawing";
  Growth log(s.shell().out_path()), protocol(s.shell().err_path());
  fs::remove(hold);
  const auto failed_seen = first_seen(log, "Failed to set DND profile: dbus-send exited with status 1", 10s);
  ASSERT_TRUE(failed_seen) << s.shell().out();
  const auto failed = *failed_seen;
  // The worker's answer wakes the loop: the panel is drawn again at once, not at the next input or poll.
  const auto drawn = first_seen(protocol, kAttach, 10s);
  ASSERT_TRUE(drawn) << "nothing was drawn after the action failed\n" << s.shell().out();
  EXPECT_LE(ms_after(failed, *drawn), bench::stretched(kResultToPicture).count())
      << "the panel was drawn " << ms_after(failed, *drawn) << " ms after the action failed";
  RecordProperty("drawn_after_ms", static_cast<int>(ms_after(failed, *drawn)));
  const Shown off = shown_by(
      s, failed + bench::stretched(kResultToPicture), "wake-toggle-off",
      [&](const bench::Png& p) { return !on(p, top); }, 5s);
  EXPECT_EQ(off, Shown::InTime) << (off == Shown::Never ? "the tile still shows on "
                                                        : "the tile showed off only ")
                                << seconds_since(failed) << " s after the action failed\n"
                                << s.shell().out();
}

// mpv plays the first of two tones with titles of very different lengths; the media card shows it.
// Skipping to the second is the player's doing alone: the card shows its title without any input.
TEST_F(ResultsOnSway, APlayersNextTitleReplacesTheOneOnTheMediaCard) {
  if (auto missing = bench::media_player_missing()) OVK_MISSING_DEPENDENCY() << *missing << " missing";
  ShellSession s(options());
  const std::string bus = s.env.at("DBUS_SESSION_BUS_ADDRESS");
  bench::write_tone(s.dir() / "first.wav", "Quiet Tone", "Test Band");
  bench::write_tone(s.dir() / "second.wav", "A Second Title Twice As Long", "Test Band");
  auto mpv = bench::start_media_player({s.dir() / "first.wav", s.dir() / "second.wav"}, bus);
  auto playing = [&](const std::string& t) {
    const auto end = bench::deadline_in(15s);
    while (bench::playerctl(bus, {"metadata", "title"}) != t && Clock::now() < end)
      std::this_thread::sleep_for(100ms);
    return bench::playerctl(bus, {"metadata", "title"}) == t;
  };
  ASSERT_TRUE(playing("Quiet Tone")) << mpv.err();
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.shell().out();

  // The title's two lines on the card, from the Wi-Fi tile's top edge: how much dark ink they hold. A title
  // wider than the card wraps, so its length shows as ink, not as width.
  constexpr int kX0 = 46, kX1 = 525, kY0 = 390, kY1 = 500;
  auto title = [&](const bench::Png& p, int top) {
    int dark = 0;
    for (int y = top + kY0; y < top + kY1; ++y)
      for (int x = kX0; x < kX1; ++x)
        dark += halvoris::e2e::ink(p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    return dark;
  };
  int first = 0;
  auto panel = open_panel(s, "wake-media-first", [&](const Panel& p) {
    first = title(p.png, p.top);
    return first > 0;
  });
  ASSERT_TRUE(panel) << "the card never showed the first title\n" << s.shell().out();
  const int top = panel->top;

  ASSERT_TRUE(s.wait_quiet(30s, kPastIdleTurn)) << "the shell kept drawing";
  Growth protocol(s.shell().err_path());
  (void)bench::playerctl(bus, {"next"});
  ASSERT_TRUE(playing("A Second Title Twice As Long")) << mpv.err();
  const auto skipped = Clock::now();
  const auto drawn = first_seen(protocol, kAttach, 10s);
  ASSERT_TRUE(drawn) << "nothing was drawn after the skip\n" << s.shell().out();
  EXPECT_LE(ms_after(skipped, *drawn), bench::stretched(kResultToPicture).count())
      << "the card was drawn " << ms_after(skipped, *drawn) << " ms after the player showed the new title";
  RecordProperty("drawn_after_ms", static_cast<int>(ms_after(skipped, *drawn)));
  int second = 0;
  const Shown replaced = shown_by(
      s, skipped + bench::stretched(kResultToPicture), "wake-media-second",
      [&](const bench::Png& p) {
        second = title(p, top);
        return second > 2 * first;
      },
      5s);
  EXPECT_EQ(replaced, Shown::InTime) << "the card showed a title of " << second
                                     << " dark pixels (the first had " << first << ") "
                                     << seconds_since(skipped) << " s after the skip, drawn "
                                     << (replaced == Shown::Late ? "late" : "never") << "\n"
                                     << s.shell().out();
  mpv.stop();
}

// How long the newest layer surface the shell had asked for by position `upto` of its protocol log was
// up: from its first buffer to its end, in the shell's own clock; none while the log lacks either.
std::optional<double> layer_life_ms(const std::string& log, std::size_t upto) {
  static const std::regex layer(R"(^new id zwlr_layer_surface_v1@\d+, (wl_surface@\d+), .*$)");
  const auto events = halvoris::e2e::protocol_events(log);
  const auto before = halvoris::e2e::protocol_events(std::string_view(log).substr(0, upto));
  std::size_t made = 0, nth = 0;
  std::string surface;
  std::smatch m;
  for (const auto& e : before)
    if (e.request && e.name == "get_layer_surface" && std::regex_match(e.args, m, layer))
      surface = m[1].str(), nth = ++made;
  if (surface.empty()) return std::nullopt;
  std::optional<double> first;
  made = 0;
  for (const auto& e : events) {
    if (e.request && e.name == "get_layer_surface") ++made;
    if (made < nth || !e.request || e.object != surface) continue;
    if (!first && e.name == "attach" && e.args.starts_with("wl_buffer@")) first = e.ms;
    if (first && e.name == "destroy") {
      double ms = e.ms - *first;
      // The log's clock is microseconds in 32 bits: it comes round every 71.6 minutes.
      if (ms < 0) ms += 4294967.296;
      return ms;
    }
  }
  return std::nullopt;
}

// The uninstall notice on the on-screen display, chosen from an icon's edit menu: it goes once its two
// seconds are over. The only thing that happens meanwhile is a request, a second after the notice shows,
// that draws every surface again: the toolkit's idle-memory turn, two seconds after the last paint, then
// comes a second after the notice is due, so only the display's own deadline takes it away on time.
TEST_F(ResultsOnSway, TheOnScreenDisplayGoesAfterItsTwoSecondsWithoutAnotherTouch) {
  ShellSession s({.width = 720,
                  .height = 1440,
                  .input_devices = true,
                  .settings = halvoris::e2e::quartz_page_settings(),
                  .apps = halvoris::e2e::quartz_app()});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), 720, 1440);
  ASSERT_TRUE(pointer) << pointer.error();
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  Box icon;
  ASSERT_TRUE(halvoris::e2e::wait_screen(s, "wake-osd-home", [&](const bench::Png& p) {
    icon = halvoris::e2e::find_colour(p, halvoris::e2e::kQuartzColour);
    return icon.width() > 60;
  })) << s.shell().out();
  ASSERT_TRUE(halvoris::e2e::ask_to_uninstall(s, *pointer, icon, "wake-osd")) << s.shell().out();

  // The card: the surface-alt colour (#E9EDF2) at the foot of the screen.
  const bench::Rgba card{0xe9, 0xed, 0xf2, 0xff};
  auto shows_card = [&](const bench::Png& p) {
    return halvoris::e2e::find(
               p, [&](bench::Rgba q) { return bench::near(q, card, 2); }, 200, 1150, 520, 1439)
               .width() > 200;
  };
  ASSERT_TRUE(halvoris::e2e::wait_screen(s, "wake-osd-shown", shows_card)) << s.shell().out();
  const auto shown = Clock::now();
  const std::size_t shown_at = s.shell().err().size();
  std::this_thread::sleep_until(shown + 1s);
  ASSERT_TRUE(s.request(R"({"action":"show_homescreen"})"));
  EXPECT_TRUE(halvoris::e2e::wait_screen(
      s, "wake-osd-gone", [&](const bench::Png& p) { return !shows_card(p); }, 6s))
      << "the display still shows " << seconds_since(shown) << " s after it was seen\n"
      << s.shell().out();
  const auto life = layer_life_ms(s.shell().err(), shown_at);
  ASSERT_TRUE(life) << "the display's surface is not in the protocol log";
  EXPECT_GE(*life, 1900.0) << "the display went before its two seconds";
  EXPECT_LE(*life, 2000.0 + static_cast<double>(bench::stretched(kResultToPicture).count()))
      << "the display stayed " << *life << " ms";
  RecordProperty("display_life_ms", static_cast<int>(*life));
}

}  // namespace
