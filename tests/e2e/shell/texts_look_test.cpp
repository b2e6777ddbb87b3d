// Real content in every language: the look check again, with the names and commands of applications as
// Debian's desktop entries write them (a flatpak-style command among them), mpv playing a track with a
// long title through its MPRIS plugin, and the shell asked to report every text it draws past the box
// its layout gave it (ovk/text_overflow.hpp). Every overlay it can reach opens in turn: the launcher,
// a search, a search without a match, quick settings before and after the player, the calendar, the power
// menu, the launch splash, the edit menu and the app information of a home icon held through the bench's
// touch device; and on the test compositor, which lists real windows, the end-session dialog. Any report
// fails the test with its text, the language, the size and the canvas. One ctest test per size and
// language on the software canvas, and one per size through OpenGL ES (whose canvas measures ink of its
// own), so that `ctest -j4` spreads them; the screenshots stay under e2e-out/halvoris/texts-*.png for a
// person to look at.
//   ctest --test-dir build -R 'TextsOnSway' -j4 --output-on-failure
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "media_player.hpp"
#include "ovk/text_overflow.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "testcomp_session.hpp"
#include "touch_screen.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;

struct Size {
  int width, height;  // buffer pixels
  int scale;
  const char* name;
};
const Size kSizes[] = {{720, 1440, 1, "720x1440"},
                       {1080, 2340, 1, "1080x2340"},
                       {720, 1440, 2, "720x1440at2"},
                       {1920, 1080, 1, "1920x1080"}};
// One for each language the shell has texts in.
const char* const kLocales[] = {"de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "pt_PT", "pt_BR"};

struct TextsCase {
  Size size;
  const char* locale;
  Backend backend = Backend::Software;
};

// Every size in every language on the software canvas; each size once through OpenGL ES too, whose
// canvas measures the ink of its own texts, in a language of long words.
std::vector<TextsCase> all_cases() {
  std::vector<TextsCase> out;
  for (const Size& s : kSizes)
    for (const char* l : kLocales) out.push_back({s, l});
  const char* const gles_locales[] = {"de_DE", "fr_FR", "pt_BR", "es_ES"};
  for (std::size_t i = 0; i < std::size(kSizes); ++i) out.push_back({kSizes[i], gles_locales[i], Backend::Gles});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<TextsCase>& info) {
  const TextsCase& c = info.param;
  return std::string(c.size.name) + "_" + c.locale + (c.backend == Backend::Gles ? "_Gles" : "");
}

// Names and commands as Debian's desktop entries have them, field codes and all; the first ten get the
// colours a screenshot finds. The held icon, the eighth (cell 2 of the second row), is the flatpak one.
constexpr std::size_t kHeld = 7;
constexpr std::size_t kLaunched = 1;
std::vector<FixtureApp> real_apps() {
  const struct {
    const char* id;
    const char* name;
    const char* exec;
  } entries[] = {
      {"org.gnome.DiskUtility", "Disks", "gnome-disks"},
      {"libreoffice-impress", "LibreOffice Impress", "libreoffice --impress %U"},
      {"firefox-esr", "Firefox ESR", "/usr/lib/firefox-esr/firefox-esr %u"},
      {"org.gnome.SystemMonitor", "System Monitor", "gnome-system-monitor"},
      {"org.remmina.Remmina", "Remmina", "remmina-file-wrapper %U"},
      {"simple-scan", "Document Scanner", "simple-scan"},
      {"org.gnome.PowerStats", "Power Statistics", "gnome-power-statistics"},
      {"org.gimp.GIMP", "GNU Image Manipulation Program",
       "env FLATPAK_ID=org.gimp.GIMP /usr/bin/flatpak run --branch=stable --arch=x86_64 --command=gimp-2.10 "
       "--file-forwarding org.gimp.GIMP @@u %U @@"},
      {"vlc", "VLC media player", "/usr/bin/vlc --started-from-file %U"},
      {"org.gnome.seahorse.Application", "Passwords and Keys", "/usr/bin/seahorse"},
      {"display-im6.q16", "ImageMagick (color depth=q16)", "/usr/bin/display-im6.q16"},
      {"org.gnome.Evolution", "Evolution", "evolution %U"},
      {"thunderbird", "Thunderbird", "/usr/bin/thunderbird %u"},
      {"gnome-language-selector", "Language Support", "gnome-language-selector"},
      {"org.freedesktop.IBus.Setup", "IBus Preferences", "ibus-setup"},
      {"debian-xterm", "XTerm", "xterm"},
      {"im-config", "Input Method", "im-config"},
      {"org.kde.kdenlive", "Kdenlive", "kdenlive %F"},
  };
  std::vector<FixtureApp> apps;
  for (std::size_t i = 0; i < std::size(entries); ++i)
    apps.push_back({.id = entries[i].id,
                    .name = entries[i].name,
                    .exec = entries[i].exec,
                    .colour = i < std::size(kIconColours) ? kIconColours[i] : kIconGrey});
  return apps;
}

// The home pages of the phone and the desktop's items: the coloured ten in two rows of five. A launch
// splash stays up for three seconds.
std::string settings_for(const std::vector<FixtureApp>& apps) {
  std::string t = home_settings(apps, std::size(kIconColours));
  const std::string shell = "[shell]\ntheme = \"light\"\n";
  t.replace(0, shell.size(), shell + "splash_timeout_secs = 3\n");
  for (std::size_t i = 0; i < std::size(kIconColours); ++i)
    t += "\n[[desktop.items]]\ntype = \"app\"\napp_id = \"" + apps[i].id + ".desktop\"\ncell = [" +
         std::to_string(i % 5) + ", " + std::to_string(i / 5) + "]\n";
  return t;
}

const std::string kTitle = "Symphony No. 9 in D minor, Op. 125: IV. Presto – Allegro assai – Allegro molto";

// Up and settled: the screen stopped changing and differs from `before` by at least `share`.
std::function<bool(const bench::Png&)> shown_over(const bench::Png& before, double share) {
  auto settled = std::make_shared<Settled>();
  return [settled, &before, share](const bench::Png& p) { return (*settled)(p) && changed_share(p, before) > share; };
}

void expect_no_overflow(const std::string& log, const TextsCase& c, const std::string& where) {
  for (const std::string& report : text_overflows(log))
    ADD_FAILURE() << "in " << c.locale << " at " << c.size.name << " on " << name_of(c.backend) << " (" << where
                  << "): " << report;
}

// Held, the flatpak application's icon opens its edit menu above it; the menu's first entry, below its
// header (the application's icon at 27 s), opens the information card. The card's screenshot, once it
// shows the application's icon at 72 s in the middle of the screen.
std::optional<bench::Png> open_app_info(const ShellSession& s, bench::TouchScreen& touch, const bench::Png& home,
                                        const std::string& tag, int scale,
                                        std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
  const Box held = find_colour(home, kIconColours[kHeld]);
  if (!touch.hold((held.x0 + held.x1) / 2.0, (held.y0 + held.y1) / 2.0, 1200ms)) return std::nullopt;
  const auto purple = [](bench::Rgba q) { return bench::near(q, bench::rgba(kIconColours[kHeld]), 6); };
  Box header;
  const auto menu = wait_screen(s, tag + "-edit-menu", [&, settled = Settled()](const bench::Png& p) mutable {
    if (!settled(p)) return false;
    // Only the header's icon, small, above the home icon (which the card leaves beside or under it).
    header = find(p, purple, 0, 0, static_cast<int>(p.width) - 1, held.y0 - 1);
    return !header.empty() && header.width() < held.width();
  }, deadline);
  if (!menu || !touch.tap(header.x0 + 100.0 * scale, header.y1 + 44.0 * scale)) return std::nullopt;
  return wait_screen(s, tag + "-app-info", [&, settled = Settled()](const bench::Png& p) mutable {
    // The card's icon, centred below the home icon (which stays beneath the card).
    const Box icon = find(p, purple, 0, held.y1 + 1, static_cast<int>(p.width) - 1, static_cast<int>(p.height) - 1);
    return settled(p) && std::abs(icon.width() - 72 * scale) <= 4 && std::abs((icon.x0 + icon.x1) / 2.0 - p.width / 2.0) <= 4;
  }, deadline);
}

class TextsOnSway : public ::testing::TestWithParam<TextsCase> {};

TEST_P(TextsOnSway, EveryTextStaysInsideItsBox) {
  const TextsCase c = GetParam();
  const bool desktop = c.size.width > c.size.height;
  const std::string tag = "texts-" + case_name({c, 0});
  const auto apps = real_apps();
  bench::Env texts_env = {{"QUARN_MOBILE", desktop ? "0" : "1"},
                          {"LANG", std::string(c.locale) + ".UTF-8"},
                          {ovk::kTextOverflowVariable, "1"}};
  if (c.size.scale > 1) texts_env["WAYLAND_DEBUG"] = "client";  // to know when it draws at the output's scale
  const std::vector<std::string> other_languages = {"LC_ALL", "LC_MESSAGES"};
  // Mesa's rasteriser draws a whole screen many times slower than the software canvas.
  const std::chrono::milliseconds shown = 15s * patience(c.backend);
  {
    ShellSession s({.width = c.size.width,
                    .height = c.size.height,
                    .input_devices = true,
                    .settings = settings_for(apps),
                    .apps = apps,
                    .session_bus = true,
                    .sway_config = "output HEADLESS-1 scale " + std::to_string(c.size.scale) + "\n",
                    .backend = c.backend});
    s.start({.env = texts_env, .unset = other_languages});
    ASSERT_TRUE(s.wait_running(20s)) << s.log();
    if (c.backend == Backend::Gles) {
      ASSERT_TRUE(s.wait_log("[ovk] render backend: GLES")) << s.log();
    }
    ASSERT_TRUE(s.put_background_beneath_shell());
    // The first frame on a scaled output is drawn at scale 1; the screens after it are compared with
    // the home screen as drawn at the output's scale.
    if (c.size.scale > 1) {
      ASSERT_TRUE(s.wait_drawn_at_scale(c.size.scale, shown)) << "never drawn at the output's scale";
    }
    Settled home_settled;
    const auto home = wait_screen(s, tag + "-home", [&](const bench::Png& p) {
      return home_settled(p) && find_colour(p, kIconColours[kHeld]).width() >= 24;
    }, shown);
    ASSERT_TRUE(home) << s.log();
    const auto back_home = [&](const std::string& name) {
      ASSERT_TRUE(s.request(R"({"action":"show_homescreen"})")) << s.log();
      ASSERT_TRUE(wait_screen(s, tag + "-" + name + "-closed",
                              [&](const bench::Png& p) { return changed_share(p, *home) < 0.01; }, shown))
          << s.log();
    };

    struct Step {
      const char* name;
      std::string request;
    };
    const Step steps[] = {
        {"launcher", R"({"action":"toggle_launcher"})"},
        {"search", R"({"action":"launcher_search_open","query":"image"})"},
        {"no-match", R"({"action":"launcher_search_open","query":"Symphonie fantastique, rêverie et passions"})"},
        {"quick-settings", R"({"action":"open_quick_settings"})"},
        {"calendar", R"({"action":"toggle_calendar"})"},
        {"power-menu", R"({"action":"show_power_menu"})"},
    };
    std::optional<bench::Png> quick_settings;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      ASSERT_TRUE(s.request(step.request)) << s.log();
      const auto shot = wait_screen(s, tag + "-" + step.name, shown_over(*home, 0.004), shown);
      ASSERT_TRUE(shot) << s.log();
      if (std::string(step.name) == "quick-settings") quick_settings = shot;
      back_home(step.name);
    }

    // The player with its long title: quick settings again, once they show it.
    const std::string bus = s.env.at("DBUS_SESSION_BUS_ADDRESS");
    bench::write_tone(s.dir() / "tone.wav", kTitle, "Wiener Philharmoniker");
    bench::Process mpv = bench::start_media_player({s.dir() / "tone.wav"}, bus);
    const auto playing_by = bench::deadline_in(15s);
    while (bench::playerctl(bus, {"status"}) != "Playing" && std::chrono::steady_clock::now() < playing_by)
      std::this_thread::sleep_for(100ms);
    ASSERT_EQ(bench::playerctl(bus, {"status"}), "Playing") << mpv.err();
    ASSERT_TRUE(s.request(R"({"action":"open_quick_settings"})")) << s.log();
    // Only the card changes (its title, the art's place, play turned pause): a few samples of the screen.
    ASSERT_TRUE(wait_screen(s, tag + "-quick-settings-player", shown_over(*quick_settings, 0), shown)) << s.log();
    back_home("quick-settings-player");

    // A tap on a home icon: its launch splash, up for the splash time.
    auto touch = bench::TouchScreen::connect(s.sway().runtime_dir(), home->width, home->height);
    ASSERT_TRUE(touch) << touch.error();
    const Box launched = find_colour(*home, kIconColours[kLaunched]);
    ASSERT_TRUE(touch->tap((launched.x0 + launched.x1) / 2.0, (launched.y0 + launched.y1) / 2.0));
    // The icon pulses: the splash never settles.
    const auto splash =
        wait_screen(s, tag + "-splash", [&](const bench::Png& p) { return changed_share(p, *home) > 0.05; }, shown);
    ASSERT_TRUE(splash) << s.log();
    if (desktop) {
      // A card of 0.3 of the screen each way in its middle, the screen round it as it was (once a band
      // across the whole width).
      const auto at = [](const bench::Png& p, double fx, double fy) {
        return p.at(static_cast<std::uint32_t>(fx * p.width), static_cast<std::uint32_t>(fy * p.height));
      };
      for (const auto& [fx, fy] : {std::pair{0.2, 0.5}, {0.8, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {0.33, 0.4}, {0.67, 0.6}})
        EXPECT_TRUE(bench::near(at(*splash, fx, fy), at(*home, fx, fy), 3)) << "outside the card at " << fx << ", " << fy;
      EXPECT_FALSE(bench::near(at(*splash, 0.37, 0.5), at(*home, 0.37, 0.5), 3)) << "no card at its left edge";
      EXPECT_FALSE(bench::near(at(*splash, 0.63, 0.5), at(*home, 0.63, 0.5), 3)) << "no card at its right edge";
    }
    back_home("splash");

    const double sc = c.size.scale;
    const auto info = open_app_info(s, *touch, *home, tag, c.size.scale, shown);
    ASSERT_TRUE(info) << s.log();
    {
      // The card keeps at least 12 s from both screen edges (at scale 2 it once touched them).
      const Box icon = find_colour(*info, kIconColours[kHeld]);
      const auto y = static_cast<std::uint32_t>(icon.y1 + 4 * sc);
      const bench::Rgba white{255, 255, 255, 255};
      const auto margin = static_cast<std::uint32_t>(12 * sc - 4);
      EXPECT_FALSE(bench::near(info->at(margin, y), white, 1)) << "the card reaches into the left margin";
      EXPECT_FALSE(bench::near(info->at(info->width - 1 - margin, y), white, 1)) << "the card reaches into the right margin";
    }
    // A tap beside the card dismisses it.
    ASSERT_TRUE(touch->tap(home->width * 0.85, home->height * 0.5));
    ASSERT_TRUE(wait_screen(s, tag + "-app-info-closed", [&](const bench::Png& p) { return changed_share(p, *home) < 0.01; },
                            shown))
        << s.log();
    expect_no_overflow(s.log(), c, "on sway");
    EXPECT_TRUE(drawn_with(c.backend, s.log())) << s.log();
  }

  // The end-session dialog lists the open windows by their applications' names; the test compositor
  // has real windows, and outputs of scale 1 only.
  if (c.size.scale != 1) return;
  ShellOnTestComp t({.width = c.size.width,
                     .height = c.size.height,
                     .settings = settings_for(apps),
                     .apps = apps,
                     .env = texts_env,
                     .backend = c.backend});
  ASSERT_TRUE(t.start()) << t.log();
  for (const std::size_t i : {kHeld, kLaunched}) {
    ASSERT_TRUE(t.open_window({.app_id = apps[i].id, .colour = 0x808080}));
    ASSERT_TRUE(t.wait_log("app_id='" + apps[i].id + "'", 10s)) << t.log();
  }
  ASSERT_TRUE(t.press_log_out(tag + "-end-session-menu")) << t.log();
  ASSERT_TRUE(t.wait_snapshot("ovk-overlay", tag + "-end-session", [](const bench::Png& p) {
    return find_colour(p, kIconColours[kHeld]).width() >= 16 && find_colour(p, kIconColours[kLaunched]).width() >= 16;
  }, shown)) << t.log();
  expect_no_overflow(t.log(), c, "end-session dialog");
  EXPECT_TRUE(drawn_with(c.backend, t.log())) << t.log();
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, TextsOnSway, ::testing::ValuesIn(all_cases()), case_name);

// At scale 2 on a large panel the information card's close label keeps the room beside it that it has
// at scale 1, where the button's padding is one and a half times the label's font size: it once filled
// its button, the font having grown with the scale and the padding not.
TEST(AppInformationOnSway, TheCloseLabelKeepsItsPaddingAtScaleTwo) {
  const auto apps = real_apps();
  ShellSession s({.width = 1440,
                  .height = 2880,
                  .input_devices = true,
                  .settings = settings_for(apps),
                  .apps = apps,
                  .sway_config = "output HEADLESS-1 scale 2\n"});
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"LANG", "en_US.UTF-8"}}, .unset = {"LC_ALL", "LC_MESSAGES"}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  Settled settled;
  const auto home = wait_screen(s, "close-label-home", [&](const bench::Png& p) {
    return settled(p) && find_colour(p, kIconColours[kHeld]).width() >= 24;
  });
  ASSERT_TRUE(home) << s.log();
  auto touch = bench::TouchScreen::connect(s.sway().runtime_dir(), home->width, home->height);
  ASSERT_TRUE(touch) << touch.error();
  const auto info = open_app_info(s, *touch, *home, "close-label", 2);
  ASSERT_TRUE(info) << s.log();
  // The button is the accent pill in the card's lower half; its label the dark ink inside it.
  const int W = static_cast<int>(info->width), H = static_cast<int>(info->height);
  const Box button = find(*info, [](bench::Rgba q) { return bench::near(q, bench::Rgba{53, 154, 144, 255}, 8); }, 0,
                          H / 2, W - 1, H - 1);
  ASSERT_GT(button.width(), 40);
  // The text's near-black, not the darker accent of the pill's ring.
  const Box label = find(*info, [](bench::Rgba q) { return q.r < 70 && q.g < 70 && q.b < 80 && std::abs(q.g - q.r) < 25; }, button.x0 + 2,
                         button.y0 + 2, button.x1 - 2, button.y1 - 2);
  ASSERT_FALSE(label.empty()) << "no label in the button";
  const int side = std::min(label.x0 - button.x0, button.x1 - label.x1);
  EXPECT_GE(side * 2, label.height() * 3) << "the label is " << label.width() << " x " << label.height() << " in a button "
                                          << button.width() << " wide";
}

}  // namespace
