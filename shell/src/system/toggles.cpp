/*
 * Turns a quick-toggle request into a command line, or a sysfs write for the flashlight, and
 * reports whether it worked and which state the tile should show. A request passes through a queue
 * to one background thread, which calls run_toggle; that picks the action and hands its command
 * either to run_command, which only starts it, or to run_checked, which waits and judges its exit.
 * The boolean from there becomes a ToggleOutcome that the thread passes to the caller's callback.
 * Failures are logged where they are detected and travel up as values, so a failed toggle does not
 * stop the thread from serving the next request.
 */
#include "system/toggles.hpp"

#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "fsutil.hpp"
#include "system/logging.hpp"
#include "system/network.hpp"

namespace halvoris::system::toggles {
namespace {

const std::string kLog = "halvoris::system::toggles";
const std::string kFlashlight = "/sys/class/leds/white:flash/brightness";

process::Command cmd(std::string program, std::vector<std::string> args) {
  return process::Command{std::move(program), std::move(args), {}};
}

// Builds a Properties.Set call whose three arguments are interface, property and value. `dest`
// serves as both bus name and interface name, so this fits only services where the two are equal.
// The variant must already carry its type for dbus-send, as in "variant:boolean:true".
process::Command dbus_set(const std::string& dest, const std::string& path, const std::string& prop,
                          const std::string& variant) {
  return cmd("dbus-send", {"--session", "--type=method_call", "--dest=" + dest, path,
                           "org.freedesktop.DBus.Properties.Set", "string:" + dest, "string:" + prop, variant});
}

process::Command gsettings_set(const std::string& schema, const std::string& key, const std::string& value) {
  return cmd("gsettings", {"set", schema, key, value});
}

// Takes the old state to be the opposite of the request: a failed switch to on gives {false,
// false}, a failed switch to off gives {false, true}.
ToggleOutcome outcome(bool ok, bool on) { return ToggleOutcome{ok, ok ? on : !on}; }

// Nullopt means the listing failed, while an empty vector means it worked and found nothing; vpn()
// depends on the difference, since having nothing to disconnect is a success.
std::optional<std::vector<network::Connection>> list_connections(const platform::Platform& platform,
                                                                 bool active_only,
                                                                 std::chrono::milliseconds deadline) {
  auto r = platform.run(network::list_connections_command(active_only), deadline);
  if (!r) {
    logger(kLog)->error("Failed to list connections: {}", r.error().message);
    return std::nullopt;
  }
  if (!r->success()) {
    logger(kLog)->error("Failed to list connections: {}",
                        r->timed_out ? "no answer in time" : "nmcli exited with an error");
    return std::nullopt;
  }
  return network::parse_connections(r->out);
}

ToggleOutcome vpn(const platform::Platform& platform, bool on, std::chrono::milliseconds deadline) {
  // Switching on needs the inactive connections too, so everything is listed; switching off asks
  // for active ones only.
  auto list = list_connections(platform, !on, deadline);
  if (!list) return outcome(false, on);
  if (on) {
    // Only the first VPN in the list is brought up, and its result is final: a failure does not
    // move on to the next one.
    for (const auto& c : *list) {
      if (!network::is_vpn(c)) continue;
      return outcome(run_checked(platform, cmd("nmcli", {"connection", "up", "uuid", c.uuid}), "connect VPN",
                                 Check::ExitZero, deadline),
                     on);
    }
    logger(kLog)->warn("No VPN connection to connect");
    return outcome(false, on);
  }
  // Stays true when no VPN is active, so switching off what is already off succeeds.
  bool ok = true;
  for (const auto& c : *list) {
    if (!network::is_vpn(c)) continue;
    // `&=` does not short-circuit, so after one failure the remaining VPNs are still disconnected;
    // a single failure makes the whole outcome fail. Each command gets its own deadline, so three
    // active VPNs can take up to four deadlines with the listing, 60 s at the default.
    ok &= run_checked(platform, cmd("nmcli", {"connection", "down", "uuid", c.uuid}), "disconnect VPN",
                      Check::ExitZero, deadline);
  }
  return outcome(ok, on);
}

}  // namespace

std::expected<void, int> system_random(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    ssize_t n = ::getrandom(out.data(), out.size(), GRND_NONBLOCK);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // getrandom may deliver fewer bytes than asked for; the loop goes on with the unfilled rest
    // until nothing is left. An empty span succeeds without a call.
    out = out.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<std::string, std::string> generate_hotspot_password(const RandomSource& random) {
  constexpr unsigned kSize = kPasswordAlphabet.size();
  constexpr unsigned kLimit = 256 / kSize * kSize;  // bytes from here on would favour the first letters
  std::string pw;
  // Twice the password's length, so one fill is normally enough even after some bytes are
  // rejected.
  std::array<std::uint8_t, 32> buf{};
  // Each try keeps about 98 % of its bytes; a source that never gives a usable byte is given up on.
  for (int tries = 0; pw.size() < kHotspotPasswordLength && tries < 64; ++tries) {
    if (auto r = random(buf); !r) return std::unexpected(process::os_error(r.error()));
    for (auto b : buf) {
      // 256 is 7 * 36 + 4, so the limit is 252. Byte 251 still maps to index 35, the last
      // character, whereas 252 to 255 would give "a" to "d" an eighth chance against seven for the
      // others.
      if (b >= kLimit) continue;
      pw += kPasswordAlphabet[b % kSize];
      if (pw.size() == kHotspotPasswordLength) break;
    }
  }
  if (pw.size() < kHotspotPasswordLength) return std::unexpected(std::string("the random source gave no usable bytes"));
  return pw;
}

// True says only that the process was started; how it ends later is not seen here.
bool run_command(const platform::Platform& platform, const process::Command& command, std::string_view what) {
  auto r = platform.spawn(command);
  if (!r) {
    logger(kLog)->error("Failed to {}: {}", what, r.error().message);
    return false;
  }
  return true;
}

bool run_checked(const platform::Platform& platform, const process::Command& command, std::string_view what,
                 Check check, std::chrono::milliseconds deadline) {
  if (check == Check::Started) return run_command(platform, command, what);
  auto r = platform.run(command, deadline);
  if (!r) {
    logger(kLog)->error("Failed to {}: {}", what, r.error().message);
    return false;
  }
  // Timeout and death by signal are settled before the status is looked at, so they fail under
  // every waiting check, AnyExit included.
  if (r->timed_out) {
    logger(kLog)->error("Failed to {}: {} gave no answer within {} ms", what, command.program, deadline.count());
    return false;
  }
  if (!r->exit_code) {
    logger(kLog)->error("Failed to {}: {} was killed by a signal", what, command.program);
    return false;
  }
  int code = *r->exit_code;
  // With status 1, ZeroOrOne and AnyExit pass and ExitZero fails; with status 2, only AnyExit
  // passes.
  bool ok = check == Check::AnyExit || code == 0 || (check == Check::ZeroOrOne && code == 1);
  if (!ok) logger(kLog)->error("Failed to {}: {} exited with status {}", what, command.program, code);
  return ok;
}

process::Command color_scheme_command(bool dark) {
  return gsettings_set("org.gnome.desktop.interface", "color-scheme", dark ? "prefer-dark" : "prefer-light");
}

ToggleOutcome run_toggle(const platform::Platform& platform, QuickToggle kind, bool on,
                         const ToggleOptions& options) {
  const auto d = options.deadline;
  // Spelled the way both gsettings and dbus-send expect a boolean.
  const std::string flag = on ? "true" : "false";
  switch (kind) {
    case QuickToggle::Flashlight: {
      if (auto written = fsutil::write_file(platform.system_path(kFlashlight), on ? "1" : "0"); !written) {
        logger(kLog)->error("Failed to set flashlight: {}", fsutil::to_string(written.error()));
        return outcome(false, on);
      }
      return outcome(true, on);
    }
    case QuickToggle::NightLight:
      // The command line ends in "&", so sh returns while wlsunset keeps running; there is no exit
      // status of wlsunset to wait for. The pkill in front ends an earlier instance, and the ";"
      // after it lets the start go ahead when there was none.
      if (on)
        return outcome(run_command(platform, cmd("sh", {"-c", "pkill wlsunset; wlsunset -t 3500 -T 6500 &"}),
                                   "start wlsunset"),
                       on);
      return outcome(run_checked(platform, cmd("pkill", {"wlsunset"}), "stop wlsunset", Check::ZeroOrOne, d), on);
    case QuickToggle::DoNotDisturb:
      return outcome(run_checked(platform,
                                 dbus_set("org.sigxcpu.Feedback", "/org/sigxcpu/Feedback", "Profile",
                                          std::string("variant:string:") + (on ? "silent" : "full")),
                                 "set DND profile", Check::ExitZero, d),
                     on);
    case QuickToggle::DarkMode:
      // The shell applies the mode itself whatever the desktop setting does, so the tile follows the
      // request; only `ok` tells that the desktop did not take the colour scheme.
      return ToggleOutcome{run_checked(platform, color_scheme_command(on), "set dark mode", Check::ExitZero, d), on};
    case QuickToggle::Location:
      return outcome(run_checked(platform, gsettings_set("org.gnome.system.location", "enabled", flag),
                                 "set location", Check::ExitZero, d),
                     on);
    case QuickToggle::Hotspot: {
      // The ";" runs the delete even if the connection was not up, and sh exits with the status of
      // the delete alone. That status is nonzero when no such connection exists, which is no
      // failure for a request to switch off.
      if (!on)
        return outcome(run_checked(platform,
                                   cmd("sh", {"-c",
                                              "nmcli connection down Hotspot 2>/dev/null; "
                                              "nmcli connection delete Hotspot 2>/dev/null"}),
                                   "stop hotspot", Check::AnyExit, d),
                       on);
      // Drawn anew for each start, and before nmcli runs, so without random bytes no hotspot is
      // started. Its 16 characters lie within the 8 to 63 that a WPA passphrase may have.
      auto pw = generate_hotspot_password(options.random);
      if (!pw) {
        logger(kLog)->error("Failed to read random bytes for hotspot password: {}", pw.error());
        return outcome(false, on);
      }
      return outcome(run_checked(platform,
                                 cmd("nmcli", {"device", "wifi", "hotspot", "ifname", "wlan0", "ssid",
                                               "Halvoris-Hotspot", "password", *pw}),
                                 "start hotspot", Check::ExitZero, d),
                     on);
    }
    case QuickToggle::Vpn:
      return vpn(platform, on, d);
    case QuickToggle::MobileData:
      // nmcli looks the connection up by the name "gsm", so a profile of that name has to exist.
      return outcome(run_checked(platform, cmd("nmcli", {"connection", on ? "up" : "down", "gsm"}),
                                 on ? "enable mobile data" : "disable mobile data", Check::ExitZero, d),
                     on);
    case QuickToggle::Caffeine:
      // The --who text doubles as the mark by which switching off finds the process: pkill -f
      // matches whole command lines. Change the text in both places or the inhibitor can no longer
      // be stopped.
      if (on)
        return outcome(run_command(platform,
                                   cmd("sh", {"-c",
                                              "systemd-inhibit --what=idle --who=halvoris-caffeine "
                                              "--why='Caffeine mode' sleep infinity &"}),
                                   "enable caffeine mode"),
                       on);
      return outcome(
          run_checked(platform, cmd("pkill", {"-f", "halvoris-caffeine"}), "disable caffeine mode", Check::ZeroOrOne, d),
          on);
    case QuickToggle::RotationLock: {
      // Two routes to the same setting; either one taking effect locks the rotation.
      bool bus = run_checked(platform,
                             dbus_set("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "RotationLock",
                                      "variant:boolean:" + flag),
                             "set rotation lock via D-Bus", Check::ExitZero, d);
      // Kept in its own variable so that it runs even when the D-Bus call succeeded; written
      // directly into the `||` it would be skipped.
      bool settings = run_checked(platform,
                                  gsettings_set("org.gnome.settings-daemon.peripherals.touchscreen",
                                                "orientation-lock", flag),
                                  "set rotation lock via gsettings", Check::ExitZero, d);
      return outcome(bus || settings, on);
    }
    case QuickToggle::AirplaneMode:
      logger(kLog)->info("AirplaneMode toggled (no-op): {}", flag);
      return outcome(true, on);
  }
  // Reached only by a value outside the cases above, as each of them returns.
  return outcome(false, on);
}

ToggleWorker::ToggleWorker(platform::Platform platform, Done done, ToggleOptions options)
    : platform_(std::move(platform)), done_(std::move(done)), options_(std::move(options)) {}

// The lock covers both the start and the send, so two simultaneous first requests cannot start two
// threads.
bool ToggleWorker::request(QuickToggle kind, bool on) {
  std::lock_guard lock(mutex_);
  if (!sender_) {
    auto [tx, rx] = channel::make<Request>();
    try {
      // The thread gets copies of the platform, callback and options and uses no member of the
      // ToggleWorker, because it is detached and may still be busy when that object is gone.
      // Whatever `done` refers to must therefore outlive the last running action.
      std::thread t([platform = platform_, done = done_, options = options_, rx = std::move(rx)]() mutable {
        pthread_setname_np(pthread_self(), "toggles");
        // Takes requests in order without dropping any, unlike LazyWorker, which skips to the
        // newest value; on followed by off runs both actions. The loop ends once the sender is
        // gone and recv() gives nothing.
        while (auto r = rx.recv()) {
          auto result = run_toggle(platform, r->kind, r->on, options);
          if (done) done(r->kind, result);
        }
      });
      t.detach();
    } catch (const std::system_error& e) {
      logger(kLog)->error("Failed to start the toggle worker: {}", process::os_error(e.code().value()));
      return false;
    }
    // Stored only after the thread has started. Had it been set earlier, a failed start would
    // leave a sender with no receiver, and later requests would not try to start the thread again.
    sender_ = std::move(tx);
  }
  return sender_->send(Request{kind, on});
}

}  // namespace halvoris::system::toggles
