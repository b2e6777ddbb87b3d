#include "event_loop/frame.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "event_loop/handlers.hpp"

namespace ovk::event_loop {

FramePacer initial_last_frame() {
  using namespace std::chrono;
  FramePacer p;
  const auto now = steady_clock::now();
  p.last_frame = now.time_since_epoch() >= milliseconds(33) ? now - milliseconds(33) : now;
  return p;
}

void log_render_backend_once(const std::string& name) {
  static std::once_flag once;
  std::call_once(once, [&] { std::fprintf(stderr, "[ovk] render backend: %s\n", name.c_str()); });
}

bool perf_warn_from(const char* v) {
  return v && *v && std::strcmp(v, "0") != 0;
}

bool perf_warn() {
  static const bool on = perf_warn_from(std::getenv("OVK_PERF_WARN"));
  return on;
}

bool perf_warn_animation(FramePacer& p, bool software, bool throttle, bool warn,
                         std::chrono::steady_clock::time_point now) {
  using namespace std::chrono;
  if (!p.animation_started) p.animation_started = now;
  if (warn) {
    if (!p.warned_long_animation && now - *p.animation_started >= seconds(10)) {
      std::fputs(
          "[ovk][perf] App::is_animating() has stayed true for 10s — a settled animation must return false, "
          "or the "
          "loop redraws at the display rate forever (battery drain).\n",
          stderr);
      p.warned_long_animation = true;
    }
    if (software && !p.warned_software_animation && now - *p.animation_started >= seconds(3)) {
      std::fputs(
          "[ovk][perf] continuous animation on the software renderer — sustained CPU with no GPU offload "
          "(costly "
          "on mobile). Prefer event-driven redraws, or a GLES-capable compositor.\n",
          stderr);
      p.warned_software_animation = true;
    }
  }
  if (software && throttle && now - p.last_frame < milliseconds(33)) return false;
  p.last_frame = now;
  return true;
}

namespace {
// Keeps the frame clock running without painting: an empty commit with a new callback.
void rearm_main(AppData& data) {
  wl_surface* ws = data.main.surface();
  if (!ws) return;
  handlers::request_frame_callback(data, ws, SurfaceKey::main());
  wl_surface_commit(ws);
  data.main.frame_pending = true;
}
}  // namespace

void on_frame_done(AppData& data, SurfaceKey key) {
  const bool animating = data.app->is_animating();
  if (!key.is_main()) {
    auto it = data.overlays.find(key.id);
    if (it == data.overlays.end()) return;
    it->second.frame_pending = false;
    if (animating) {
      data.overlays_flag = true;
      it->second.dirty = true;
      it->second.needs_relayout = true;
    }
    return;
  }
  data.main.frame_pending = false;
  if (!animating) {
    data.pacer.animation_started.reset();
    data.pacer.warned_long_animation = false;
    data.pacer.warned_software_animation = false;
    return;
  }
  if (data.app->defer_main_redraw()) {
    rearm_main(data);
  } else if (perf_warn_animation(data.pacer, data.software_only, true, perf_warn(),
                                 std::chrono::steady_clock::now())) {
    data.view_flag = true;
    data.main.dirty = true;
    data.main.needs_relayout = true;
  } else {
    rearm_main(data);
  }
}

void AppData::mark_dirty(RedrawTargets targets) {
  auto mark = [](SurfaceState& s) {
    s.dirty = true;
    s.needs_relayout = true;
  };
  if (!targets) {
    view_flag = true;
    overlays_flag = true;
    mark(main);
    for (auto& [id, s] : overlays) mark(s);
    for (auto& sec : secondaries) mark(sec.state);
    return;
  }
  for (const SurfaceKey& k : *targets) {
    if (k.is_main()) {
      view_flag = true;
      mark(main);
      for (auto& sec : secondaries) mark(sec.state);
    } else {
      overlays_flag = true;
      if (auto it = overlays.find(k.id); it != overlays.end()) mark(it->second);
    }
  }
}

bool AppData::frame() {
  if (!view_cache) {
    std::fputs("view cache populated\n", stderr);
    std::abort();
  }
  if (!overlays_cache) {
    std::fputs("overlays cache populated\n", stderr);
    std::abort();
  }
  bool first = false;
  if (main.paintable()) {
    paint_surface(*this, main, *view_cache, std::nullopt, SurfaceKey::main());
    main.dirty = false;
    if (!first_frame) {
      first_frame = true;
      first = true;
    }
  }
  for (auto& sec : secondaries) {
    if (!sec.state.paintable()) continue;
    const auto s = static_cast<std::uint32_t>(sec.state.effective_scale());
    Element view = app->secondary_view(sec.state.logical_width * s, sec.state.logical_height * s);
    paint_surface(*this, sec.state, view, std::nullopt, std::nullopt);
    sec.state.dirty = false;
    sec.state.frame_pending = false;
  }
  if (!overlays.empty()) {
    for (const OverlaySpec& spec : *overlays_cache) {
      auto it = overlays.find(spec.id);
      if (it == overlays.end() || !it->second.paintable()) continue;
      paint_surface(*this, it->second, spec.view, spec.input_region, SurfaceKey::overlay(spec.id));
      // Painting may call into the application; look the overlay up again before touching it.
      if (auto again = overlays.find(spec.id); again != overlays.end()) again->second.dirty = false;
    }
  }
  return first;
}

void paint_surface(AppData&, SurfaceState& s, const Element&, const std::optional<std::vector<Rect>>&,
                   std::optional<SurfaceKey>) {
  // Drawing arrives with the canvas; until then a paint only settles the flags it owns.
  s.needs_relayout = false;
}

}  // namespace ovk::event_loop
