#pragma once
// Platform tools for the system tests: the recording fake linked under each tool's name into a bin
// directory of a scratch dir, and a Platform whose PATH is that directory alone. The fake's own helpers
// (cat, sleep) come from the child's PATH, which also ends in the system's directories.
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform.hpp"
#include "splash/spawn.hpp"
#include "support/test_env.hpp"

namespace halvoris::testing {

inline const std::filesystem::path kFakeTool =
    std::filesystem::path(HALVORIS_TEST_FIXTURES) / ".." / ".." / ".." / "tests" / "fakes" / "fake-tool";

class FakeTools {
 public:
  explicit FakeTools(std::initializer_list<std::string> names = {}) {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(tools());
    for (const auto& n : names) add(n);
  }

  void add(const std::string& name) { std::filesystem::create_symlink(std::filesystem::absolute(kFakeTool), bin() / name); }
  // tools/<name>.<what>: "out", "rc", "sleep", "err".
  void set(const std::string& name, const std::string& what, const std::string& text) {
    write_file(tools() / (name + "." + what), text);
  }

  struct Reply {
    std::string out;
    int rc = 0;
    int sleep_seconds = 0;
  };
  // A tool that records its call like the fake and answers by its first argument; other first
  // arguments print nothing and exit 0.
  void answer(const std::string& name, const std::map<std::string, Reply>& by_first_arg) {
    std::string s = "#!/bin/sh\nline=" + name +
                    "\nfor a in \"$@\"; do line=$(printf '%s\\t%s' \"$line\" \"$a\"); done\n"
                    "printf '%s\\n' \"$line\" >>\"$FAKE_TOOL_LOG\"\ncase \"$1\" in\n";
    for (const auto& [arg, r] : by_first_arg) {
      std::string file = (tools() / (name + "." + arg + ".out")).string();
      write_file(file, r.out);
      s += "'" + arg + "')";
      if (r.sleep_seconds) s += " sleep " + std::to_string(r.sleep_seconds) + ";";
      s += " cat '" + file + "'; exit " + std::to_string(r.rc) + ";;\n";
    }
    s += "esac\nexit 0\n";
    auto path = bin() / name;
    std::filesystem::remove(path);
    write_file(path, s);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
  }

  [[nodiscard]] std::filesystem::path bin() const { return dir_.path() / "bin"; }
  [[nodiscard]] std::filesystem::path tools() const { return dir_.path() / "tools"; }
  [[nodiscard]] std::filesystem::path log() const { return dir_.path() / "calls.log"; }
  [[nodiscard]] std::filesystem::path root() const { return dir_.path() / "root"; }

  // Each recorded call: the tool's name, then its arguments.
  [[nodiscard]] std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    std::string text = read_file(log());
    std::size_t pos = 0;
    while (pos < text.size()) {
      auto nl = text.find('\n', pos);
      std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      if (line.starts_with("  ")) continue;
      std::vector<std::string> argv(1);
      for (char c : line) {
        if (c == '\t')
          argv.emplace_back();
        else
          argv.back() += c;
      }
      out.push_back(std::move(argv));
    }
    return out;
  }

  // Waits (at most `limit`) until at least `n` calls are recorded.
  bool wait_for_calls(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (calls().size() < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  [[nodiscard]] platform::Platform platform(std::map<std::string, std::string> vars = {}) const {
    FakeEnv fake(std::move(vars));
    fake.vars["PATH"] = bin().string();
    fake.root = root();
    platform::Platform p;
    p.env = fake.env();
    std::string lookup = bin().string();
    std::vector<std::pair<std::string, std::optional<std::string>>> child_env = {
        {"FAKE_TOOL_LOG", log().string()},
        {"FAKE_TOOL_DIR", tools().string()},
        {"PATH", bin().string() + ":/usr/bin:/bin"},
    };
    auto with_env = [child_env](process::Command c) {
      c.env.insert(c.env.end(), child_env.begin(), child_env.end());
      return c;
    };
    p.now = [] { return platform::Clock::now(); };
    p.local_time = [] { return platform::LocalTime{}; };
    p.spawn = [=](const process::Command& c) { return splash::spawn_detached(with_env(c), lookup); };
    p.run = [=](const process::Command& c, std::chrono::milliseconds d) { return process::run(with_env(c), d, lookup); };
    p.find_on_path = [=](std::string_view prog) { return process::find_on_path(prog, lookup); };
    return p;
  }

 private:
  ScratchDir dir_;
};

}  // namespace halvoris::testing
