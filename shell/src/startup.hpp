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

}  // namespace halvoris::startup
