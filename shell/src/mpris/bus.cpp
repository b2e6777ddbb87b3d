#include "mpris/bus.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>
#include <spdlog/spdlog.h>

#include "log.hpp"

#include "mpris/escape.hpp"
#include "mpris/player.hpp"

namespace halvoris::mpris::bus {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// How long the bus thread waits for a helper's signal match before it goes on without it.
constexpr auto kSubscribeWait = std::chrono::seconds(5);

std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::mpris::bus");
}

std::uint64_t usec(std::chrono::milliseconds ms) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(ms).count());
}

std::string cause(const sdbus::Error& e) {
  std::string text = e.getName();
  if (!e.getMessage().empty()) text += ": " + e.getMessage();
  return escape_text(text);
}

template <class F>
bool spawn_named(const char* name, F&& body) {
  try {
    std::thread t(std::forward<F>(body));
    pthread_setname_np(t.native_handle(), name);
    t.detach();
    return true;
  } catch (const std::system_error& e) {
    logger()->error("Failed to spawn {} thread: {}", name, e.what());
    return false;
  }
}

// Dispatches the connection's messages until `done` is set by a handler, `stop` fires or the
// connection fails.
void dispatch(sdbus::IConnection& conn, const bool& done, const WatcherStop* stop) {
  while (!done && !(stop && stop->stopped())) {
    try {
      while (!done && conn.processPendingRequest()) {
      }
      if (done) return;
      auto pd = conn.getEventLoopPollData();
      pollfd fds[2] = {{pd.fd, pd.events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
      int timeout = -1;
      if (pd.timeout_usec != std::numeric_limits<std::uint64_t>::max()) {
        auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
        auto left = static_cast<std::int64_t>(pd.timeout_usec) - now;
        timeout = left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left / 1000 + 1, 60'000));
      }
      int n = ::poll(fds, stop ? 2 : 1, timeout);
      if (n < 0 && errno != EINTR) return;
      if (stop && (fds[1].revents & POLLIN)) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // Let sd-bus see the broken connection; it throws, which ends the loop below.
        conn.processPendingRequest();
        return;
      }
    } catch (const sdbus::Error&) {
      return;
    }
  }
}

struct Watcher {
  std::uint64_t id = 0;
  std::shared_ptr<WatcherStop> stop;
};

class BusThread {
 public:
  BusThread(Connect connect, std::unique_ptr<sdbus::IConnection> conn, channel::Sender<MprisSnapshot> snapshots,
            channel::Sender<ArtRequest> art_requests, channel::Sender<BusEvent> events)
      : connect_(std::move(connect)),
        conn_(std::move(conn)),
        snapshots_(std::move(snapshots)),
        art_requests_(std::move(art_requests)),
        events_(std::move(events)) {}

  void discover() {
    try {
      auto proxy = sdbus::createProxy(*conn_, kBusName, kBusPath);
      auto call = proxy->createMethodCall(kBusName, "ListNames");
      auto reply = call.send(usec(kCallTimeout));
      std::vector<std::string> names;
      reply >> names;
      for (const auto& name : names)
        if (is_mpris_name(name)) add_player(name);
    } catch (const sdbus::Error&) {
      // Players then appear only as their names gain owners.
    }
  }

  void publish() { publish_current(players_, snapshots_); }

  void handle(event::NameOwner& ev) {
    if (!is_mpris_name(ev.name)) return;
    if (ev.appeared) {
      if (!players_.contains(ev.name)) add_player(ev.name);
    } else {
      remove_player(ev.name);
    }
    publish();
  }

  void handle(event::Properties& ev) {
    auto it = players_.find(ev.bus_name);
    auto w = watchers_.find(ev.bus_name);
    // A stopped watcher may have queued a change before it saw its stop; it speaks for a player
    // that is gone, even when a player of the same name has come back since.
    if (it != players_.end() && w != watchers_.end() && w->second.id == ev.watcher) {
      const std::string& name = ev.bus_name;
      auto request = apply_properties(it->second, ev, [&](const char* property) -> std::optional<bool> {
        auto v = get_player_property(*conn_, name, property);
        if (!v) return std::nullopt;
        try {
          if (v->peekValueType() == "b") return v->get<bool>();
        } catch (const sdbus::Error&) {
        }
        return std::nullopt;
      });
      if (request) art_requests_.send(std::move(*request));
    }
    publish();
  }

  void handle(event::Command& ev) {
    const char* method = method_name(ev.command.kind);
    try {
      auto proxy = sdbus::createProxy(*conn_, ev.command.bus_name, kObjectPath);
      auto call = proxy->createMethodCall(kPlayerInterface, method);
      (void)call.send(usec(kCallTimeout));
    } catch (const sdbus::Error& e) {
      logger()->warn("mpris {} on {}: {}", method, escape_text(ev.command.bus_name), cause(e));
    }
  }

  void handle(event::Art& ev) {
    apply_art(players_, ev.result);
    publish();
  }

 private:
  void add_player(const std::string& name) {
    // The watcher subscribes before the first reads, so no change between the two is lost: what it
    // sees waits in the event channel until the record below exists.
    remove_watcher(name);
    auto stop = std::make_shared<WatcherStop>();
    std::uint64_t id = ++last_watcher_;
    std::promise<bool> subscribed;
    auto ready = subscribed.get_future();
    bool started = spawn_named("mpris-props", [connect = connect_, events = events_, name, id, stop,
                                               subscribed = std::move(subscribed)]() mutable {
      watch_player_properties(std::move(connect), std::move(events), name, id, stop, std::move(subscribed));
    });
    if (started) {
      watchers_[name] = Watcher{id, stop};
      ready.wait_for(kSubscribeWait);
    }

    MprisPlayer player = read_player(*conn_, name);
    if (player.art_url) art_requests_.send(ArtRequest{name, *player.art_url});
    players_[name] = std::move(player);
  }

  void remove_player(const std::string& name) {
    players_.erase(name);
    remove_watcher(name);
  }

  void remove_watcher(const std::string& name) {
    auto it = watchers_.find(name);
    if (it == watchers_.end()) return;
    it->second.stop->stop();
    watchers_.erase(it);
  }

  Connect connect_;
  std::unique_ptr<sdbus::IConnection> conn_;
  channel::Sender<MprisSnapshot> snapshots_;
  channel::Sender<ArtRequest> art_requests_;
  channel::Sender<BusEvent> events_;
  PlayerTable players_;
  std::map<std::string, Watcher> watchers_;
  std::uint64_t last_watcher_ = 0;
};

std::string signal_rule(const std::string& sender, const std::string& path, const std::string& interface,
                        const std::string& member, const std::string& arg0 = {}) {
  std::string rule = "type='signal',sender='" + sender + "',path='" + path + "',interface='" + interface +
                     "',member='" + member + "'";
  if (!arg0.empty()) rule += ",arg0='" + arg0 + "'";
  return rule;
}

// Only the bus daemon itself may report owner changes; the daemon stamps every message with its real
// sender, so this cannot be forged by another peer.
bool from_bus_daemon(sdbus::Message& msg) {
  return msg.getSender() == kBusName && msg.getPath() == kBusPath && msg.getInterfaceName() == kBusName;
}

}  // namespace

WatcherStop::WatcherStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
WatcherStop::~WatcherStop() {
  if (fd_ >= 0) ::close(fd_);
}
void WatcherStop::stop() {
  std::uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}
bool WatcherStop::stopped() const {
  pollfd p{fd_, POLLIN, 0};
  return fd_ < 0 || ::poll(&p, 1, 0) > 0;
}

Connect session_bus(std::optional<std::string> address) {
  return [address = std::move(address)]() -> std::unique_ptr<sdbus::IConnection> {
    if (address) return sdbus::createSessionBusConnectionWithAddress(*address);
    return sdbus::createSessionBusConnection();
  };
}

void publish_current(const PlayerTable& players, const channel::Sender<MprisSnapshot>& snapshots) {
  snapshots.send(snapshot_of(choose_current(players)));
}

void relay_commands(channel::Receiver<MprisCommand> commands, channel::Sender<BusEvent> events) {
  while (auto command = commands.recv())
    if (!events.send(event::Command{std::move(*command)})) return;
}

void relay_art(channel::Receiver<ArtResult> results, channel::Sender<BusEvent> events) {
  while (auto result = results.recv())
    if (!events.send(event::Art{std::move(*result)})) return;
}

void watch_name_owners(Connect connect, channel::Sender<BusEvent> events, std::promise<bool> subscribed) {
  std::unique_ptr<sdbus::IConnection> conn;
  try {
    conn = connect();
  } catch (const sdbus::Error& e) {
    logger()->error("mpris: DBusProxy: {}", cause(e));
    subscribed.set_value(false);
    return;
  }
  bool done = false;
  sdbus::Slot slot;
  try {
    slot = conn->addMatch(signal_rule(kBusName, kBusPath, kBusName, "NameOwnerChanged"), [&](sdbus::Message& msg) {
      if (!from_bus_daemon(msg)) return;
      std::string name, old_owner, new_owner;
      try {
        msg >> name >> old_owner >> new_owner;
      } catch (const sdbus::Error&) {
        return;
      }
      if (!events.send(event::NameOwner{std::move(name), !new_owner.empty()})) done = true;
    });
  } catch (const sdbus::Error& e) {
    logger()->error("mpris: subscribe NameOwnerChanged: {}", cause(e));
    subscribed.set_value(false);
    return;
  }
  subscribed.set_value(true);
  dispatch(*conn, done, nullptr);
}

void watch_player_properties(Connect connect, channel::Sender<BusEvent> events, std::string bus_name,
                             std::uint64_t watcher, std::shared_ptr<WatcherStop> stop,
                             std::promise<bool> subscribed) {
  std::unique_ptr<sdbus::IConnection> conn;
  try {
    conn = connect();
  } catch (const sdbus::Error& e) {
    logger()->warn("mpris properties proxy {}: {}", escape_text(bus_name), cause(e));
    subscribed.set_value(false);
    return;
  }
  bool done = false;
  // The connection that owns the player's name now; only its signals speak for the player.
  std::string owner;
  sdbus::Slot properties;
  sdbus::Slot owners;

  auto on_properties = [&](sdbus::Message& msg) {
    if (owner.empty() || msg.getSender() != owner || msg.getPath() != kObjectPath) return;
    std::string interface_name;
    std::map<std::string, sdbus::Variant> changed;
    std::vector<std::string> invalidated;
    try {
      msg >> interface_name >> changed >> invalidated;
    } catch (const sdbus::Error&) {
      return;
    }
    auto ev = properties_event(bus_name, interface_name, changed);
    if (!ev) return;
    ev->watcher = watcher;
    if (!events.send(std::move(*ev))) done = true;
  };
  auto follow = [&](std::string new_owner) {
    if (new_owner == owner && properties) return;
    owner = std::move(new_owner);
    properties.reset();
    if (owner.empty()) return;
    properties = conn->addMatch(
        signal_rule(owner, kObjectPath, kPropertiesInterface, "PropertiesChanged", kPlayerInterface), on_properties);
  };

  try {
    owners = conn->addMatch(signal_rule(kBusName, kBusPath, kBusName, "NameOwnerChanged", bus_name),
                            [&](sdbus::Message& msg) {
                              if (!from_bus_daemon(msg)) return;
                              std::string name, old_owner, new_owner;
                              try {
                                msg >> name >> old_owner >> new_owner;
                                if (name == bus_name) follow(std::move(new_owner));
                              } catch (const sdbus::Error&) {
                              }
                            });
    std::string current;
    try {
      auto proxy = sdbus::createProxy(*conn, kBusName, kBusPath);
      auto call = proxy->createMethodCall(kBusName, "GetNameOwner");
      call << bus_name;
      auto reply = call.send(usec(kCallTimeout));
      reply >> current;
    } catch (const sdbus::Error&) {
      // No owner yet: the owner match above picks it up when one comes.
    }
    follow(std::move(current));
  } catch (const sdbus::Error& e) {
    logger()->warn("mpris subscribe PropertiesChanged {}: {}", escape_text(bus_name), cause(e));
    subscribed.set_value(false);
    return;
  }
  subscribed.set_value(true);
  dispatch(*conn, done, stop.get());
}

void run(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
         channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
         std::optional<std::string> address) {
  Connect connect = session_bus(std::move(address));
  std::unique_ptr<sdbus::IConnection> conn;
  try {
    conn = connect();
  } catch (const sdbus::Error& e) {
    logger()->error("mpris: cannot connect to session bus: {}", cause(e));
    return;
  }

  auto [events_tx, events_rx] = channel::make<BusEvent>();
  spawn_named("mpris-commands", [commands = std::move(commands), events = events_tx]() mutable {
    relay_commands(std::move(commands), std::move(events));
  });
  spawn_named("mpris-art-relay", [results = std::move(art_results), events = events_tx]() mutable {
    relay_art(std::move(results), std::move(events));
  });
  std::promise<bool> subscribed;
  auto owners_ready = subscribed.get_future();
  // Discovery waits for the owner watcher's match, so a player that appears between the listing and
  // the subscription is not missed.
  if (spawn_named("mpris-owners", [connect, events = events_tx, subscribed = std::move(subscribed)]() mutable {
        watch_name_owners(std::move(connect), std::move(events), std::move(subscribed));
      }))
    owners_ready.wait_for(kSubscribeWait);

  BusThread bus(connect, std::move(conn), std::move(snapshots), std::move(art_requests), events_tx);
  bus.discover();
  bus.publish();
  while (auto ev = events_rx.recv()) std::visit([&](auto& e) { bus.handle(e); }, *ev);
}

bool start(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
           channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
           std::optional<std::string> address) {
  try {
    std::thread t([snapshots = std::move(snapshots), commands = std::move(commands),
                   art_requests = std::move(art_requests), art_results = std::move(art_results),
                   address = std::move(address)]() mutable {
      run(std::move(snapshots), std::move(commands), std::move(art_requests), std::move(art_results),
          std::move(address));
    });
    pthread_setname_np(t.native_handle(), "mpris-bus");
    t.detach();
    return true;
  } catch (const std::system_error& e) {
    logger()->error("Failed to spawn mpris-bus thread: {}", e.what());
    return false;
  }
}

}  // namespace halvoris::mpris::bus
