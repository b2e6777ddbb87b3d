#pragma once
// The shell's own socket, "$XDG_RUNTIME_DIR/halvoris-$WAYLAND_DISPLAY.sock": the compositor connects,
// writes one JSON request line and closes; the thread "halvoris-ipc" turns it into a Message for the
// loop and never writes back. Only the shell's own user (or root) is heard. Connections are served
// side by side, so a peer that stalls holds up nobody but itself.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/fd.hpp"
#include "message.hpp"

namespace halvoris::ipc {

// Where the listener hands each request's message; false when the loop's end of the channel is gone.
using Sink = std::function<bool(Message)>;

// The longest request line taken, line feed included: far above any request of the action table.
inline constexpr std::size_t kLineCap = 64 * 1024;
// How long a connection may take to deliver its line, from its accept.
inline constexpr std::chrono::milliseconds kReceiveDeadline{2000};
// Connections open at once; a newer one closes the oldest, so idle peers cannot use up descriptors.
inline constexpr std::size_t kMaxConnections = 64;

struct ListenerOptions {
  std::size_t line_cap = kLineCap;
  std::chrono::milliseconds receive_deadline = kReceiveDeadline;
  std::size_t max_connections = kMaxConnections;
};

struct BindError {
  std::string path;     // the socket path as it was formed
  std::string message;  // "Address already in use (os error 98)", "path must be shorter than SUN_LEN", ...
};

// "<runtime_dir>/halvoris-<display>.sock", both values used as they are.
[[nodiscard]] std::string socket_path(std::string_view runtime_dir, std::string_view display);

// "<runtime_dir>/quarn-<display>.sock" when both are present and valid UTF-8 and the display names no
// directory; otherwise none, and no notice is ever sent.
[[nodiscard]] std::optional<std::string> compositor_socket_path(const std::optional<std::string>& runtime_dir,
                                                                const std::optional<std::string>& display);

// Binds and listens on the shell's socket, close-on-exec and mode 0600. Refused: a display holding "/",
// a runtime directory that its group or others can write (unless it is sticky and belongs to the
// shell's user or root, so that nobody else can remove or rename the socket), a path that cannot be a
// socket address.
// Whatever stands at the path is left alone unless it is a dead socket (its connect is refused); a live
// socket or any other file makes the bind fail.
[[nodiscard]] std::expected<UniqueFd, BindError> bind_listener(std::string_view runtime_dir,
                                                               std::string_view display);

// Serves the bound socket until accepting fails, every open connection from one poll: checks each
// peer's user as it is accepted, reads its first line within its own deadline and the cap, and hands
// the message to `sink` as soon as the line is complete. Anything else a peer sends is dropped without
// a word.
void listener_thread(UniqueFd listener, Sink sink, ListenerOptions options = {});

// What the start hook does for the socket: with both variables present and valid UTF-8, binds it and
// starts the detached thread "halvoris-ipc". Failures are logged ("Failed to bind IPC socket {path}:
// {e}", "Failed to spawn IPC listener thread: {e}"); true when the listener runs.
bool start_listener(const std::optional<std::string>& runtime_dir, const std::optional<std::string>& display,
                    Sink sink, ListenerOptions options = {});

}  // namespace halvoris::ipc
