/*
 * Decides how the event loop ends after the Wayland connection fails. wayland_log keeps
 * libwayland's newest message in a string guarded by a mutex, and connection_failed reads it to
 * explain the failure. A protocol error or a lost connection prints a line and sets the exit flag;
 * any other error goes to loop_failed, which also stores a RunError.
 */
#include "event_loop/connection_error.hpp"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "event_loop/app_data.hpp"
#include "os_error.hpp"

namespace ovk::event_loop {
namespace {

std::mutex g_log_mutex;
std::string g_last_wayland_log;

std::string last_log_line() {
  std::lock_guard lock(g_log_mutex);
  std::string s = g_last_wayland_log;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Cuts the log line down to its message: "wl_surface@7: error 2: bad size" becomes "bad size".
// Adding 8 skips ": error ", so the second search finds the colon after the code. A line of
// another shape comes back whole.
std::string protocol_error_message() {
  std::string s = last_log_line();
  // "<iface>@<id>: error <code>: <message>"
  if (auto p = s.find(": error "); p != std::string::npos) {
    if (auto q = s.find(": ", p + 8); q != std::string::npos) s = s.substr(q + 2);
  }
  return s;
}

}  // namespace

void wayland_log(const char* fmt, va_list ap) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::lock_guard lock(g_log_mutex);
  g_last_wayland_log = buf;
}

void connection_failed(AppData& data, int err) {
  if (wl_display_get_error(data.display) == EPROTO) {
    const wl_interface* iface = nullptr;
    std::uint32_t id = 0;
    std::uint32_t code = wl_display_get_protocol_error(data.display, &iface, &id);
    std::fprintf(stderr, "ovk: wayland protocol error — interface=%s object_id=%u code=%u: %s\n",
                 iface ? iface->name : "unknown", id, code, protocol_error_message().c_str());
    data.exit = true;
    return;
  }
  if (err == ECONNRESET || err == EPIPE) {
    std::fprintf(stderr, "ovk: wayland connection lost (%s); exiting\n", os_error_text(err).c_str());
    data.exit = true;
    return;
  }
  // libwayland's errno alone can mislead (an event it cannot decode reads as EAGAIN); its log says what.
  std::string text = os_error_text(err);
  if (std::string line = last_log_line(); !line.empty()) text += " (libwayland: " + line + ")";
  loop_failed(data, std::move(text));
}

void loop_failed(AppData& data, std::string text) {
  // The first failure is kept; a later one only sets the exit flag again.
  if (!data.failure) data.failure = RunError{RunError::Kind::Dispatch, std::move(text), ""};
  data.exit = true;
}

}  // namespace ovk::event_loop
