#pragma once
// The notices the shell sends to the compositor, one compact JSON object each, as the exact text
// without its line feed. Pure: tests compare them byte for byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace halvoris::ipc {

// {"action":"activate_app_id","app_id":<id>}: raise the application's window.
[[nodiscard]] std::string activate_app_id_notice(std::string_view app_id);
// {"action":"close_app_id","app_id":<id>}: ask the application's window to close.
[[nodiscard]] std::string close_app_id_notice(std::string_view app_id);
// {"action":"set_theme","mode":"dark"} or "light".
[[nodiscard]] std::string set_theme_notice(bool dark);
// {"action":"set_dock_zone","height":<decimal>}: the band the desktop dock reserves, in pixels.
[[nodiscard]] std::string set_dock_zone_notice(std::uint32_t height);
// {"action":"lock"}
[[nodiscard]] std::string lock_notice();

}  // namespace halvoris::ipc
