#pragma once
// The helper threads that feed the bus thread's event channel: the command and art relays, the
// name-owner watcher and the properties watcher.
//
// sd-bus connections belong to one thread, so each watcher opens its own connection to the same bus.
// One properties watcher serves every followed player on its one connection: a player costs match
// rules on the bus daemon, never a descriptor or a thread of the shell, however many names appear.
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "channel.hpp"
#include "mpris/types.hpp"

namespace sdbus {
class IConnection;
class Error;
}

namespace halvoris::mpris::bus {

// Opens a new connection to the session bus; throws sdbus::Error.
using Connect = std::function<std::unique_ptr<sdbus::IConnection>()>;

// An sd-bus error as one log-safe text: its name, then ": " and its message when it has one.
[[nodiscard]] std::string error_text(const sdbus::Error& e);

// What the bus thread asks of the properties watcher, queued until the watcher takes it. The watcher
// polls `fd()` beside its connection, so a request wakes it.
class WatchRequests {
 public:
  // A follow carries the promise it answers; a forget carries none.
  struct Request {
    std::string bus_name;
    std::uint64_t watcher = 0;
    std::optional<std::promise<bool>> subscribed;
  };

  WatchRequests();
  ~WatchRequests();
  WatchRequests(const WatchRequests&) = delete;
  WatchRequests& operator=(const WatchRequests&) = delete;

  // Follows the player's signals as `watcher`; the future tells once its matches are in place (false,
  // or a broken promise, when they never will be: the watcher has ended).
  [[nodiscard]] std::future<bool> follow(std::string bus_name, std::uint64_t watcher);
  // Stops following the player: its matches go, and nothing more is sent for it.
  void forget(std::string bus_name);

  // The watcher's side: everything queued, oldest first, with the wake-up cleared.
  [[nodiscard]] std::vector<Request> take();
  // The watcher has ended (or never started): what is queued and what comes later fails at once.
  void finish();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  std::mutex mutex_;  // held by the bus thread to queue and by the watcher to take
  std::deque<Request> queue_;
  bool finished_ = false;
  int fd_ = -1;
};

// Thread bodies of the helpers the bus thread starts. Each ends when its source dries up or its event
// channel's receiver is gone; the watchers also when their connection fails.
void relay_commands(channel::Receiver<MprisCommand> commands, channel::Sender<BusEvent> events);
void relay_art(channel::Receiver<ArtResult> results, channel::Sender<BusEvent> events);
// Tells `subscribed` once its match is in place (false when it never will be).
void watch_name_owners(Connect connect, channel::Sender<BusEvent> events, std::promise<bool> subscribed);
// Serves the follow and forget requests until the connection fails, a send fails, or the requests are
// finished; finishes them itself when it ends.
void watch_player_properties(Connect connect, channel::Sender<BusEvent> events,
                             std::shared_ptr<WatchRequests> requests);

}  // namespace halvoris::mpris::bus
