#pragma once
// The toolkit's one clipboard text and the transfers that keep it in step with the desktop: choosing a
// text type among an offer's MIME types, reading an offer's pipe on a reader thread (bounded, checked
// UTF-8) and serving the clipboard text to a client that pastes it.
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <wayland-client.h>

#include "draw/records.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message_sender.hpp"

namespace ovk::event_loop::clipboard {

// The types the clipboard source offers, in this order.
inline constexpr std::string_view kTextMimes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
// A transfer never reads more than this.
inline constexpr std::size_t kReadLimit = 16 * 1024 * 1024;

// The first of the clipboard text types that the offer lists (preference order, not list order).
[[nodiscard]] std::optional<std::string> choose_paste_mime(std::span<const std::string> offered);
// The same for a drag, where a URI list comes first.
[[nodiscard]] std::optional<std::string> choose_drag_mime(std::span<const std::string> offered);

// How long another client may take to hand over its data.
inline constexpr std::chrono::milliseconds kReadDeadline{10'000};

// Reads fd to its end. A longer text is cut to `limit` bytes at a character boundary. The bytes must be
// valid UTF-8, else nothing is returned, as when the end does not come within `deadline`: a broken or
// stalled transfer leaves the clipboard as it was. A read error ends the read with what came before it.
// Does not close fd.
[[nodiscard]] std::optional<std::string> read_pipe_text(int fd, std::size_t limit = kReadLimit,
                                                        std::chrono::milliseconds deadline = kReadDeadline);

// A dropped transfer: what the reader thread hands back besides the text.
struct DropExtra {
  std::string mime;
  double x = 0;
  double y = 0;
};

// The reader thread's body: reads the pipe (owned, closed at the end) and sends the text when it is
// whole and valid; errors are never reported and a closed receiver is ignored.
void read_offer_pipe(int fd, const Sender<std::string>& sender, const std::optional<DropExtra>& extra);
// Starts a detached reader thread. When none can be started, the pipe is closed and the transfer
// dropped (false).
bool start_reader(int fd, Sender<std::string> sender, std::optional<DropExtra> extra);
// Tests only: thread starts fail as if the system had no threads left.
void fail_thread_starts_for_tests(bool fail);

// What a drop reader hands back to the loop: the dropped offer (finished and destroyed there, on the loop
// thread, once its data is in) with the type, position and the text read.
struct DroppedText {
  wl_data_offer* offer = nullptr;
  DropExtra extra;
  std::string text;
  bool complete = false;  // the data was read whole: only then is the source told the drop finished
};
// A drop's reader thread body: reads the pipe like `read_offer_pipe` and sends `drop` with its text.
void read_drop_pipe(int fd, const Sender<DroppedText>& sender, DroppedText drop);
bool start_drop_reader(int fd, Sender<DroppedText> sender, DroppedText drop);

// How a serving write ended.
enum class WriteEnd { Written, Failed, TimedOut };
// Writes all of text to fd before `deadline`. The descriptor is made non-blocking and each write waits
// for room only until the deadline, so a reader that never reads cannot hold the writer. Interrupted
// writes are retried; any other error (EPIPE from a reader that closed early) or a write that takes no
// byte ends early. Does not close fd.
WriteEnd write_all(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline);

// The time a pasting client has to take the whole clipboard text.
inline constexpr std::chrono::milliseconds kServeLimit{10'000};
// Serves a copy of the text into fd on a detached writer thread that owns and closes fd, so the loop
// never waits on the reading client. SIGPIPE is ignored for the process first: a reader that goes away
// ends its own transfer, not the program. A thread that cannot be started drops the transfer.
void start_writer(int fd, std::string text, std::chrono::milliseconds limit = kServeLimit);
// Sets SIGPIPE to be ignored.
void ignore_sigpipe();

}  // namespace ovk::event_loop::clipboard
