#pragma once
// The process-wide active theme and its light or dark mode, readable from any thread.
#include <memory>

#include "ovk/theme/theme.hpp"

namespace ovk::theme::active {

struct ActiveTheme {
  std::shared_ptr<const Theme> theme;
  ThemeMode mode = ThemeMode::Light;
  bool is_fallback = false;

  [[nodiscard]] const ModeTheme& mode_theme() const { return theme->mode(mode); }
};

// On first use without an installed theme, loads `default` (or installs the built-in fallback).
ActiveTheme active_theme();
void set_theme(Theme theme);
void set_dark(bool dark);

// The built-in black-and-white theme.
Theme fallback_theme();

namespace testing {
// Returns the store to its starting state.
void reset();
}  // namespace testing

}  // namespace ovk::theme::active

namespace ovk::theme {
using active::ActiveTheme;
}
