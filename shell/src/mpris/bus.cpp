/*
 * Follows the session bus's media players on one thread that owns all player state, so the state
 * needs no lock. Helper threads for name owners, property changes, commands and finished art each
 * turn their input into events on one channel, and the bus thread takes these in turn. At start it
 * waits for the owner watcher, lists the players already there, publishes once and then enters the
 * loop. Name, property and art events end in a new snapshot; a command only calls the player.
 */
#include "mpris/bus.hpp"

#include <pthread.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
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

// The bus daemon uses the same text as its bus name and its interface name, so discover passes it
// for both.
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// How long the bus thread waits for a watcher's signal match before it goes on without it.
constexpr auto kSubscribeWait = std::chrono::seconds(5);

std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::mpris::bus");
}

// Message timeouts are given in microseconds: kCallTimeout's 5000 ms become 5000000.
std::uint64_t usec(std::chrono::milliseconds ms) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(ms).count());
}

// Thread names may have at most 15 characters on Linux, which "mpris-art-relay" just fills; a
// longer one would not be set. The thread must be detached before `t` goes out of scope, since
// destroying a joinable std::thread ends the process.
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

// All methods run on the bus thread, one event at a time. `players_` and `watchers_` are keyed by
// bus name and change together in add_player and remove_player.
class BusThread {
 public:
  BusThread(std::unique_ptr<sdbus::IConnection> conn, std::shared_ptr<WatchRequests> watch,
            channel::Sender<MprisSnapshot> snapshots, channel::Sender<ArtRequest> art_requests)
      : conn_(std::move(conn)),
        watch_(std::move(watch)),
        snapshots_(std::move(snapshots)),
        art_requests_(std::move(art_requests)) {}

  // ListNames gives every name on the bus, so the prefix picks out the players. Nothing is
  // published here; run does that once after the whole list.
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

  // A player that appears while discovery runs can be both in the listing and in a queued event.
  // The lookup keeps the second report from reading it and starting its watcher again.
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
    // The watcher may have queued a change before it saw the player forgotten; it speaks for a player
    // that is gone, even when a player of the same name has come back since.
    if (it != players_.end() && w != watchers_.end() && w->second == ev.watcher) {
      const std::string& name = ev.bus_name;
      // The callback lets apply_properties ask the player itself for a boolean property. A failed
      // call or a value of another type gives none, so it can be told apart from false.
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

  // The reply is awaited only to learn of an error, which is logged. Nothing is published, as the
  // table has not changed; a player's reaction arrives later as an event of its own.
  void handle(event::Command& ev) {
    const char* method = method_name(ev.command.kind);
    try {
      auto proxy = sdbus::createProxy(*conn_, ev.command.bus_name, kObjectPath);
      auto call = proxy->createMethodCall(kPlayerInterface, method);
      (void)call.send(usec(kCallTimeout));
    } catch (const sdbus::Error& e) {
      logger()->warn("mpris {} on {}: {}", method, escape_text(ev.command.bus_name), error_text(e));
    }
  }

  void handle(event::Art& ev) {
    apply_art(players_, ev.result);
    publish();
  }

 private:
  // The caller publishes afterwards. An existing record of the same name is replaced, but the
  // limit is tested first, so a full table turns every name away.
  void add_player(const std::string& name) {
    if (players_.size() >= kMaxPlayers) {
      logger()->debug("mpris: following {} players already, ignoring {}", kMaxPlayers, escape_text(name));
      return;
    }
    // The watcher subscribes before the first reads, so no change between the two is lost: what it
    // sees waits in the event channel until the record below exists.
    remove_watcher(name);
    // Ids only grow and are never reused. If a player leaves with id 3 and returns with id 4, a
    // change still queued under 3 fails the comparison in handle.
    std::uint64_t id = ++last_watcher_;
    auto subscribed = watch_->follow(name, id);
    watchers_[name] = id;
    // The outcome is not looked at: after the wait the player is read and listed either way.
    subscribed.wait_for(kSubscribeWait);

    MprisPlayer player = read_player(*conn_, name);
    // The request may go out before the record is stored, because its result comes back through
    // the event channel and this same thread handles it later. The URL is copied, as `player` is
    // moved from next.
    if (player.art_url) art_requests_.send(ArtRequest{name, *player.art_url});
    players_[name] = std::move(player);
  }

  void remove_player(const std::string& name) {
    players_.erase(name);
    remove_watcher(name);
  }

  // Only a name that has a watcher is told to stop, so calls for unknown names do nothing.
  void remove_watcher(const std::string& name) {
    if (watchers_.erase(name) != 0) watch_->forget(name);
  }

  std::unique_ptr<sdbus::IConnection> conn_;
  std::shared_ptr<WatchRequests> watch_;
  channel::Sender<MprisSnapshot> snapshots_;
  channel::Sender<ArtRequest> art_requests_;
  PlayerTable players_;
  // The watcher id each followed player's events carry.
  std::map<std::string, std::uint64_t> watchers_;
  // Raised before use, so the first watcher gets 1 and no watcher has 0.
  std::uint64_t last_watcher_ = 0;
};

}  // namespace

// Gives a function instead of a connection, so that each thread can open its own. The address is
// held by value and outlives this call.
Connect session_bus(std::optional<std::string> address) {
  return [address = std::move(address)]() -> std::unique_ptr<sdbus::IConnection> {
    if (address) return sdbus::createSessionBusConnectionWithAddress(*address);
    return sdbus::createSessionBusConnection();
  };
}

void publish_current(const PlayerTable& players, const channel::Sender<MprisSnapshot>& snapshots) {
  snapshots.send(snapshot_of(choose_current(players)));
}

void run(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
         channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
         std::optional<std::string> address) {
  Connect connect = session_bus(std::move(address));
  std::unique_ptr<sdbus::IConnection> conn;
  try {
    conn = connect();
  } catch (const sdbus::Error& e) {
    logger()->error("mpris: cannot connect to session bus: {}", error_text(e));
    return;
  }

  // Each helper gets its own copy of the sending end, and all of them feed the one receiver read
  // at the end of run.
  auto [events_tx, events_rx] = channel::make<BusEvent>();
  spawn_named("mpris-commands", [commands = std::move(commands), events = events_tx]() mutable {
    relay_commands(std::move(commands), std::move(events));
  });
  spawn_named("mpris-art-relay", [results = std::move(art_results), events = events_tx]() mutable {
    relay_art(std::move(results), std::move(events));
  });
  std::promise<bool> subscribed;
  // The future has to be taken before the promise moves into the owner thread. If that thread
  // cannot start, the wait is skipped.
  auto owners_ready = subscribed.get_future();
  // Discovery waits for the owner watcher's match, so a player that appears between the listing and
  // the subscription is not missed.
  if (spawn_named("mpris-owners", [connect, events = events_tx, subscribed = std::move(subscribed)]() mutable {
        watch_name_owners(std::move(connect), std::move(events), std::move(subscribed));
      }))
    owners_ready.wait_for(kSubscribeWait);

  // One watcher thread and connection follow every player's properties.
  auto watch = std::make_shared<WatchRequests>();
  // The thread holds its own share of `watch`, so the move into BusThread below takes nothing from
  // it. If it cannot start, finish is called on the requests and the bus goes on, since names,
  // commands and art have threads of their own.
  if (!spawn_named("mpris-props", [connect, events = events_tx, watch]() mutable {
        watch_player_properties(std::move(connect), std::move(events), std::move(watch));
      }))
    watch->finish();

  BusThread bus(std::move(conn), std::move(watch), std::move(snapshots), std::move(art_requests));
  bus.discover();
  // Gives the loop a first state, possibly the empty one, without waiting for an event.
  bus.publish();
  while (auto ev = events_rx.recv()) std::visit([&](auto& e) { bus.handle(e); }, *ev);
}

// Everything is moved into the thread, which outlives this call. True means only that the thread
// runs; a failed connection is logged there later.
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
