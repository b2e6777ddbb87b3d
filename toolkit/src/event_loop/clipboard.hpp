#pragma once
// The toolkit's one clipboard text and the transfers that keep it in step with the desktop: choosing a
// text type among an offer's MIME types, reading an offer's pipe on a reader thread (bounded, checked
// UTF-8) and serving the clipboard text to a client that pastes it.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// Reads fd to its end, at most `limit` bytes. The bytes must be valid UTF-8 as a whole, else the text is
// empty. A read error ends the read with what came before it. Does not close fd.
[[nodiscard]] std::string read_pipe_text(int fd, std::size_t limit = kReadLimit);

// A dropped transfer: what the reader thread hands back besides the text.
struct DropExtra {
  std::string mime;
  double x = 0;
  double y = 0;
};

// The reader thread's body: reads the pipe (owned, closed at the end) and sends the text; errors are
// never reported and a closed receiver is ignored.
void read_offer_pipe(int fd, const Sender<std::string>& sender, const std::optional<DropExtra>& extra);
// Starts a detached reader thread; failure to start one ends the program.
void start_reader(int fd, Sender<std::string> sender, std::optional<DropExtra> extra);

// Writes all of text to fd, retrying interrupted writes; any other error or a write that takes no byte
// ends early. False when it ended early. Does not close fd.
bool write_all(int fd, std::string_view text);

}  // namespace ovk::event_loop::clipboard
