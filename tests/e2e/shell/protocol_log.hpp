#pragma once
// The client side of libwayland's protocol log (WAYLAND_DEBUG=client on the shell's standard error): its
// lines as events, and which of them drew the shell's main surface.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris::e2e {

struct ProtocolEvent {
  double ms = 0;
  bool request = false;  // sent by the shell ("->"), else an event it received
  std::string object;    // "wl_surface@12"
  std::string name;      // "commit"
  std::string args;
};

// The lines of the log that are protocol messages: "[1234567.890]  -> wl_surface@12.commit()".
[[nodiscard]] std::vector<ProtocolEvent> protocol_events(std::string_view log);

// How many commits the log holds, counted without parsing it.
[[nodiscard]] std::size_t commits_in(std::string_view log);

// The main surface: the wl_surface the toolkit's main layer surface was made for ("wl_surface@12").
[[nodiscard]] std::optional<std::string> main_surface(const std::vector<ProtocolEvent>& events);

// The layer surfaces the shell made for its overlays ("zwlr_layer_surface_v1@45"), in the order it made them.
[[nodiscard]] std::vector<std::string> overlay_layers(const std::vector<ProtocolEvent>& events);
// The objects of `interface` ("wl_subsurface") the shell made, in the order it made them.
[[nodiscard]] std::vector<std::string> objects_made(const std::vector<ProtocolEvent>& events,
                                                    const std::string& interface);
// Whether the shell destroyed `object` after the event that made it (object numbers are used again later).
[[nodiscard]] bool destroyed(const std::vector<ProtocolEvent>& events, const std::string& object);

// Buffers the shell attached to `surface`.
[[nodiscard]] std::size_t attaches_to(const std::vector<ProtocolEvent>& events, const std::string& surface);
// Buffers the shell attached to any surface but `surface`.
[[nodiscard]] std::size_t attaches_besides(const std::vector<ProtocolEvent>& events, const std::string& surface);
// Buffers the shell attached to `surface` while it held that surface back for the motion of others: after
// the first buffer of any other surface and before the last frame request that `surface` sent with no
// buffer attached since its previous commit (the frame clock kept running without a new picture).
[[nodiscard]] std::size_t attaches_while_held(const std::vector<ProtocolEvent>& events, const std::string& surface);

}  // namespace halvoris::e2e
