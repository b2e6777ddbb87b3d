#pragma once
// The listener's open connections, in the order they were accepted: what each has sent of its request,
// its deadline, the cap on its size, and how many may stay open at once. The listener reads and polls;
// this decides which connection is done, and closes the ones given up on.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/fd.hpp"

namespace halvoris::ipc {

class Connections {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t line_cap;                // bytes of one request, line feed included
    std::chrono::milliseconds deadline;  // from the accept to the whole request
    std::size_t max_open;                // connections open at once
  };

  // A connection whose request is complete, out of the set: the caller handles the request, then lets
  // the descriptor close, so a peer that sees the close knows its request was taken.
  struct Done {
    UniqueFd fd;
    std::string request;  // up to and including the first line feed, or all sent before the end
  };

  explicit Connections(Limits limits) : limits_(limits) {}

  // Takes a connection accepted at `now` as the newest. When that makes one more than the limit, the
  // oldest is closed: a crowd of idle peers costs at most the limit in descriptors.
  void add(UniqueFd fd, Clock::time_point now);

  // The open connections' descriptors, oldest first.
  [[nodiscard]] std::vector<int> descriptors() const;

  // Bytes read from `fd`. Done once they hold a line feed (whatever follows it is dropped); a request
  // growing beyond the cap closes the connection instead.
  [[nodiscard]] std::optional<Done> receive(int fd, std::string_view bytes);

  // The peer of `fd` ended its stream: done with what it sent.
  [[nodiscard]] std::optional<Done> end_of_stream(int fd);

  // Closes `fd` without a request (a read error).
  void drop(int fd);

  // Closes every connection whose deadline is at or before `now`.
  void expire(Clock::time_point now);

  // Time until the earliest deadline in whole milliseconds, rounded up (0 once it has passed); none
  // while nothing is open.
  [[nodiscard]] std::optional<std::chrono::milliseconds> time_left(Clock::time_point now) const;

 private:
  struct Connection {
    UniqueFd fd;
    Clock::time_point deadline;
    std::string request;
  };

  std::vector<Connection>::iterator find(int fd);
  Done take(std::vector<Connection>::iterator it);

  Limits limits_;
  std::vector<Connection> open_;  // oldest first
};

}  // namespace halvoris::ipc
