#pragma once
// The module's logger, "halvoris::ipc", or the default one until start-up has registered it.
#include <spdlog/spdlog.h>

#include <memory>

namespace halvoris::ipc::detail {

[[nodiscard]] inline std::shared_ptr<spdlog::logger> logger() {
  if (auto l = spdlog::get("halvoris::ipc")) return l;
  return spdlog::default_logger();
}

}  // namespace halvoris::ipc::detail
