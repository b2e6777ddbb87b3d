#include "startup.hpp"

#include <cstring>

namespace halvoris::startup {

bool color_wanted(const std::optional<std::string>& no_color) { return !no_color || no_color->empty(); }

void apply_arguments(config::ShellConfig& cfg, std::span<char*> argv) {
  bool light = false, dark = false;
  for (char* a : argv) {
    if (a && std::strcmp(a, "--light") == 0) light = true;
    if (a && std::strcmp(a, "--dark") == 0) dark = true;
  }
  if (dark)
    cfg.shell.theme = config::ThemePreference::Dark;
  else if (light)
    cfg.shell.theme = config::ThemePreference::Light;
}

}  // namespace halvoris::startup
