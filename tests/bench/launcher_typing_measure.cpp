// Measures typing into the launcher of the real shell on headless sway: the time from each key press that
// reaches the shell to the shell's next commit of the launcher's surface, from the shell's own protocol
// log (WAYLAND_DEBUG), with generated applications and two full home pages behind the launcher. It
// prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-typing-measure [--apps N] [--rounds N] [--gles] [WxH]
//
// Defaults: 300 applications, 3 rounds of typing "calendar" and erasing it again, 720x1440, the software
// canvas. Run it as root (the bench's sway runs as its own user), on a quiet machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "measure_args.hpp"
#include "protocol_log.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;

struct Settings {
  std::size_t apps = 300;
  int rounds = 3;
  bool gles = false;
  int width = 720;
  int height = 1440;
};

bool parse(int argc, char** argv, Settings& s) {
  const bench::Option options[] = {
      {"--gles", &s.gles},
      {"--apps", bench::Count{1, [&](long n) { s.apps = static_cast<std::size_t>(n); }}},
      {"--rounds", bench::Count{1, [&](long n) { s.rounds = static_cast<int>(n); }}},
  };
  std::vector<bench::ScreenSize> sizes;
  if (!bench::parse_args(argc, argv, options, &sizes)) return false;
  if (!sizes.empty()) {
    s.width = sizes.back().width;
    s.height = sizes.back().height;
  }
  return true;
}

using Event = halvoris::e2e::ProtocolEvent;
using halvoris::e2e::protocol_events;

// A key press on the keyboard: its state argument, the last one, is 1 (a release is 0).
bool is_press(const Event& e) {
  return !e.request && e.name == "key" && e.object.rfind("wl_keyboard@", 0) == 0 && e.args.ends_with(", 1");
}

void cursor(const ShellSession& session, std::vector<std::string> args) {
  args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
  (void)session.sway().swaymsg(args);
}

bool wtype(const ShellSession& session, std::vector<std::string> args) {
  args.insert(args.begin(), "wtype");
  const auto r = bench::run({.argv = args, .env = session.sway().client_env(), .unset = {"WAYLAND_SOCKET"}});
  return r.status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--apps N] [--rounds N] [--gles] [WxH]\n", argv[0]);
    return 2;
  }
  bench::become_subreaper();
  ShellSession session({.width = settings.width,
                        .height = settings.height,
                        .input_devices = true,
                        .settings = halvoris::e2e::full_home_pages(2),
                        .apps = halvoris::e2e::generated_apps(settings.apps)});
  ShellSession::Launch launch;
  launch.env["WAYLAND_DEBUG"] = "client";
  if (settings.gles) {
    launch.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    launch.unset.push_back("OVK_FORCE_SOFTWARE");
  }
  session.start(launch);
  if (!session.wait_running(20s) || !session.request(R"({"action":"toggle_launcher"})")) {
    std::fprintf(stderr, "the shell did not start:\n%s\n", session.log().c_str());
    return 1;
  }
  // The launcher settles; then a press on its search row gives the field the keys.
  std::this_thread::sleep_for(2s);
  cursor(session, {"set", std::to_string(settings.width / 2), "72"});
  cursor(session, {"press", "button1"});
  cursor(session, {"release", "button1"});
  std::this_thread::sleep_for(500ms);
  // A first round warms what the first keystrokes load (icons of the results, glyphs).
  const std::string word = "calendar";
  auto type_round = [&] {
    bool ok = wtype(session, {"-d", "150", word});
    for (std::size_t i = 0; ok && i < word.size(); ++i) ok = wtype(session, {"-k", "BackSpace"});
    std::this_thread::sleep_for(300ms);
    return ok;
  };
  if (!type_round()) {
    std::fprintf(stderr, "wtype failed\n");
    return 1;
  }
  const std::size_t warm = session.shell().err().size();
  for (int r = 0; r < settings.rounds; ++r)
    if (!type_round()) {
      std::fprintf(stderr, "wtype failed\n");
      return 1;
    }
  std::this_thread::sleep_for(500ms);
  const std::string log = session.shell().err();
  const auto before = protocol_events(log.substr(0, warm));
  const auto events = protocol_events(log.substr(warm));

  // The launcher's surface is the one the keyboard entered last.
  std::string focus;
  static const std::regex surface_arg(R"((wl_surface@\d+))");
  for (const Event& e : before) {
    std::smatch m;
    if (!e.request && e.name == "enter" && e.object.rfind("wl_keyboard@", 0) == 0 &&
        std::regex_search(e.args, m, surface_arg))
      focus = m[1].str();
  }
  std::vector<double> to_launcher, to_any;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& k = events[i];
    if (!is_press(k)) continue;
    std::optional<double> any, launcher;
    for (std::size_t j = i + 1; j < events.size(); ++j) {
      const Event& e = events[j];
      if (is_press(e)) break;  // the next key came first: no frame for this one
      if (!e.request || e.name != "commit") continue;
      if (!any) any = e.ms - k.ms;
      if (e.object == focus) {
        launcher = e.ms - k.ms;
        break;
      }
    }
    if (any) to_any.push_back(*any);
    if (launcher) to_launcher.push_back(*launcher);
  }
  session.terminate();
  std::printf("%dx%d, %zu apps, %s: key press -> next commit of the launcher: median %.2f ms over %zu keys\n",
              settings.width, settings.height, settings.apps, settings.gles ? "GLES" : "software",
              bench::median(to_launcher), to_launcher.size());
  std::printf("%dx%d, %zu apps, %s: key press -> first commit of any surface: median %.2f ms over %zu keys\n",
              settings.width, settings.height, settings.apps, settings.gles ? "GLES" : "software", bench::median(to_any),
              to_any.size());
  return to_launcher.empty() ? 1 : 0;
}
