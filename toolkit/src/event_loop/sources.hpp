#pragma once
// The loop's own event sources besides the Wayland connection: the signal self-pipe, the message channel
// and the 30-second poll timer.
#include <atomic>
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

// Write end of the signal self-pipe; -1 until the loop creates it. The only state the handler reads.
extern std::atomic<int> SIGNAL_PIPE_FD;

inline constexpr std::chrono::seconds kPollInterval{30};

// Async-signal-safe: one write of one byte, errno preserved.
void signal_handler(int signo);

struct SignalPipe {
  int read_fd = -1;
  int write_fd = -1;
};
// Creates the pipe (both ends close-on-exec and non-blocking) and stores its write end; then installs the
// handler for SIGTERM and SIGINT and unblocks both in the calling thread, so one that arrived while they
// were blocked is handled now. Errors carry the step's prefix ("signal pipe2: ", "sigaction: ").
std::expected<SignalPipe, std::string> install_signal_pipe();

// Empties the pipe; the signal is the first byte of the last chunk read, none when nothing was there.
std::optional<int> drain_signal_pipe(int fd);
[[nodiscard]] const char* signal_name(int signo);

void on_signal_pipe(AppData& data, int fd);
void on_app_message(AppData& data, platform::Receiver<Message>& rx);
// Runs App::poll and gives the next deadline: 30 s after this callback, not after the last deadline.
std::chrono::steady_clock::time_point on_poll_timer(AppData& data, std::chrono::steady_clock::time_point now);

}  // namespace ovk::event_loop
