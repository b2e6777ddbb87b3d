#pragma once
// The desktop's text scale reaches the loop over a channel of floats, fed by a detached watcher thread
// that runs the settings tool once for the current value and then follows its monitor output.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "event_loop/app_data.hpp"
#include "ovk/message_sender.hpp"

namespace ovk::event_loop {

// Creates the text-scale channel and registers it with the loop; the error is the event loop's. The
// sending end is for the watcher.
std::expected<Sender<float>, std::string> start_text_scale(AppData& data);
// Stores one received value (clamped to 0.5..3.0) and marks the surfaces, unless it changes nothing.
void on_text_scale(AppData& data, float value);

// Starts the detached "ovk-text-scale" thread; a thread that cannot be started is not reported.
void spawn_text_scale_watcher(Sender<float> sender);
// The watcher's body: runs until the monitor's output ends or the channel is closed. `program` is looked
// up along PATH when it holds no slash; only tests pass anything but "gsettings".
void text_scale_watcher(Sender<float> sender, std::string_view program = "gsettings");

// The number after the last space or colon (or the whole text), when it is a decimal number above zero.
[[nodiscard]] std::optional<float> parse_scale_text(std::string_view text);

// What one line of monitor output does. The line still carries its line end.
enum class LineOutcome { Continue, Stop };
// Drops the line end, stops at text that is not UTF-8, and hands a parsed value to `send`, which says
// whether the loop still listens.
LineOutcome handle_monitor_line(std::string_view line, const std::function<bool(float)>& send);
// Reads `fd` as lines through an 8 KiB buffer until its end, a read error or a line that stops reading.
void read_monitor_lines(int fd, const std::function<bool(float)>& send);

}  // namespace ovk::event_loop
