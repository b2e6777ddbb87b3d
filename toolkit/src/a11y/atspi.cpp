/*
 * Runs the AT-SPI side of the toolkit on a thread of its own. The session bus tells whether
 * assistive technology is on; when it is, the thread connects to the accessibility bus, serves the
 * object tree there, embeds itself in the registry and asks the activation handler for a first
 * tree. Later trees come from the loop thread, which publishes them and writes to an eventfd; that
 * ends the poll in turn(), which then emits the queued events. When the flags go off or the bus
 * fails, deactivate() undoes all this, and a later status change can start it again.
 */
#include "a11y/atspi.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "a11y/atspi_objects.hpp"

namespace ovk::a11y {
namespace {

struct BusUnref {
  // Flushes before closing, so messages still queued in sd-bus are written out and not dropped.
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;
struct SlotUnref {
  void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;
struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// Frees the error on every way out of a function, early returns included.
struct ErrorFree {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~ErrorFree() { sd_bus_error_free(&e); }
};

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";

bool read_flag(sd_bus* session, const char* name) {
  ErrorFree err;
  // sd-bus writes a 'b' property as an int, so a bool here would be overrun. A failed read counts
  // as off.
  int v = 0;
  if (sd_bus_get_property_trivial(session, kBusName, kBusPath, "org.a11y.Status", name, &err.e, 'b', &v) < 0)
    return false;
  return v != 0;
}

// Publishes the tree on the accessibility bus from one thread, "ovk-a11y", which owns both bus
// connections: sd-bus connections must stay on one thread. The loop thread only swaps the published tree.
class AtspiAdapter : public Adapter {
 public:
  explicit AtspiAdapter(Handlers handlers) : handlers_(std::move(handlers)) {
    // Made before the thread starts, since the thread polls it. Non-blocking, so a read with
    // nothing pending returns at once.
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
      thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "ovk-a11y");
        run();
      });
    } catch (const std::system_error&) {
      // Without its thread the adapter simply never activates.
    }
  }
  ~AtspiAdapter() override {
    // The order matters: the flag is set before the wake-up so that the woken thread sees it, and
    // the descriptor is closed only after the join because the thread polls it until then.
    stop_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  void update_if_active(const std::function<TreeUpdate()>& build) override {
    // While inactive, `build` is not even called, so an unused tree costs nothing.
    if (!active_.load()) return;
    objects_.publish(build(), true);
    wake();
  }
  void set_root_window_bounds(Bounds outer, Bounds) override { objects_.set_window_bounds(outer); }
  void update_window_focus_state(bool focused) override {
    // Stored even while inactive, so the state is already known when accessibility is turned on;
    // only the wake-up is skipped.
    objects_.set_window_focused(focused);
    if (active_.load()) wake();
  }

 private:
  // Has the bus thread look at its queue: the stop flag and the events of a published tree.
  void wake() {
    // An eventfd takes exactly eight bytes and adds them to its counter, so several wake-ups
    // before a read merge into one.
    const std::uint64_t one = 1;
    if (wake_fd_ >= 0) (void)::write(wake_fd_, &one, sizeof one);
  }

  void run() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) return;
    session_.reset(raw);
    sd_bus_slot* slot = nullptr;
    // Subscribes before the first reading of the flags, so a change between the two is not missed.
    // Without the subscription the flags are read only that once.
    if (sd_bus_match_signal(session_.get(), &slot, kBusName, kBusPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &AtspiAdapter::on_status_changed, this) >= 0) {
      status_slot_.reset(slot);
    }
    follow_status();
    while (!stop_) {
      if (!turn()) break;
    }
    deactivate();
  }

  static int on_status_changed(sd_bus_message*, void* self, sd_bus_error*) {
    // Only leaves a mark; turn() reads the flags after draining the session bus, so a burst of
    // signals costs one reading. A plain bool will do, as only the bus thread touches it.
    static_cast<AtspiAdapter*>(self)->status_dirty_ = true;
    return 0;
  }

  // Assistive technology is on while either status flag is set.
  void follow_status() {
    status_dirty_ = false;
    const bool enabled =
        read_flag(session_.get(), "IsEnabled") || read_flag(session_.get(), "ScreenReaderEnabled");
    // `a11y_bus_` doubles as the "is on" state. After a failed activation it is still empty, so
    // the next status change tries again.
    if (enabled && !a11y_bus_) activate();
    if (!enabled && a11y_bus_) deactivate();
  }

  void activate() {
    ErrorFree err;
    sd_bus_message* reply_raw = nullptr;
    if (sd_bus_call_method(session_.get(), kBusName, kBusPath, kBusName, "GetAddress", &err.e, &reply_raw,
                           "") < 0)
      return;
    // `address` points into this reply, which must therefore live until the address has been set
    // on the new bus.
    MessagePtr reply(reply_raw);
    const char* address = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &address) < 0 || !address) return;
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) return;
    // Stays local until every step that may fail is done; an early return closes the connection
    // and leaves the adapter inactive.
    BusPtr bus(raw);
    if (sd_bus_set_address(bus.get(), address) < 0 || sd_bus_set_bus_client(bus.get(), 1) < 0 ||
        sd_bus_start(bus.get()) < 0)
      return;
    const char* unique = nullptr;
    // Waits until the bus has assigned the name, which the registry needs to reach this process.
    if (sd_bus_get_unique_name(bus.get(), &unique) < 0) return;
    objects_.set_bus_name(unique);
    sd_bus_slot* slot = nullptr;
    // One callback answers for every path under the prefix, so nodes need no registration of their
    // own. It is in place before Embed invites the registry to call.
    if (sd_bus_add_fallback(bus.get(), &slot, "/org/a11y/atspi", &AtspiObjects::on_call, &objects_) < 0)
      return;
    objects_slot_.reset(slot);
    // Asynchronous: the registry may call back into us before it answers.
    slot = nullptr;
    if (sd_bus_call_method_async(bus.get(), &slot, "org.a11y.atspi.Registry",
                                 "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Socket", "Embed",
                                 &AtspiAdapter::on_embedded, this, "(so)", unique, kAppRootPath) >= 0) {
      embed_slot_.reset(slot);
    }
    a11y_bus_ = std::move(bus);
    // The first tree is published before `active_` lets the loop thread publish, so an update
    // cannot be overwritten by this older one.
    objects_.publish(handlers_.activation(), false);
    active_ = true;
    if (handlers_.activated) handlers_.activated();
  }

  static int on_embedded(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* name = nullptr;
    const char* path = nullptr;
    if (!sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_read(m, "(so)", &name, &path) >= 0) {
      static_cast<AtspiAdapter*>(self)->objects_.set_desktop(name, path);
    }
    return 0;
  }

  void deactivate() {
    if (!a11y_bus_) return;
    // Cleared first so that the loop thread stops building trees. The slots go next, before their
    // connection, which cancels a pending Embed reply.
    active_ = false;
    embed_slot_.reset();
    objects_slot_.reset();
    a11y_bus_.reset();
    objects_.reset();
    if (handlers_.deactivation) handlers_.deactivation();
  }

  // Waits for either bus or the wake-up, then lets sd-bus handle what came. False when the session ends.
  bool turn() {
    pollfd fds[3];
    int n = 0;
    std::uint64_t timeout_us = UINT64_MAX;
    auto add = [&](sd_bus* b) {
      fds[n].fd = sd_bus_get_fd(b);
      fds[n].events = static_cast<short>(sd_bus_get_events(b));
      fds[n].revents = 0;
      ++n;
      std::uint64_t t = 0;
      // The timeout is an absolute CLOCK_MONOTONIC time in microseconds, with UINT64_MAX for none;
      // the earlier of the two buses counts.
      if (sd_bus_get_timeout(b, &t) >= 0) timeout_us = std::min(timeout_us, t);
    };
    add(session_.get());
    if (a11y_bus_) add(a11y_bus_.get());
    fds[n] = {wake_fd_, POLLIN, 0};
    ++n;
    int wait_ms = -1;
    if (timeout_us != UINT64_MAX) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const std::uint64_t now_us = std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
      // Rounds up: 1500 µs ahead gives 2 ms, where 1 ms would wake too early and poll again. The
      // cap of a minute keeps the value within an int, and an early wake-up does no harm.
      wait_ms = timeout_us <= now_us
                    ? 0
                    : static_cast<int>(std::min<std::uint64_t>((timeout_us - now_us + 999) / 1000, 60000));
    }
    if (::poll(fds, static_cast<nfds_t>(n), wait_ms) < 0 && errno != EINTR) return false;
    if (stop_) return false;
    // The wake-up entry is the last one, whether one bus or two stand before it. Reading resets
    // the counter; otherwise every later poll would return at once.
    if (fds[n - 1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)::read(wake_fd_, &count, sizeof count);
    }
    // Drains until nothing is left, because sd-bus may hold messages it has already read, which
    // poll cannot see.
    while (true) {
      const int r = sd_bus_process(session_.get(), nullptr);
      if (r < 0) return false;
      if (r == 0) break;
    }
    if (status_dirty_) follow_status();
    // Tested afresh here and again before the events, since follow_status() and a failed process
    // call can each change it.
    if (a11y_bus_) {
      while (true) {
        const int r = sd_bus_process(a11y_bus_.get(), nullptr);
        if (r < 0) {
          deactivate();  // the accessibility bus went away; the session may bring it back
          break;
        }
        if (r == 0) break;
      }
    }
    // Events go out only while accessibility is on: deactivation drops them with the tree. sd-bus writes
    // what the socket does not take now at the next turns.
    if (a11y_bus_) {
      for (const Event& e : objects_.take_events()) (void)objects_.emit(a11y_bus_.get(), e);
    }
    return true;
  }

  Handlers handlers_;
  AtspiObjects objects_{[this](ActionRequest r) { handlers_.action(std::move(r)); }};
  // Written by the bus thread and read by the loop thread; `stop_` goes the other way.
  std::atomic<bool> active_{false};
  std::atomic<bool> stop_{false};
  bool status_dirty_ = false;
  int wake_fd_ = -1;
  // The buses are declared before the slots, so the slots are destroyed first.
  BusPtr session_;
  BusPtr a11y_bus_;
  SlotPtr status_slot_;
  SlotPtr objects_slot_;
  SlotPtr embed_slot_;
  std::thread thread_;
};

}  // namespace

// `activation` and `action` must be set, as they are called unchecked; `activated` and
// `deactivation` may be empty.
std::unique_ptr<Adapter> make_atspi_adapter(Adapter::Handlers handlers) {
  return std::make_unique<AtspiAdapter>(std::move(handlers));
}

}  // namespace ovk::a11y
