/*
 * Builds compositor requests by joining fixed JSON fragments; the one piece of caller text, the
 * application id, passes through json_string, so its content cannot alter the object around it.
 */
#include "ipc/notice.hpp"

#include "ipc/text.hpp"

namespace halvoris::ipc {

namespace {
std::string with_app_id(std::string_view action, std::string_view app_id) {
  // json_string supplies the quotes around app_id; `action` goes in unescaped, so it must need no
  // escaping.
  return std::string(R"({"action":")") + std::string(action) + R"(","app_id":)" + json_string(app_id) + "}";
}
}  // namespace

std::string activate_app_id_notice(std::string_view app_id) { return with_app_id("activate_app_id", app_id); }

std::string close_app_id_notice(std::string_view app_id) { return with_app_id("close_app_id", app_id); }

std::string set_theme_notice(bool dark) {
  return dark ? R"({"action":"set_theme","mode":"dark"})" : R"({"action":"set_theme","mode":"light"})";
}

std::string set_dock_zone_notice(std::uint32_t height) {
  return R"({"action":"set_dock_zone","height":)" + std::to_string(height) + "}";
}

std::string lock_notice() { return R"({"action":"lock"})"; }

}  // namespace halvoris::ipc
