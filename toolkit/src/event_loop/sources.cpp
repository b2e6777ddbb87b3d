/*
 * Turns signals, application messages and the poll timer into changes to AppData, which a later
 * step of the turn acts on. A signal crosses from the handler to the loop as one byte in a pipe,
 * whose write end sits in a shared atomic; the loop side empties the pipe and sets the exit flag.
 * Channel messages and those from App::poll join the same pending queue.
 */
#include "event_loop/sources.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ovk::event_loop {

std::atomic<int> SIGNAL_PIPE_FD{-1};

void signal_handler(int signo) {
  const int saved = errno;
  const int fd = SIGNAL_PIPE_FD.load(std::memory_order_relaxed);
  // A full pipe makes the write fail without blocking; the bytes already in it still keep the read
  // end ready.
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] auto n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

std::expected<SignalPipe, std::string> install_signal_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return std::unexpected("signal pipe2: " + std::string(std::strerror(errno)));
  // Stored before sigaction, so that the handler's first run already finds a descriptor.
  SIGNAL_PIPE_FD.store(fds[1]);
  struct sigaction sa {};
  sa.sa_handler = signal_handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (int sig : {SIGTERM, SIGINT}) {
    if (sigaction(sig, &sa, nullptr) != 0) {
      return std::unexpected("sigaction: " + std::string(std::strerror(errno)));
    }
    sigaddset(&stop_signals, sig);
  }
  // A program may hold these blocked through its start-up so that a stop request that comes early waits
  // for the handler instead of killing it half-started; unblocking here delivers such a request now.
  pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
  return SignalPipe{fds[0], fds[1]};
}

std::optional<int> drain_signal_pipe(int fd) {
  unsigned char buf[16];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= 0) return std::nullopt;
  // SIGTERM then SIGINT read together as 15, 2 give 15; a further chunk would replace it. The
  // non-blocking read on the emptied pipe ends the loop.
  int sig = buf[0];
  while ((n = ::read(fd, buf, sizeof buf)) > 0) sig = buf[0];
  return sig;
}

const char* signal_name(int signo) {
  switch (signo) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal";
  }
}

void on_signal_pipe(AppData& data, int fd) {
  auto sig = drain_signal_pipe(fd);
  if (!sig) return;
  std::fprintf(stderr, "ovk: %s received, exiting cleanly\n", signal_name(*sig));
  data.exit = true;
}

void on_app_message(AppData& data, platform::Receiver<Message>& rx) {
  for (Message& m : rx.drain()) data.pending.push_back(std::move(m));
}

std::chrono::steady_clock::time_point on_poll_timer(AppData& data, std::chrono::steady_clock::time_point) {
  for (Message& m : data.app->poll()) data.pending.push_back(std::move(m));
  return std::chrono::steady_clock::now() + kPollInterval;
}

}  // namespace ovk::event_loop
