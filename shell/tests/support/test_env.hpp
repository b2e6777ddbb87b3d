#pragma once
// A made-up environment and a scratch directory for tests that touch the settings or locale files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "config/xdg.hpp"
#include "i18n.hpp"
#include "i18n/locale.hpp"
#include "scratch_dir.hpp"

namespace halvoris::testing {

struct FakeEnv {
  FakeEnv(std::map<std::string, std::string> v = {}, std::optional<std::string> home = std::nullopt)
      : vars(std::move(v)), passwd_home(std::move(home)) {}

  std::map<std::string, std::string> vars;
  std::optional<std::string> passwd_home;
  std::filesystem::path root = "/nonexistent-root";

  [[nodiscard]] config::xdg::Environment env() const {
    return config::xdg::Environment{
        [vars = vars](std::string_view name) -> std::optional<std::string> {
          auto it = vars.find(std::string(name));
          if (it == vars.end()) return std::nullopt;
          return it->second;
        },
        [home = passwd_home] { return home; },
        root,
    };
  }
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir : public ovk::testing::ScratchDir {
 public:
  ScratchDir() : ovk::testing::ScratchDir("halvoris-test") {}
};

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The interface language chosen as start-up chooses it, from LANG alone; English again afterwards, since
// the choice is the process's.
struct LocaleFrom {
  explicit LocaleFrom(std::string lang) {
    FakeEnv env({{"LANG", std::move(lang)}});
    i18n::locale::select_ui_locale(env.env());
  }
  LocaleFrom(const LocaleFrom&) = delete;
  LocaleFrom& operator=(const LocaleFrom&) = delete;
  ~LocaleFrom() { i18n::set_current_locale("en"); }
};

}  // namespace halvoris::testing
