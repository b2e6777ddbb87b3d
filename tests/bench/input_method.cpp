/*
 * Plays an input method on a Wayland seat, as a client that is told when a text field wants input
 * and sends text back in groups. Events dispatched on the connection fill pending fields, and each
 * done event copies those into the state that the waits and queries read. That state changes only
 * while a call here dispatches events, so a caller sees news by calling, not by looking again.
 * Sending first catches up with the compositor, because a commit must quote the current count of
 * done events.
 */
#include "input_method.hpp"

#include <wayland-client.h>

#include <utility>

#include "input-method-unstable-v2-client-protocol.h"
#include "wayland_client.hpp"

namespace bench {

// Lives on the heap behind InputMethod's pointer: the listener is given its address, which must
// stay the same when the InputMethod is moved.
struct InputMethod::Connection {
  wayland::SeatConnection link;
  wl_display* display = nullptr;  // the link's
  zwp_input_method_v2* method = nullptr;
  std::chrono::milliseconds deadline{5000};

  // What the compositor said, double-buffered until its done as the protocol has it.
  bool pending_active = false;
  ContentType pending_type;
  bool active = false;
  ContentType type;
  // The number of done events: the serial every commit quotes.
  std::uint32_t done_count = 0;
  // Set at once, without waiting for a done, and never cleared.
  bool unavailable = false;

  // Runs before the members are destroyed, so both proxies go while link still exists. The null
  // checks cover a create that failed part way.
  ~Connection() {
    if (method) zwp_input_method_v2_destroy(method);
    if (link.manager) zwp_input_method_manager_v2_destroy(manager());
  }
  [[nodiscard]] zwp_input_method_manager_v2* manager() const {
    return reinterpret_cast<zwp_input_method_manager_v2*>(link.manager);
  }
  // Counted afresh from each call: a send, with its two round trips, may take up to twice the
  // deadline.
  [[nodiscard]] wayland::Clock::time_point end() const { return wayland::Clock::now() + deadline; }
};

namespace {

using Connection = InputMethod::Connection;

Connection& conn(void* data) {
  return *static_cast<Connection*>(data);
}

// A deactivate and an activate before the same done leave active true, so a waiter never sees the
// moment between.
const zwp_input_method_v2_listener kMethodListener{
    .activate = [](void* d, zwp_input_method_v2*) { conn(d).pending_active = true; },
    .deactivate = [](void* d, zwp_input_method_v2*) { conn(d).pending_active = false; },
    .surrounding_text = [](void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {},
    .text_change_cause = [](void*, zwp_input_method_v2*, std::uint32_t) {},
    .content_type =
        [](void* d, zwp_input_method_v2*, std::uint32_t hint, std::uint32_t purpose) {
          conn(d).pending_type = {hint, purpose};
        },
    .done =
        [](void* d, zwp_input_method_v2*) {
          Connection& c = conn(d);
          c.active = c.pending_active;
          c.type = c.pending_type;
          ++c.done_count;
        },
    .unavailable = [](void* d, zwp_input_method_v2*) { conn(d).unavailable = true; },
};

}  // namespace

std::expected<InputMethod, std::string> InputMethod::create(const Env& client_env,
                                                            std::chrono::milliseconds deadline) {
  InputMethod im;
  im.c_ = std::make_unique<Connection>();
  Connection& c = *im.c_;
  c.deadline = deadline;
  if (auto r = c.link.open(client_env, zwp_input_method_manager_v2_interface, "input method", c.end()); !r)
    return std::unexpected(r.error());
  c.display = c.link.display;
  c.method = zwp_input_method_manager_v2_get_input_method(c.manager(), c.link.seat);
  zwp_input_method_v2_add_listener(c.method, &kMethodListener, &c);
  // An unavailable event can only arrive once the request has reached the compositor, so the check
  // below needs this round trip.
  if (auto made = wayland::roundtrip(c.display, c.end()); !made)
    return std::unexpected("input method: " + made.error());
  if (c.unavailable) return std::unexpected("input method: the seat already has one");
  return im;
}

// Defaulted here and not in the header, since unique_ptr needs the complete Connection to delete
// it.
InputMethod::InputMethod(InputMethod&&) noexcept = default;
InputMethod& InputMethod::operator=(InputMethod&&) noexcept = default;
InputMethod::~InputMethod() = default;

InputMethod::Result InputMethod::wait_active(bool active) {
  if (!c_) return std::unexpected("input method: moved from");
  Connection& c = *c_;
  // Unavailable also ends the wait, so that a refusal is reported at once and not as a timeout.
  auto r = wayland::dispatch_until(
      c.display, [&] { return c.active == active || c.unavailable; }, c.end());
  if (!r)
    return std::unexpected(
        std::string(active ? "no field asked for input: " : "a field still asks for input: ") + r.error());
  if (c.unavailable) return std::unexpected("input method: made unavailable by the compositor");
  return {};
}

std::expected<bool, std::string> InputMethod::active() {
  if (!c_) return std::unexpected("input method: moved from");
  Connection& c = *c_;
  if (auto r = wayland::roundtrip(c.display, c.end()); !r) return std::unexpected("input method: " + r.error());
  return c.active;
}

InputMethod::Result InputMethod::wait_content_type(ContentType want) {
  if (!c_) return std::unexpected("input method: moved from");
  Connection& c = *c_;
  auto r = wayland::dispatch_until(
      c.display, [&] { return c.active && c.type.hint == want.hint && c.type.purpose == want.purpose; },
      c.end());
  if (!r)
    return std::unexpected("content type " + std::to_string(c.type.hint) + "/" +
                           std::to_string(c.type.purpose) + ", not " + std::to_string(want.hint) + "/" +
                           std::to_string(want.purpose) + ": " + r.error());
  return {};
}

InputMethod::Result InputMethod::send(const Edit& edit) {
  if (!c_) return std::unexpected("input method: moved from");
  Connection& c = *c_;
  // Whatever the compositor said so far counts: the serial must quote every done it has sent.
  if (auto r = wayland::roundtrip(c.display, c.end()); !r)
    return std::unexpected("input method: " + r.error());
  if (edit.preedit) {
    // Both cursor ends are the length in bytes, which puts the caret after the text: "é" gives 2.
    // An empty string is still sent, unlike an absent one.
    const auto end = static_cast<std::int32_t>(edit.preedit->size());
    zwp_input_method_v2_set_preedit_string(c.method, edit.preedit->c_str(), end, end);
  }
  if (edit.delete_before || edit.delete_after)
    zwp_input_method_v2_delete_surrounding_text(c.method, edit.delete_before, edit.delete_after);
  if (edit.commit) zwp_input_method_v2_commit_string(c.method, edit.commit->c_str());
  // Applies the requests above as one group; after three done events the serial is 3.
  zwp_input_method_v2_commit(c.method, c.done_count);
  if (auto r = wayland::roundtrip(c.display, c.end()); !r)
    return std::unexpected("input method: " + r.error());
  return {};
}

}  // namespace bench
