#pragma once
// The compositor's globals: what the registry advertised, and binding them within the accepted versions.
#include <wayland-client.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ovk::event_loop {

struct AppData;

struct GlobalInfo {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

// Lives outside AppData: it exists before the loop state and outlives it, as the registry does.
struct Registry {
  wl_registry* registry = nullptr;
  std::vector<GlobalInfo> globals;
  AppData* data = nullptr;  // set once the loop state exists; later globals are handed to it
};

// The version to bind a global at: the smaller of what is advertised and the highest accepted, never above
// what our generated protocol code knows. Errors carry "NotPresent" or "UnsupportedVersion".
[[nodiscard]] std::expected<std::uint32_t, std::string> choose_version(
    std::optional<std::uint32_t> advertised, std::uint32_t lowest, std::uint32_t highest,
    std::uint32_t known);

struct BoundGlobal {
  void* proxy = nullptr;
  std::uint32_t version = 0;
  std::uint32_t name = 0;
};

// Binds the first advertised global of this interface.
[[nodiscard]] std::expected<BoundGlobal, std::string> bind_global(const Registry& reg,
                                                                  const wl_interface* iface,
                                                                  std::uint32_t lowest,
                                                                  std::uint32_t highest);
// Binds one advertised global by its registry entry (seats and outputs, of which there may be several).
[[nodiscard]] std::expected<BoundGlobal, std::string> bind_entry(const Registry& reg, const GlobalInfo& g,
                                                                 const wl_interface* iface,
                                                                 std::uint32_t lowest, std::uint32_t highest);

void add_registry_listener(Registry& reg);

}  // namespace ovk::event_loop
