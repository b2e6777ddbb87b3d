/*
 * Drives a mouse on the compositor through its virtual-pointer protocol. `create` connects, finds
 * the manager in the registry, makes the device and waits for the compositor to take it. After
 * that each action queues its requests on `pointer_`, closes them with a frame and ends in `sync`,
 * a round trip that sends them and reports a lost connection or a missed deadline. `x_` and `y_`
 * hold the last requested position, from which `glide_to` starts.
 */
#include "virtual_pointer.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "wayland_client.hpp"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace bench {
namespace {

using Clock = wayland::Clock;

struct Globals {
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

// Runs inside the first round trip of `create`, once per announced global. The first manager is
// kept; later ones are ignored.
void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !g->manager) {
    g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, std::min(version, 1u)));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{.global = on_global, .global_remove = on_global_remove};

// Turns a coordinate into a whole pixel inside the output. The negated test sends NaN to 0 along
// with negative values. With an extent of 1280, 12.5 becomes 13 and 1300 becomes 1279, the last
// pixel.
std::uint32_t clamp_to(double v, std::uint32_t extent) {
  if (!(v > 0)) return 0;
  const double top = extent == 0 ? 0 : static_cast<double>(extent - 1);
  return static_cast<std::uint32_t>(std::lround(std::min(v, top)));
}

}  // namespace

void VirtualPointer::DisplayDeleter::operator()(wl_display* d) const {
  // The destroy requests queued just before go out first, so the compositor removes the device at once.
  wl_display_flush(d);
  wl_display_disconnect(d);
}
void VirtualPointer::ManagerDeleter::operator()(zwlr_virtual_pointer_manager_v1* m) const {
  zwlr_virtual_pointer_manager_v1_destroy(m);
}
void VirtualPointer::PointerDeleter::operator()(zwlr_virtual_pointer_v1* p) const {
  zwlr_virtual_pointer_v1_destroy(p);
}

// One `end` covers both connecting and reading the registry, while the closing `sync` starts a
// deadline of its own. On an early return `vp` destroys whatever it already owns.
std::expected<VirtualPointer, std::string> VirtualPointer::create(const Options& o) {
  if (o.width == 0 || o.height == 0) return std::unexpected("virtual pointer: the output size is not set");
  const std::string socket = o.runtime_dir + "/" + o.display;
  VirtualPointer vp;
  vp.width_ = o.width;
  vp.height_ = o.height;
  vp.deadline_ = o.deadline;
  vp.epoch_ = Clock::now();
  const auto end = Clock::now() + o.deadline;
  auto connected = wayland::connect(socket, end);
  if (!connected) return std::unexpected(connected.error());
  vp.display_.reset(*connected);
  wl_display* d = vp.display_.get();
  Globals globals;
  // Declared after `vp` and `globals`, so on an early return the registry goes while its
  // connection is open and the struct its listener writes to still exists.
  std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(wl_display_get_registry(d),
                                                                        wl_registry_destroy);
  wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
  // The globals are announced before this round trip ends, so a manager that is still null
  // afterwards means the compositor has none.
  if (auto r = wayland::roundtrip(d, end); !r) return std::unexpected("virtual pointer: " + r.error());
  registry.reset();
  if (!globals.manager) return std::unexpected("the compositor offers no zwlr_virtual_pointer_manager_v1");
  vp.manager_.reset(globals.manager);
  vp.pointer_.reset(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(vp.manager_.get(), nullptr));
  if (!vp.pointer_) return std::unexpected(std::string("create_virtual_pointer: ") + std::strerror(errno));
  // Making the device only queued a request. This sends it, and a refusal by the compositor shows
  // up here rather than at the first move.
  if (auto r = vp.sync("create"); !r) return std::unexpected(r.error());
  return vp;
}

std::expected<VirtualPointer, std::string> VirtualPointer::create(const Env& client_env, std::uint32_t width,
                                                                  std::uint32_t height) {
  // Only the check matters here: it proves that both variables exist, so the `at` calls below
  // cannot throw. The path is built again from them in the other `create`.
  if (auto socket = wayland::socket_of(client_env); !socket)
    return std::unexpected("virtual pointer: " + socket.error());
  return create(Options{.runtime_dir = client_env.at("XDG_RUNTIME_DIR"),
                        .display = client_env.at("WAYLAND_DISPLAY"),
                        .width = width,
                        .height = height});
}

// The source is left with null handles, so its later actions return an error such as "move: no
// device" instead of touching the connection.
VirtualPointer::VirtualPointer(VirtualPointer&& o) noexcept
    : display_(std::move(o.display_)),
      manager_(std::move(o.manager_)),
      pointer_(std::move(o.pointer_)),
      width_(o.width_),
      height_(o.height_),
      deadline_(o.deadline_),
      epoch_(o.epoch_),
      x_(o.x_),
      y_(o.y_) {}

VirtualPointer& VirtualPointer::operator=(VirtualPointer&& o) noexcept {
  // Without this, assigning an object to itself would destroy its own device in the resets below.
  if (this == &o) return *this;
  // The old device and manager go while their connection is still open.
  pointer_.reset();
  manager_.reset();
  // Closes the old connection, which is why the two objects made on it had to be reset first.
  display_ = std::move(o.display_);
  manager_ = std::move(o.manager_);
  pointer_ = std::move(o.pointer_);
  width_ = o.width_;
  height_ = o.height_;
  deadline_ = o.deadline_;
  epoch_ = o.epoch_;
  x_ = o.x_;
  y_ = o.y_;
  return *this;
}

VirtualPointer::~VirtualPointer() = default;

// Event time in milliseconds since `create`, from a steady clock so it doesn't run backwards. The
// 32-bit value wraps after about 49.7 days.
std::uint32_t VirtualPointer::now_ms() const {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count());
}

// `what` names the action in the error text. The deadline is counted afresh on each call.
VirtualPointer::Result VirtualPointer::sync(const char* what) {
  if (!display_) return std::unexpected(std::string(what) + ": no connection");
  if (auto r = wayland::roundtrip(display_.get(), Clock::now() + deadline_); !r)
    return std::unexpected(std::string(what) + ": " + r.error());
  return {};
}

// The compositor gets the clamped point, but `x_` and `y_` keep the one asked for, and they are
// set before the round trip, so they change even when that fails. On a 1280 wide output,
// `move_to(1300, 0)` sends 1279 while `x()` returns 1300.
VirtualPointer::Result VirtualPointer::move_to(double x, double y) {
  if (!pointer_) return std::unexpected("move: no device");
  zwlr_virtual_pointer_v1_motion_absolute(pointer_.get(), now_ms(), clamp_to(x, width_), clamp_to(y, height_),
                                          width_, height_);
  zwlr_virtual_pointer_v1_frame(pointer_.get());
  x_ = x;
  y_ = y;
  return sync("move");
}

// The button stays down until `release` is called with the same code; moves in between make a
// drag.
VirtualPointer::Result VirtualPointer::press(std::uint32_t button) {
  if (!pointer_) return std::unexpected("press: no device");
  zwlr_virtual_pointer_v1_button(pointer_.get(), now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_.get());
  return sync("press");
}

VirtualPointer::Result VirtualPointer::release(std::uint32_t button) {
  if (!pointer_) return std::unexpected("release: no device");
  zwlr_virtual_pointer_v1_button(pointer_.get(), now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_.get());
  return sync("release");
}

VirtualPointer::Result VirtualPointer::click(std::uint32_t button, int count) {
  if (!pointer_) return std::unexpected("click: no device");
  for (int i = 0; i < count; ++i) {
    // Each state gets its own frame, so a press and its release stay separate events. A count of 2
    // queues four frames before the single round trip; a count of 0 queues none.
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
      zwlr_virtual_pointer_v1_button(pointer_.get(), now_ms(), button, state);
      zwlr_virtual_pointer_v1_frame(pointer_.get());
    }
  }
  return sync("click");
}

VirtualPointer::Result VirtualPointer::scroll(Axis axis, int steps) {
  if (!pointer_) return std::unexpected("scroll: no device");
  const auto a = static_cast<std::uint32_t>(axis);
  zwlr_virtual_pointer_v1_axis_source(pointer_.get(), WL_POINTER_AXIS_SOURCE_WHEEL);
  // Distance and step count must agree in sign and size: -2 steps give -30 units and a discrete
  // value of -2. The source, this and the frame form one wheel event.
  zwlr_virtual_pointer_v1_axis_discrete(pointer_.get(), now_ms(), a, wl_fixed_from_int(15 * steps), steps);
  zwlr_virtual_pointer_v1_frame(pointer_.get());
  return sync("scroll");
}

VirtualPointer::Result VirtualPointer::glide_to(double x, double y, int steps,
                                                std::chrono::milliseconds pause) {
  // Copied because `move_to` overwrites `x_` and `y_` on each step, and the path must be measured
  // from its fixed start.
  const double x0 = x_, y0 = y_;
  // Zero or negative steps become one direct move, which also keeps the division below valid.
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    // The cast avoids integer division, which would give 0 until the last step. From 0 to 100 in 4
    // steps the points are 25, 50, 75 and 100. A failed move ends the glide where it is.
    const double t = static_cast<double>(i) / steps;
    if (auto r = move_to(x0 + (x - x0) * t, y0 + (y - y0) * t); !r) return r;
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  return {};
}

}  // namespace bench
