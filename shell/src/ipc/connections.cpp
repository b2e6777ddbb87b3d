/*
 * Tracks accepted connections from add until their request completes, fails or times out. Callers
 * name a connection by its descriptor, and a finished one moves out through take with its
 * descriptor still open. Erasing an entry closes its descriptor.
 */
#include "ipc/connections.hpp"

#include <algorithm>
#include <utility>

namespace halvoris::ipc {

void Connections::add(UniqueFd fd, Clock::time_point now) {
  // The deadline is fixed here; bytes arriving later do not extend it.
  open_.push_back(Connection{std::move(fd), now + limits_.deadline, {}});
  while (open_.size() > limits_.max_open) open_.erase(open_.begin());
}

std::vector<int> Connections::descriptors() const {
  std::vector<int> fds;
  fds.reserve(open_.size());
  for (const Connection& c : open_) fds.push_back(c.fd.get());
  return fds;
}

std::vector<Connections::Connection>::iterator Connections::find(int fd) {
  return std::find_if(open_.begin(), open_.end(), [fd](const Connection& c) { return c.fd.get() == fd; });
}

Connections::Done Connections::take(std::vector<Connection>::iterator it) {
  // Moving the descriptor out first keeps the erase from closing it.
  Done done{std::move(it->fd), std::move(it->request)};
  open_.erase(it);
  return done;
}

std::optional<Connections::Done> Connections::receive(int fd, std::string_view bytes) {
  const auto it = find(fd);
  if (it == open_.end()) return std::nullopt;
  const auto lf = bytes.find('\n');
  if (lf != std::string_view::npos) bytes = bytes.substr(0, lf + 1);
  // Checked before appending, with anything after the line feed already cut off. With a cap of 10,
  // 8 bytes held and 3 arriving close the connection.
  if (it->request.size() + bytes.size() > limits_.line_cap) {
    open_.erase(it);
    return std::nullopt;
  }
  it->request.append(bytes);
  if (lf == std::string_view::npos) return std::nullopt;
  return take(it);
}

std::optional<Connections::Done> Connections::end_of_stream(int fd) {
  const auto it = find(fd);
  if (it == open_.end()) return std::nullopt;
  return take(it);
}

void Connections::drop(int fd) {
  const auto it = find(fd);
  if (it != open_.end()) open_.erase(it);
}

void Connections::expire(Clock::time_point now) {
  // A deadline equal to now expires too, matching the zero wait time_left gives for it.
  std::erase_if(open_, [now](const Connection& c) { return c.deadline <= now; });
}

std::optional<std::chrono::milliseconds> Connections::time_left(Clock::time_point now) const {
  if (open_.empty()) return std::nullopt;
  const auto earliest =
      std::min_element(open_.begin(), open_.end(), [](const Connection& a, const Connection& b) {
        return a.deadline < b.deadline;
      })->deadline;
  if (earliest <= now) return std::chrono::milliseconds(0);
  // Rounding 0.4 ms down to 0 would make the poll return at once, again and again, until the
  // deadline.
  return std::chrono::ceil<std::chrono::milliseconds>(earliest - now);
}

}  // namespace halvoris::ipc
