#pragma once
// Frame scheduling: dirty marking, the order surfaces are painted in, and frame pacing.
#include <optional>
#include <string>
#include <vector>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

// Prints "[ovk] render backend: <name>" the first time in the process; later calls do nothing.
void log_render_backend_once(const std::string& name);

enum class PaintResult { Painted, Skipped, BufferBusy };

// Paints one surface from a view tree. `callback` names the surface for its frame callback; secondary
// outputs pass none and request no callbacks.
PaintResult paint_surface(AppData& data, SurfaceState& s, const Element& view,
                          const std::optional<std::vector<Rect>>& input_region,
                          std::optional<SurfaceKey> callback);

// ABGR8888 when the compositor offers it (no channel swap), else ARGB8888.
[[nodiscard]] std::uint32_t shm_format(const AppData& data);

}  // namespace ovk::event_loop

namespace ovk::event_loop {

// True when OVK_PERF_WARN is set to something other than empty or "0"; read once per process.
bool perf_warn();
// The environment rule on its own, for tests.
bool perf_warn_from(const char* value);

// Whether the main surface may be repainted for this animation frame; prints the performance warnings.
bool perf_warn_animation(FramePacer& pacer, bool software, bool throttle, bool warn,
                         std::chrono::steady_clock::time_point now);

// A frame callback of the surface `key` completed.
void on_frame_done(AppData& data, SurfaceKey key);

}  // namespace ovk::event_loop
