#include "event_loop/clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "event_loop/app_data.hpp"
#include "event_loop/data_device.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "utf8.hpp"

namespace ovk::event_loop {

void AppData::offer_clipboard() {
  data_device::offer_selection(*this);
}

void AppData::copy_selection(SurfaceKey key) {
  // Copying a masked password would put it on the clipboard: the clipboard keeps what it had.
  if (const auto* field = text_editing::focused_text_field(surface(key)); field && field->masked) return;
  auto selected = selected_text(key);
  if (!selected) return;
  clipboard_text = std::move(*selected);
  offer_clipboard();
}

void AppData::cut_selection(SurfaceKey key) {
  // Cutting a masked password would put it on the clipboard: it does nothing, the text stays.
  if (const auto* field = text_editing::focused_text_field(surface(key)); field && field->masked) return;
  auto selected = selected_text(key);
  if (!selected) return;
  clipboard_text = std::move(*selected);
  offer_clipboard();
  if (auto rest = delete_selection(key)) text_editing::queue_change(*this, key, *surface(key).focus, *rest);
}

}  // namespace ovk::event_loop

namespace ovk::event_loop::clipboard {
namespace {

std::optional<std::string> first_listed(std::span<const std::string> offered,
                                        std::span<const std::string_view> preferred) {
  for (std::string_view want : preferred) {
    if (std::find(offered.begin(), offered.end(), want) != offered.end()) return std::string(want);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> choose_paste_mime(std::span<const std::string> offered) {
  return first_listed(offered, kTextMimes);
}

std::optional<std::string> choose_drag_mime(std::span<const std::string> offered) {
  static constexpr std::string_view kDrag[] = {"text/uri-list", "text/plain;charset=utf-8", "text/plain",
                                               "UTF8_STRING"};
  return first_listed(offered, kDrag);
}

namespace {

// Drops a character that the cut at the limit split: a lead byte near the end whose sequence is
// incomplete, with its continuation bytes.
void drop_split_tail(std::string& s) {
  const std::size_t n = s.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(s[n - back]);
    if (c < 0x80) return;    // ASCII: nothing split
    if (c < 0xC0) continue;  // a continuation byte: look further back
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (len > back) s.resize(n - back);
    return;
  }
}

}  // namespace

std::optional<std::string> read_pipe_text(int fd, std::size_t limit, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::string out;
  char buf[65536];
  // One byte past the limit tells a text that was cut from one that ends exactly there.
  const std::size_t most = limit + 1;
  while (out.size() < most) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;  // the deadline is checked at the top
    const std::size_t want = std::min(sizeof buf, most - out.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > limit) {
    out.resize(limit);
    drop_split_tail(out);
  }
  if (!utf8::valid(out)) return std::nullopt;
  return out;
}

void read_offer_pipe(int fd, const Sender<std::string>& sender, const std::optional<DropExtra>& extra) {
  std::optional<std::string> text = read_pipe_text(fd);
  ::close(fd);
  // The drop channel carries only the data: the loop discards drops, and type and position stay with
  // the reader.
  (void)extra;
  if (text) sender.send(std::move(*text));
}

namespace {

std::atomic<bool> g_fail_thread_starts{false};

// A transfer whose thread cannot start is dropped (its pipe is closed), never the program.
template <class Body>
bool start_thread(int fd, Body body) {
  try {
    if (g_fail_thread_starts.load())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "ovk: clipboard: cannot start a transfer thread: %s — transfer dropped\n", e.what());
    ::close(fd);
    return false;
  }
}

}  // namespace

void fail_thread_starts_for_tests(bool fail) {
  g_fail_thread_starts.store(fail);
}

bool start_reader(int fd, Sender<std::string> sender, std::optional<DropExtra> extra) {
  return start_thread(fd, [fd, s = std::move(sender), e = std::move(extra)] { read_offer_pipe(fd, s, e); });
}

void read_drop_pipe(int fd, const Sender<DroppedText>& sender, DroppedText drop) {
  std::optional<std::string> text = read_pipe_text(fd);
  ::close(fd);
  drop.complete = text.has_value();
  drop.text = std::move(text).value_or(std::string{});
  sender.send(std::move(drop));
}

bool start_drop_reader(int fd, Sender<DroppedText> sender, DroppedText drop) {
  return start_thread(fd, [fd, s = std::move(sender), d = std::move(drop)]() mutable {
    read_drop_pipe(fd, s, std::move(d));
  });
}

WriteEnd write_all(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return WriteEnd::Failed;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return WriteEnd::Failed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return WriteEnd::Failed;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return WriteEnd::TimedOut;
    pollfd p{fd, POLLOUT, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int r = ::poll(&p, 1, static_cast<int>(std::min<decltype(ms)>(ms, 60'000)));
    if (r < 0 && errno != EINTR) return WriteEnd::Failed;
    // POLLERR or POLLHUP: the next write reports it (EPIPE).
  }
  return WriteEnd::Written;
}

void ignore_sigpipe() {
  // Every time, not once: the application may have set its own disposition since the last paste.
  std::signal(SIGPIPE, SIG_IGN);
}

void start_writer(int fd, std::string text, std::chrono::milliseconds limit) {
  ignore_sigpipe();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Like any failed write, a writer that cannot start gives the paste nothing.
  (void)start_thread(fd, [fd, t = std::move(text), deadline] {
    (void)write_all(fd, t, deadline);
    ::close(fd);
  });
}

}  // namespace ovk::event_loop::clipboard
