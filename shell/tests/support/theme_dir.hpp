#pragma once
// Installs the toolkit's built-in theme pointed at a scratch directory, so a test decides which theme
// icons and branding files exist, whatever themes the machine has installed.
#include <filesystem>

#include <ovk/theme/active.hpp>

namespace halvoris::testing {

class ThemeAt {
 public:
  explicit ThemeAt(const std::filesystem::path& dir, bool dark = false) {
    ovk::theme::active::testing::reset();
    auto theme = ovk::theme::active::fallback_theme();
    theme.dir = dir;
    ovk::theme::active::set_theme(std::move(theme));
    ovk::theme::active::set_dark(dark);
  }
  ThemeAt(const ThemeAt&) = delete;
  ThemeAt& operator=(const ThemeAt&) = delete;
  ~ThemeAt() { ovk::theme::active::testing::reset(); }
};

}  // namespace halvoris::testing
