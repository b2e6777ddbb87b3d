#pragma once
// A keyboard device of the compositor's seat, driven by the test from a connection it keeps open: a key
// reaches the focused client within one round trip of the test's asking, where a program started for
// each key (wtype) first has to connect and hand over its keymap. Its keymap is the plain US layout.
// Each call returns once the compositor has taken its events, and every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "process.hpp"

namespace bench {

class VirtualKeyboard {
 public:
  // Linux input event codes.
  static constexpr std::uint32_t kEscape = 1;

  using Result = std::expected<void, std::string>;

  // Connects to the compositor named by a client environment (as `Sway::client_env` gives it) and creates
  // the device on its first seat.
  static std::expected<VirtualKeyboard, std::string> create(const Env& client_env,
                                                            std::chrono::milliseconds deadline = 5s);

  VirtualKeyboard(VirtualKeyboard&&) noexcept;
  VirtualKeyboard& operator=(VirtualKeyboard&&) noexcept;
  ~VirtualKeyboard();

  // A press and a release of `key`, sent together.
  Result tap(std::uint32_t key);

  // The connection and its objects; the listeners need its name.
  struct Connection;

 private:
  VirtualKeyboard() = default;
  std::unique_ptr<Connection> c_;
};

}  // namespace bench
