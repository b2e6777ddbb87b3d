#pragma once
// The media-player bus thread "mpris-bus": it finds the MPRIS players of the session bus, follows
// them through their signals, asks the album-art thread for their art, chooses the current one and
// publishes it to the loop, and carries out the loop's transport commands.
//
// sd-bus connections belong to one thread, so every watcher thread opens its own connection to the
// same bus; the bus thread's connection is used only by the bus thread.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channel.hpp"
#include "mpris/players.hpp"
#include "mpris/types.hpp"

namespace sdbus {
class IConnection;
}

namespace halvoris::mpris::bus {

// Opens a new connection to the session bus; throws sdbus::Error.
using Connect = std::function<std::unique_ptr<sdbus::IConnection>()>;

// The bus at `address`, or the standard session bus (DBUS_SESSION_BUS_ADDRESS) without one.
[[nodiscard]] Connect session_bus(std::optional<std::string> address = {});

// The thread body. Returns only when the session bus cannot be reached.
void run(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
         channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
         std::optional<std::string> address = {});

// Starts run on the detached thread "mpris-bus"; logs and gives false when no thread can be made.
bool start(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
           channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
           std::optional<std::string> address = {});

// Chooses the current player and sends its snapshot (the empty one without a player).
void publish_current(const PlayerTable& players, const channel::Sender<MprisSnapshot>& snapshots);

// Ends a watcher thread from another thread: the watcher polls this descriptor beside its bus.
class WatcherStop {
 public:
  WatcherStop();
  ~WatcherStop();
  WatcherStop(const WatcherStop&) = delete;
  WatcherStop& operator=(const WatcherStop&) = delete;

  void stop();
  [[nodiscard]] bool stopped() const;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Thread bodies of the helpers the bus thread starts. Each opens its own connection through
// `connect`, tells `subscribed` once its signal match is in place (false when it never will be), and
// ends when its source dries up, its event channel's receiver is gone or `stop` fires.
void relay_commands(channel::Receiver<MprisCommand> commands, channel::Sender<BusEvent> events);
void relay_art(channel::Receiver<ArtResult> results, channel::Sender<BusEvent> events);
void watch_name_owners(Connect connect, channel::Sender<BusEvent> events, std::promise<bool> subscribed);
void watch_player_properties(Connect connect, channel::Sender<BusEvent> events, std::string bus_name,
                             std::uint64_t watcher, std::shared_ptr<WatcherStop> stop,
                             std::promise<bool> subscribed);

}  // namespace halvoris::mpris::bus
