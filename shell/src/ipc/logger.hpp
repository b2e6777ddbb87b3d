#pragma once
// The module's logger, "halvoris::ipc", or the default one until start-up has registered it.
#include <spdlog/spdlog.h>

#include "log.hpp"

#include <memory>

namespace halvoris::ipc::detail {

[[nodiscard]] inline std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::ipc");
}

}  // namespace halvoris::ipc::detail
