/*
 * Runs the helper threads that turn D-Bus signals, commands and art results into events on one
 * channel. Each watcher opens its own connection and sits in serve, which dispatches messages
 * until a handler sets a done flag, the connection fails or a wake-up arrives. Follow and forget
 * requests cross threads through WatchRequests, a locked queue paired with an eventfd; the
 * properties watcher drains it between runs of serve. Match slots own their subscriptions, so
 * handlers live exactly as long as the slots, and these must go before the connection and the data
 * their handlers point at.
 */
#include "mpris/watchers.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <utility>

#include <sdbus-c++/sdbus-c++.h>
#include <spdlog/spdlog.h>

#include "log.hpp"
#include "mpris/escape.hpp"
#include "mpris/player.hpp"

namespace halvoris::mpris::bus {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

std::shared_ptr<spdlog::logger> logger() { return halvoris::log::get("halvoris::mpris::bus"); }

std::uint64_t call_timeout_usec() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout).count());
}

enum class Served { Woken, Ended };

// Dispatches the connection's messages until `wake` is readable (Woken), or until `done` is set by a
// handler or the connection fails (Ended). Without a wake descriptor (-1) only the second can happen.
Served serve(sdbus::IConnection& conn, const bool& done, int wake) {
  while (!done) {
    try {
      // Messages already read into the connection's own queue don't make its descriptor readable,
      // so they must be drained before poll or they could wait there indefinitely.
      while (!done && conn.processPendingRequest()) {
      }
      if (done) break;
      auto pd = conn.getEventLoopPollData();
      pollfd fds[2] = {{pd.fd, pd.events, 0}, {wake, POLLIN, 0}};
      int timeout = -1;
      // sd-bus gives an absolute deadline on the monotonic clock in microseconds, with the largest
      // value meaning none, while poll wants milliseconds from now.
      if (pd.timeout_usec != std::numeric_limits<std::uint64_t>::max()) {
        auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
        auto left = static_cast<std::int64_t>(pd.timeout_usec) - now;
        // The added millisecond rounds up: 2500 µs left gives 3 ms, so poll doesn't return just
        // short of the deadline and spin. The cap of a minute keeps the cast in range; waking
        // early only goes round the loop again.
        timeout = left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left / 1000 + 1, 60'000));
      }
      int n = ::poll(fds, wake >= 0 ? 2 : 1, timeout);
      // An interrupted poll falls through with both revents still zero and so simply loops.
      if (n < 0 && errno != EINTR) break;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // Let sd-bus see the broken connection; it throws, which ends the loop.
        conn.processPendingRequest();
        break;
      }
      // The descriptor is left readable here; WatchRequests::take resets it, so the caller must
      // take before serving again.
      if (wake >= 0 && (fds[1].revents & POLLIN)) return Served::Woken;
    } catch (const sdbus::Error&) {
      break;
    }
  }
  return Served::Ended;
}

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

// The unique name that owns `bus_name` now; empty when none does.
std::string name_owner(sdbus::IConnection& conn, const std::string& bus_name) {
  std::string owner;
  try {
    auto proxy = sdbus::createProxy(conn, kBusName, kBusPath);
    auto call = proxy->createMethodCall(kBusName, "GetNameOwner");
    call << bus_name;
    // The call blocks this thread, but only up to the timeout; signals arriving meanwhile are
    // queued on the connection and dispatched later.
    auto reply = call.send(call_timeout_usec());
    reply >> owner;
  } catch (const sdbus::Error&) {
    // No owner yet: the owner match picks it up when one comes.
  }
  return owner;
}

// The players the properties watcher follows, each with the two matches it has on the connection.
class PropertiesWatcher {
 public:
  PropertiesWatcher(sdbus::IConnection& conn, channel::Sender<BusEvent>& events) : conn_(conn), events_(events) {}

  // Set by a handler once the bus thread's channel is gone.
  bool done = false;

  // Follows the player, replacing an earlier following of the same name; false (logged) when its
  // matches cannot be made.
  bool follow(const std::string& bus_name, std::uint64_t watcher) {
    // Dropping the old entry first removes its matches, so a failure below leaves the name not
    // followed at all.
    followed_.erase(bus_name);
    auto f = std::make_unique<Followed>();
    f->bus_name = bus_name;
    f->watcher = watcher;
    // The handlers keep this address. Moving the unique_ptr into the map later doesn't move the
    // object it points at.
    Followed* at = f.get();
    try {
      // The owner match is made before the owner is asked for, so a change between the two still
      // arrives as a signal instead of being missed.
      f->owners = conn_.addMatch(signal_rule(kBusName, kBusPath, kBusName, "NameOwnerChanged", bus_name),
                                 [this, at](sdbus::Message& msg) { on_owner(*at, msg); });
      set_owner(*f, name_owner(conn_, bus_name));
    } catch (const sdbus::Error& e) {
      logger()->warn("mpris subscribe PropertiesChanged {}: {}", escape_text(bus_name), error_text(e));
      return false;
    }
    followed_[bus_name] = std::move(f);
    return true;
  }

  void forget(const std::string& bus_name) { followed_.erase(bus_name); }

 private:
  struct Followed {
    std::string bus_name;
    std::uint64_t watcher = 0;
    // The connection that owns the name now; only its signals speak for the player.
    std::string owner;
    // Destroying a slot removes its match, so erasing the entry is all that forget has to do. Both
    // slots are declared after the strings and therefore destroyed before them.
    sdbus::Slot owners;
    sdbus::Slot properties;
  };

  // Throws sdbus::Error when the new owner's match cannot be made.
  void set_owner(Followed& f, std::string owner) {
    // The same owner with a live match needs no work; the same owner without one goes on to make
    // it.
    if (owner == f.owner && f.properties) return;
    f.owner = std::move(owner);
    // The former owner's match goes even when nobody takes over the name, which leaves the player
    // followed but silent until an owner appears.
    f.properties.reset();
    if (f.owner.empty()) return;
    Followed* at = &f;
    f.properties = conn_.addMatch(
        signal_rule(f.owner, kObjectPath, kPropertiesInterface, "PropertiesChanged", kPlayerInterface),
        [this, at](sdbus::Message& msg) { on_properties(*at, msg); });
  }

  void on_owner(Followed& f, sdbus::Message& msg) {
    if (!from_bus_daemon(msg)) return;
    std::string name, old_owner, new_owner;
    try {
      msg >> name >> old_owner >> new_owner;
      if (name == f.bus_name) set_owner(f, std::move(new_owner));
    } catch (const sdbus::Error&) {
    }
  }

  void on_properties(const Followed& f, sdbus::Message& msg) {
    // A signal carries the unique name of its sender, so it is compared with the owner and not
    // with the player's well-known bus name.
    if (f.owner.empty() || msg.getSender() != f.owner || msg.getPath() != kObjectPath) return;
    std::string interface_name;
    std::map<std::string, sdbus::Variant> changed;
    std::vector<std::string> invalidated;
    try {
      msg >> interface_name >> changed >> invalidated;
    } catch (const sdbus::Error&) {
      return;
    }
    auto ev = properties_event(f.bus_name, interface_name, changed);
    if (!ev) return;
    // The number given at follow time travels with each event, so events of an earlier following
    // can be told from those of the present one.
    ev->watcher = f.watcher;
    // A handler can't leave the loop itself; it raises the flag that serve checks after each
    // dispatched message.
    if (!events_.send(std::move(*ev))) done = true;
  }

  sdbus::IConnection& conn_;
  channel::Sender<BusEvent>& events_;
  // Each entry keeps its address while its matches live: their handlers point at it.
  std::map<std::string, std::unique_ptr<Followed>> followed_;
};

}  // namespace

std::string error_text(const sdbus::Error& e) {
  std::string text = e.getName();
  if (!e.getMessage().empty()) text += ": " + e.getMessage();
  return escape_text(text);
}

// Non-blocking, because take also reads when no request has been queued, as on the watcher's first
// round. A failed eventfd leaves -1, and follow then answers false straight away.
WatchRequests::WatchRequests() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WatchRequests::~WatchRequests() {
  if (fd_ >= 0) ::close(fd_);
}

std::future<bool> WatchRequests::follow(std::string bus_name, std::uint64_t watcher) {
  std::promise<bool> subscribed;
  auto answer = subscribed.get_future();
  std::lock_guard lock(mutex_);
  if (finished_ || fd_ < 0) {
    subscribed.set_value(false);
    return answer;
  }
  // The request is queued and the descriptor written under one lock, so a woken watcher finds the
  // request in the queue.
  queue_.push_back(Request{std::move(bus_name), watcher, std::move(subscribed)});
  std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
  return answer;
}

void WatchRequests::forget(std::string bus_name) {
  std::lock_guard lock(mutex_);
  if (finished_ || fd_ < 0) return;
  // An empty promise is what marks a forget. Sharing the queue with follows keeps their order, so
  // a forget followed by a follow of the same name ends up followed.
  queue_.push_back(Request{std::move(bus_name), 0, std::nullopt});
  std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

std::vector<WatchRequests::Request> WatchRequests::take() {
  std::lock_guard lock(mutex_);
  std::uint64_t count = 0;
  // One read sets the eventfd counter back to zero, however many writes it gathered. Doing it
  // under the lock that guards the queue means a request queued afterwards brings its own wake-up.
  if (fd_ >= 0) (void)!::read(fd_, &count, sizeof count);
  std::vector<Request> out;
  out.reserve(queue_.size());
  for (auto& r : queue_) out.push_back(std::move(r));
  queue_.clear();
  return out;
}

void WatchRequests::finish() {
  std::lock_guard lock(mutex_);
  // Set under the same lock as the clearing below, so no follow can slip into the queue after its
  // last reader has gone; the ones waiting are answered false.
  finished_ = true;
  for (auto& r : queue_)
    if (r.subscribed) r.subscribed->set_value(false);
  queue_.clear();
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
    logger()->error("mpris: DBusProxy: {}", error_text(e));
    subscribed.set_value(false);
    return;
  }
  bool done = false;
  // Declared after the connection and the flag, so it is destroyed first and its handler can't
  // outlive either.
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
      // Only the new owner counts: a name passing from one connection to another is reported as
      // appeared, like a name newly taken.
      if (!events.send(event::NameOwner{std::move(name), !new_owner.empty()})) done = true;
    });
  } catch (const sdbus::Error& e) {
    logger()->error("mpris: subscribe NameOwnerChanged: {}", error_text(e));
    subscribed.set_value(false);
    return;
  }
  // Answered only now that the match exists, so whoever waits can list the present names
  // afterwards without a gap.
  subscribed.set_value(true);
  (void)serve(*conn, done, -1);
}

void watch_player_properties(Connect connect, channel::Sender<BusEvent> events,
                             std::shared_ptr<WatchRequests> requests) {
  std::unique_ptr<sdbus::IConnection> conn;
  try {
    conn = connect();
  } catch (const sdbus::Error& e) {
    logger()->warn("mpris properties proxy: {}", error_text(e));
    requests->finish();
    return;
  }
  // Declared after the connection, so its matches are released while the connection is still open.
  PropertiesWatcher watcher(*conn, events);
  do {
    // Taking comes before the first serve, so requests queued while the connection was being
    // opened are handled at once.
    for (auto& r : requests->take()) {
      if (r.subscribed)
        r.subscribed->set_value(watcher.follow(r.bus_name, r.watcher));
      else
        watcher.forget(r.bus_name);
    }
  } while (serve(*conn, watcher.done, requests->fd()) == Served::Woken);
  // Whatever ended the loop, follows still queued must be answered, or their callers would wait
  // for a thread that is gone.
  requests->finish();
}

}  // namespace halvoris::mpris::bus
