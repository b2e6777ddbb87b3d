#pragma once
// The system services' loggers: one per module target, created on first use and shared with spdlog's
// registry so that the shell's sinks and levels apply to them.
#include <spdlog/spdlog.h>

#include "log.hpp"

#include <memory>
#include <string>

namespace halvoris::system {

[[nodiscard]] inline std::shared_ptr<spdlog::logger> logger(const std::string& name) {
  return halvoris::log::get(name);
}

}  // namespace halvoris::system
