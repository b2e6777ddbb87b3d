#pragma once
// A pointer device of the compositor's seat, driven by the test: it binds the compositor's virtual-pointer
// manager and sends moves, buttons and scrolls as a mouse would, so a press can be held while the pointer
// moves (the compositor's own cursor commands only warp the cursor between presses). Each call returns once
// the compositor has taken its events (a round trip), and every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "process.hpp"

struct wl_display;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace bench {

class VirtualPointer {
 public:
  // Linux input event codes of the buttons.
  static constexpr std::uint32_t kLeft = 0x110;
  static constexpr std::uint32_t kRight = 0x111;
  enum class Axis : std::uint32_t { Vertical = 0, Horizontal = 1 };

  struct Options {
    std::string runtime_dir;  // the compositor's XDG_RUNTIME_DIR
    std::string display;      // its WAYLAND_DISPLAY
    std::uint32_t width = 0;  // the output's size: absolute moves are in its pixels
    std::uint32_t height = 0;
    std::chrono::milliseconds deadline = 5s;  // for the connection and for each round trip
  };
  using Result = std::expected<void, std::string>;

  // Connects (through the socket's full path: the test's environment stays as it is) and creates the
  // device on the compositor's default seat.
  static std::expected<VirtualPointer, std::string> create(const Options& o);
  // The same for a client environment as `Sway::client_env` gives it.
  static std::expected<VirtualPointer, std::string> create(const Env& client_env, std::uint32_t width,
                                                           std::uint32_t height);

  VirtualPointer(VirtualPointer&&) noexcept;
  VirtualPointer& operator=(VirtualPointer&&) noexcept;
  ~VirtualPointer();

  // The pointer to (x, y) in output pixels.
  Result move_to(double x, double y);
  Result press(std::uint32_t button = kLeft);
  Result release(std::uint32_t button = kLeft);
  // `count` presses and releases where the pointer is, sent together: a double click reaches the client
  // in one piece however busy it is.
  Result click(std::uint32_t button = kLeft, int count = 1);
  // One wheel step per `steps` (negative: up or left), 15 units each as a wheel reports them.
  Result scroll(Axis axis, int steps);
  // From the current point to (x, y) in `steps` equal moves with `pause` after each: a finger's or a
  // mouse's path rather than a jump.
  Result glide_to(double x, double y, int steps, std::chrono::milliseconds pause);
  [[nodiscard]] double x() const { return x_; }
  [[nodiscard]] double y() const { return y_; }

 private:
  struct DisplayDeleter {
    void operator()(wl_display* d) const;
  };
  struct ManagerDeleter {
    void operator()(zwlr_virtual_pointer_manager_v1* m) const;
  };
  struct PointerDeleter {
    void operator()(zwlr_virtual_pointer_v1* p) const;
  };

  VirtualPointer() = default;
  Result sync(const char* what);
  [[nodiscard]] std::uint32_t now_ms() const;

  // Declared in this order so the device goes before its manager and both before the connection.
  std::unique_ptr<wl_display, DisplayDeleter> display_;
  std::unique_ptr<zwlr_virtual_pointer_manager_v1, ManagerDeleter> manager_;
  std::unique_ptr<zwlr_virtual_pointer_v1, PointerDeleter> pointer_;
  std::uint32_t width_ = 0, height_ = 0;
  std::chrono::milliseconds deadline_{5000};
  std::chrono::steady_clock::time_point epoch_{};
  double x_ = 0, y_ = 0;
};

}  // namespace bench
