/*
 * Types on a virtual keyboard that it creates in the compositor through the virtual-keyboard
 * Wayland protocol. create() opens a connection to the seat, compiles a US keymap, hands it over
 * in a shared file and waits for a roundtrip. tap() then sends key events on that same connection.
 * The connection, the keyboard proxy and the time base sit in one heap object, which moves with
 * its owner and is torn down with it.
 */
#include "virtual_keyboard.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland_client.hpp"

namespace bench {

struct VirtualKeyboard::Connection {
  wayland::SeatConnection link;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  std::chrono::milliseconds deadline{5000};
  wayland::Clock::time_point epoch = wayland::Clock::now();

  // The body runs before the members are destroyed, so both proxies go while `link` still exists.
  // Either may be null when create() gave up early.
  ~Connection() {
    if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
    // The manager has no destructor request of its own: dropping the proxy is all there is.
    if (link.manager) wl_proxy_destroy(link.manager);
  }
  // Counted from the moment of the call, so each operation that asks gets the full deadline anew.
  [[nodiscard]] wayland::Clock::time_point end() const { return wayland::Clock::now() + deadline; }
  // Event times count from the creation of the connection; the 32-bit value wraps after about 49.7
  // days.
  [[nodiscard]] std::uint32_t now_ms() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(wayland::Clock::now() - epoch).count());
  }
};

namespace {

// The US layout as XKB text, with its closing zero byte as the protocol wants it.
std::expected<std::string, std::string> us_keymap() {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> ctx(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                 xkb_context_unref);
  if (!ctx) return std::unexpected("virtual keyboard: no XKB context");
  const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(ctx.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
  if (!keymap) return std::unexpected("virtual keyboard: the US keymap did not compile");
  // xkbcommon hands over a malloc'd string, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                   std::free);
  if (!text) return std::unexpected("virtual keyboard: the keymap has no text");
  // The explicit length keeps the zero byte inside the string, so size() counts it: a text of 3
  // characters gives 4. create() passes that size on to the compositor.
  return std::string(text.get(), std::strlen(text.get()) + 1);
}

// `bytes` in a new shared file, or the error.
std::expected<int, std::string> shared_file(const std::string& bytes) {
  // An anonymous memory file: it has no path to clean up and lives as long as a descriptor or
  // mapping refers to it. On success the caller owns the descriptor and must close it.
  const int fd = ::memfd_create("bench-keymap", MFD_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string("memfd_create: ") + std::strerror(errno));
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is taken before close(), which may change errno.
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return std::unexpected("keymap write: " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

}  // namespace

// Each early return destroys `vk` and with it whatever the connection holds by then. The keymap
// has to be sent before any key, because the protocol treats a key without one as an error.
std::expected<VirtualKeyboard, std::string> VirtualKeyboard::create(const Env& client_env,
                                                                    std::chrono::milliseconds deadline) {
  VirtualKeyboard vk;
  vk.c_ = std::make_unique<Connection>();
  Connection& c = *vk.c_;
  c.deadline = deadline;
  if (auto r = c.link.open(client_env, zwp_virtual_keyboard_manager_v1_interface, "virtual keyboard", c.end()); !r)
    return std::unexpected(r.error());
  auto keymap = us_keymap();
  if (!keymap) return std::unexpected(keymap.error());
  auto fd = shared_file(*keymap);
  if (!fd) return std::unexpected(fd.error());
  c.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      reinterpret_cast<zwp_virtual_keyboard_manager_v1*>(c.link.manager), c.link.seat);
  if (c.keyboard)  // the request takes a copy of the descriptor
    zwp_virtual_keyboard_v1_keymap(c.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, *fd,
                                   static_cast<std::uint32_t>(keymap->size()));
  ::close(*fd);
  if (!c.keyboard) return std::unexpected(std::string("create_virtual_keyboard: ") + std::strerror(errno));
  // Requests are merely queued until now. The roundtrip sends them and waits for the compositor to
  // process them, so a refusal shows up here and not at the first tap.
  if (auto r = wayland::roundtrip(c.link.display, c.end()); !r)
    return std::unexpected("virtual keyboard: " + r.error());
  return vk;
}

// Defaulted here, where Connection is a complete type. A moved-from keyboard has no connection,
// which tap() reports as "no device".
VirtualKeyboard::VirtualKeyboard(VirtualKeyboard&&) noexcept = default;
VirtualKeyboard& VirtualKeyboard::operator=(VirtualKeyboard&&) noexcept = default;
VirtualKeyboard::~VirtualKeyboard() = default;

// `key` is a Linux input event code, not a character or an XKB keycode: 30 is KEY_A, which XKB
// numbers 38. Press and release are queued together, and the roundtrip returns after the
// compositor has processed both.
VirtualKeyboard::Result VirtualKeyboard::tap(std::uint32_t key) {
  if (!c_ || !c_->keyboard) return std::unexpected("tap: no device");
  zwp_virtual_keyboard_v1_key(c_->keyboard, c_->now_ms(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
  zwp_virtual_keyboard_v1_key(c_->keyboard, c_->now_ms(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
  if (auto r = wayland::roundtrip(c_->link.display, c_->end()); !r) return std::unexpected("tap: " + r.error());
  return {};
}

}  // namespace bench
