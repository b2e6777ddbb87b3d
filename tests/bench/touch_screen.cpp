/*
 * Drives a touch device over a Unix stream socket with a line protocol: each line sent is answered
 * by one line, "ok" or an error text. connect() opens the socket and fixes the output size, by
 * which pixel positions are divided. The gestures build lists of lines and pass them to command(),
 * which sends a list in one piece and collects the answers in order. The object owns the
 * descriptor, and -1 marks one that is not connected.
 */
#include "touch_screen.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it straight after the failing call, before anything else can overwrite it.
std::string os_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::expected<TouchScreen, std::string> TouchScreen::connect(const std::string& runtime_dir, std::uint32_t width,
                                                             std::uint32_t height, std::chrono::milliseconds deadline) {
  const std::string path = runtime_dir + "/bench-touch.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The >= keeps room for the closing zero byte: with Linux's 108-byte sun_path, 107 characters
  // fit and 108 are refused.
  if (path.size() >= sizeof addr.sun_path) return std::unexpected("touch socket path too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  TouchScreen t;
  t.width_ = width;
  t.height_ = height;
  t.deadline_ = deadline;
  // Stored in `t` at once, so the destructor closes it on the error returns below.
  t.fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (t.fd_ < 0) return std::unexpected(os_error("socket"));
  // The preload makes the socket as the compositor starts its backend: it may still be on its way.
  const auto end = Clock::now() + deadline;
  while (::connect(t.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (Clock::now() >= end) return std::unexpected(os_error(("connect " + path).c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return t;
}

// The source is left with -1, so the descriptor is closed once and command() on the moved-from
// object answers "not connected".
TouchScreen::TouchScreen(TouchScreen&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), width_(other.width_), height_(other.height_), deadline_(other.deadline_) {}

TouchScreen& TouchScreen::operator=(TouchScreen&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    width_ = other.width_;
    height_ = other.height_;
    deadline_ = other.deadline_;
  }
  return *this;
}

TouchScreen::~TouchScreen() {
  if (fd_ >= 0) ::close(fd_);
}

// One deadline covers the answers to the whole batch, not each line. The first answer other than
// "ok" ends the call, and the error quotes the line it belongs to. An empty list succeeds without
// waiting.
TouchScreen::Result TouchScreen::command(const std::vector<std::string>& lines) {
  if (fd_ < 0) return std::unexpected("not connected");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
  // test.
  if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
    return std::unexpected(os_error("touch socket write"));
  std::string answers;
  const auto end = Clock::now() + deadline_;
  // Counts the answers accepted so far and is also the index of the line whose answer comes next.
  std::size_t done = 0;
  while (done < lines.size()) {
    const std::size_t nl = answers.find('\n');
    if (nl != std::string::npos) {
      // The newline is part of the comparison, so an answer that merely begins with "ok" does not
      // pass.
      if (answers.compare(0, nl + 1, "ok\n") != 0)
        return std::unexpected("\"" + lines[done] + "\": " + answers.substr(0, nl));
      answers.erase(0, nl + 1);
      ++done;
      // Answers already buffered are used up before polling again; one read may bring several, or
      // only part of one.
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    // A negative timeout would make poll wait without limit, so an expired deadline becomes 0,
    // which still picks up data that has already arrived.
    const int r = ::poll(&p, 1, left < 0 ? 0 : static_cast<int>(left));
    if (r == 0) return std::unexpected("no answer to \"" + lines[done] + "\" before the deadline");
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error("poll"));
    }
    char buf[128];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0)
      return std::unexpected(n == 0 ? std::string("the compositor closed the touch socket")
                                    : os_error("touch socket read"));
    answers.append(buf, static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

// On a 1080x2340 output, finger 0 down at (540, 585) gives "down 0 0.500000000 0.250000000".
std::string point(const char* verb, int id, double x, double y, std::uint32_t w, std::uint32_t h) {
  char line[96];
  // The device reports positions as fractions of the output.
  std::snprintf(line, sizeof line, "%s %d %.9f %.9f", verb, id, x / w, y / h);
  return line;
}

}  // namespace

TouchScreen::Result TouchScreen::down(double x, double y, int id) {
  return command({point("down", id, x, y, width_, height_), "frame"});
}

TouchScreen::Result TouchScreen::move(double x, double y, int id) {
  return command({point("motion", id, x, y, width_, height_), "frame"});
}

TouchScreen::Result TouchScreen::up(int id) {
  return command({"up " + std::to_string(id), "frame"});
}

// Each tap is four lines, so a count of 2 sends eight lines and waits for eight answers.
TouchScreen::Result TouchScreen::tap(double x, double y, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.insert(lines.end(), {point("down", 0, x, y, width_, height_), "frame", "up 0", "frame"});
  }
  return command(lines);
}

// The pause starts once the compositor has answered the press, so the time taken to deliver it
// does not shorten the hold.
TouchScreen::Result TouchScreen::hold(double x, double y, std::chrono::milliseconds held) {
  if (auto r = down(x, y); !r) return r;
  std::this_thread::sleep_for(held);
  return up();
}

}  // namespace bench
