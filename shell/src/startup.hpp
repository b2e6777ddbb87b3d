#pragma once
// The decisions start-up makes before the state exists, as functions of their inputs.
#include <optional>
#include <span>
#include <string>

#include "config.hpp"

namespace halvoris::startup {

// Colour unless NO_COLOR is set to a non-empty value.
[[nodiscard]] bool color_wanted(const std::optional<std::string>& no_color);

// "--light" and "--dark" anywhere among the arguments (program name included) replace the theme
// preference for this run, dark winning; every other argument is ignored.
void apply_arguments(config::ShellConfig& cfg, std::span<char*> argv);

// Loads the SVG renderer on the detached thread "svg-warm" by drawing a one-pixel picture, so its
// fifty-odd shared libraries are mapped while the main thread reads the settings and the applications;
// the first icon drawn then finds it loaded (or waits for the load already under way). False when no
// thread can be made: the first icon loads it then, as it would without this.
bool warm_svg_renderer();

}  // namespace halvoris::startup
