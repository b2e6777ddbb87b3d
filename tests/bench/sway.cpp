/*
 * Launches a headless sway under an unprivileged account and drives it through external commands,
 * runuser, grim and swaymsg, rather than through the Wayland or IPC protocol. start() prepares the
 * account, a private runtime directory and a configuration, then polls that directory until both
 * sockets exist and a swaymsg query succeeds. The display name found on the way feeds
 * client_env(), which the captures and swaymsg() then use. The screenshot calls are layered:
 * settled supplies a predicate to until, which repeats the plain capture.
 */
#include "sway.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "sanitizer.hpp"

namespace bench {
namespace {

// The second lookup, not the exit status of useradd, decides the outcome: null means the account
// still does not exist, and start() throws on it.
passwd* bench_user() {
  passwd* pw = getpwnam(kBenchUser);
  if (pw) return pw;
  run({.argv = {"useradd", "-m", "-s", "/bin/sh", kBenchUser}});
  return getpwnam(kBenchUser);
}

// Returns the bare file name, not a path, or an empty string when the directory cannot be opened
// or nothing matches. Lock files are skipped because "wayland-1.lock" lies beside "wayland-1" and
// shares its prefix.
std::string find_socket(const std::string& dir, const std::string& prefix) {
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind(prefix, 0) == 0 && n.find(".lock") == std::string::npos) found = n;
  }
  closedir(d);
  return found;
}

}  // namespace

Sway Sway::start(Options o) {
  passwd* pw = bench_user();
  if (!pw) throw std::runtime_error("cannot create the bench user");
  Sway s;
  s.runtime_dir_ = make_temp_dir("ovk-sway");
  s.owned_runtime_dir_ = OwnedPath(s.runtime_dir_);
  // sway creates its sockets here after the switch of user, so the directory must belong to that
  // user before the process starts.
  chown(s.runtime_dir_.c_str(), pw->pw_uid, pw->pw_gid);
  chmod(s.runtime_dir_.c_str(), 0700);
  const std::string config = s.runtime_dir_ + ".config";
  s.owned_config_ = OwnedPath(config);
  {
    // The inner scope closes the stream, so the text is on disk before sway reads it. With the
    // default options the first line is "output HEADLESS-1 resolution 1080x2340".
    std::ofstream f(config);
    f << "output HEADLESS-1 resolution " << o.width << "x" << o.height << "\n";
    f << "default_border none\n" << o.extra_config << "\n";
  }
  chmod(config.c_str(), 0644);
  std::vector<std::string> argv{"runuser",
                                "-u",
                                kBenchUser,
                                "--",
                                "env",
                                "XDG_RUNTIME_DIR=" + s.runtime_dir_,
                                "WLR_BACKENDS=headless",
                                "WLR_LIBINPUT_NO_DEVICES=1",
                                "WLR_RENDERER=pixman",
                                "WLR_HEADLESS_OUTPUTS=" + std::to_string(o.outputs)};
  // env takes assignments only ahead of the command name, so this must come before "sway" is
  // appended. Set there, the library is loaded into sway and not into runuser or env.
  if (!o.preload.empty()) argv.push_back("LD_PRELOAD=" + o.preload);
  argv.insert(argv.end(), {"sway", "-c", config});
  s.owned_log_dir_ = OwnedPath(make_temp_dir("ovk-sway-log"));
  s.proc_ = Process::start({.argv = argv, .clean_env = true, .log_dir = s.owned_log_dir_.path()});
  auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end) {
    s.display_ = find_socket(s.runtime_dir_, "wayland-");
    // Clients need the Wayland socket and swaymsg needs the IPC one, so a single socket is not
    // enough to go on.
    if (!s.display_.empty() && !find_socket(s.runtime_dir_, "sway-ipc.").empty()) {
      // The output is configured right after the sockets appear; give the first swaymsg a moment.
      for (int i = 0; i < 50; ++i) {
        if (s.swaymsg({"-t", "get_outputs"}).status == 0) return s;
        std::this_thread::sleep_for(100ms);
      }
    }
    if (s.proc_.wait(0ms)) break;
    std::this_thread::sleep_for(50ms);
  }
  throw std::runtime_error("sway did not start: " + s.log());
}

Env Sway::client_env() const {
  return {{"XDG_RUNTIME_DIR", runtime_dir_}, {"WAYLAND_DISPLAY", display_}};
}

bool Sway::screenshot(const std::string& path, const std::string& output) const {
  Env env = client_env();
  std::vector<std::string> argv{"grim"};
  if (!output.empty()) argv.insert(argv.end(), {"-o", output});
  argv.push_back(path);
  return run({.argv = argv, .env = env}).status == 0;
}

std::optional<Png> Sway::screenshot_until(const std::string& path,
                                          const std::function<bool(const Png&)>& ready,
                                          std::chrono::milliseconds timeout) const {
  const auto until = deadline_in(timeout);
  std::optional<Png> last;
  while (true) {
    if (screenshot(path)) {
      if (auto png = read_png(path)) last = std::move(png);
    }
    // The time is checked after a capture, so even a zero timeout makes one attempt. On timeout
    // the image returned may not satisfy `ready`; the caller has to check it.
    if ((last && ready(*last)) || std::chrono::steady_clock::now() >= until) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<Png> Sway::screenshot_settled(const std::string& path, std::chrono::milliseconds timeout) const {
  std::optional<Png> previous;
  return screenshot_until(
      path,
      [&](const Png& png) {
        // `previous` lives outside the lambda and carries over between calls; on the first it is
        // empty, so one capture can't settle. Width and height are compared too, since 2x8 and 4x4
        // images hold equally many bytes.
        const bool same = previous && previous->width == png.width && previous->height == png.height &&
                          previous->rgba == png.rgba;
        previous = png;
        // An output in one colour everywhere is the compositor's empty background: nothing shown yet.
        bool drawn = false;
        // Compares each byte with the same channel of the first pixel: byte 6 against byte 2, for
        // instance. Starting at 4 skips the first pixel itself.
        for (std::size_t i = 4; i < png.rgba.size() && !drawn; ++i) drawn = png.rgba[i] != png.rgba[i % 4];
        return same && drawn;
      },
      timeout);
}

RunResult Sway::swaymsg(const std::vector<std::string>& args) const {
  // The socket is named explicitly because client_env() carries no SWAYSOCK.
  std::vector<std::string> argv{"swaymsg", "-s", runtime_dir_ + "/" + find_socket(runtime_dir_, "sway-ipc.")};
  argv.insert(argv.end(), args.begin(), args.end());
  return run({.argv = argv, .env = client_env()});
}

}  // namespace bench
