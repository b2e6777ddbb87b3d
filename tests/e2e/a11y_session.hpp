#pragma once
// A private accessibility bus for one test: its own session bus (dbus-daemon), on which the AT-SPI bus
// launcher and registry start when first asked, with settings kept in memory and sockets in a runtime
// directory of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "missing_dependency.hpp"
#include "process.hpp"

namespace e2e {

using namespace std::chrono_literals;

inline constexpr const char* kPython = "/usr/bin/python3";

class A11ySession {
 public:
  // Skips the test when a tool is missing (fails it where every dependency is required); fails it when
  // the bus does not start.
  void start(const std::string& name) {
    for (const char* p :
         {"/usr/bin/dbus-daemon", "/usr/bin/dbus-send", "/usr/libexec/at-spi-bus-launcher", kPython}) {
      if (::access(p, X_OK) != 0) OVK_MISSING_DEPENDENCY() << p << " missing";
    }
    bench::become_subreaper();
    runtime_ = bench::make_temp_dir(name);
    env_ = {{"GSETTINGS_BACKEND", "memory"}, {"XDG_RUNTIME_DIR", runtime_}};
    daemon_ = bench::Process::start(
        {.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, .env = env_});
    ASSERT_TRUE(daemon_.wait_out("\n", 5s)) << daemon_.err();
    std::string address = daemon_.out();
    address.resize(address.find('\n'));
    env_["DBUS_SESSION_BUS_ADDRESS"] = address;
  }
  // The launcher, found by its bus name, takes its own bus and the registry with it.
  void stop() {
    if (daemon_.pid() <= 0) return;
    const auto who = send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"});
    if (auto at = who.out.find("uint32 "); at != std::string::npos)
      ::kill(std::stoi(who.out.substr(at + 7)), SIGTERM);
    daemon_.stop();
  }
  bench::RunResult send(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/dbus-send", "--session", "--print-reply"});
    return bench::run({.argv = args, .env = env_}, 10s);
  }
  // Turns assistive technology on or off, as a screen reader's settings would.
  bench::RunResult set_enabled(bool on) {
    return send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", "string:IsEnabled",
                 std::string("variant:boolean:") + (on ? "true" : "false")});
  }
  // What a client or the program needs to find this bus.
  [[nodiscard]] const bench::Env& env() const { return env_; }
  [[nodiscard]] const std::string& address() const { return env_.at("DBUS_SESSION_BUS_ADDRESS"); }

 private:
  std::string runtime_;
  bench::Env env_;
  bench::Process daemon_;
};

}  // namespace e2e
