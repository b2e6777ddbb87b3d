#pragma once
// Which installed applications have windows, fed by the compositor's toplevel reports; and the mapping of
// a compositor app id to a desktop entry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "launcher/app_grid.hpp"

namespace halvoris::running {

class RunningApps {
 public:
  // Records that the toplevel belongs to the desktop id, seen under the compositor's app id.
  void assign(std::uint32_t handle, std::string_view desktop_id, std::string_view app_id);
  // Drops the toplevel; an unknown handle changes nothing.
  void remove_handle(std::uint32_t handle);
  [[nodiscard]] bool has_handle(std::uint32_t handle) const;
  // The most recently recorded app id of the desktop id; none when it is not running.
  [[nodiscard]] std::optional<std::string> latest_app_id(std::string_view desktop_id) const;
  // Every distinct app id seen for the desktop id, first seen first; empty when it is not running.
  [[nodiscard]] std::span<const std::string> app_ids(std::string_view desktop_id) const;
  // How many toplevels the desktop id has (0 when it is not running).
  [[nodiscard]] std::uint32_t window_count(std::string_view desktop_id) const;
  [[nodiscard]] bool is_running(std::string_view desktop_id) const { return window_count(desktop_id) > 0; }
  // The running desktop ids in the order they were first seen.
  [[nodiscard]] const std::vector<std::string>& order() const { return order_; }
  // The desktop id a toplevel belongs to.
  [[nodiscard]] std::optional<std::string> desktop_id_of(std::uint32_t handle) const;

 private:
  void release(const std::string& desktop_id);

  std::vector<std::string> order_;
  std::unordered_map<std::string, std::uint32_t> counts_;
  std::unordered_map<std::uint32_t, std::string> by_handle_;
  std::unordered_map<std::string, std::vector<std::string>> app_ids_;
};

// The entry a compositor app id belongs to, trying in turn: the window class, the desktop id without
// ".desktop", the file name of the command's first word (these three ignoring ASCII case), and the
// normalized key of the desktop id or of the name. Null when nothing matches.
[[nodiscard]] const launcher::AppEntry* resolve_desktop_entry(std::string_view app_id,
                                                              std::span<const launcher::AppEntry> entries);

// The ASCII letters and digits of the text, letters lower-cased; everything else dropped.
[[nodiscard]] std::string normalize_app_key(std::string_view text);

}  // namespace halvoris::running
