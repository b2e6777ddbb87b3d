/*
 * Turns redraw requests and frame callbacks into paints. Callbacks and mark_dirty only set flags;
 * AppData::frame later paints the main surface, then the secondary outputs, then the overlays,
 * from view trees that must already be cached. For each of them paint_surface chooses between GLES
 * and shared memory and between a full and a partial repaint, and its result decides whether the
 * surface stays dirty. While the application animates, a main callback leads either to a repaint
 * or to an empty commit that fetches the next callback.
 */
#include "event_loop/frame.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "draw/damage.hpp"
#include "event_loop/surface_paint.hpp"

#include "event_loop/focus.hpp"
#include "event_loop/handlers.hpp"
#include "event_loop/outgoing.hpp"
#include "event_loop/startup.hpp"

namespace ovk::event_loop {

FramePacer initial_last_frame() {
  using namespace std::chrono;
  FramePacer p;
  const auto now = steady_clock::now();
  // Backdated by the 33 ms throttle interval of perf_warn_animation, so the first animation frame
  // on the software renderer is not held back. A clock reading below 33 ms is kept as it is, so
  // the stored time never lies before the clock's epoch.
  p.last_frame = now.time_since_epoch() >= milliseconds(33) ? now - milliseconds(33) : now;
  return p;
}

void log_render_backend_once(const std::string& name) {
  static std::once_flag once;
  std::call_once(once, [&] { std::fprintf(stderr, "[ovk] render backend: %s\n", name.c_str()); });
}

bool perf_warn_from(const char* v) {
  // Only the exact string "0" switches the warnings off; "00" or "false" count as on.
  return v && *v && std::strcmp(v, "0") != 0;
}

bool perf_warn() {
  static const bool on = perf_warn_from(std::getenv("OVK_PERF_WARN"));
  return on;
}

bool perf_warn_animation(FramePacer& p, bool software, bool throttle, bool warn,
                         std::chrono::steady_clock::time_point now) {
  using namespace std::chrono;
  // Start of the current animation run; on_frame_done clears it when the application stops
  // animating, so the 3 s and 10 s limits measure one unbroken run.
  if (!p.animation_started) p.animation_started = now;
  if (warn) {
    // Each warning has its own latch and prints once per run, not at every frame past the limit.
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
  // A refused frame leaves last_frame alone, so the waiting time adds up: with callbacks 16 ms
  // apart, those at 16 and 32 ms are refused and the one at 48 ms passes.
  if (software && throttle && now - p.last_frame < milliseconds(33)) return false;
  p.last_frame = now;
  return true;
}

namespace {
// Keeps the frame clock running without painting: an empty commit with a new callback.
void rearm_main(AppData& data) {
  wl_surface* ws = data.main.surface();
  if (!ws) return;
  // The request belongs to the next commit, so it has to come before wl_surface_commit.
  handlers::request_frame_callback(data, ws, SurfaceKey::main());
  wl_surface_commit(ws);
  data.main.frame_pending = true;
}
}  // namespace

void on_frame_done(AppData& data, SurfaceKey key) {
  const bool animating = data.app->is_animating();
  if (!key.is_main()) {
    auto it = data.overlays.find(key.id);
    // The overlay may have been removed while its callback was still on the way.
    if (it == data.overlays.end()) return;
    it->second.frame_pending = false;
    // Overlays are marked at every callback; the deferral and the throttle below apply to the main
    // surface alone.
    if (animating) {
      data.overlays_flag = true;
      it->second.dirty = true;
      it->second.needs_relayout = true;
    }
    return;
  }
  data.main.frame_pending = false;
  if (!animating) {
    // The next animation starts with a fresh clock and may warn again.
    data.pacer.animation_started.reset();
    data.pacer.warned_long_animation = false;
    data.pacer.warned_software_animation = false;
    return;
  }
  if (data.app->defer_main_redraw()) {
    // Without a repaint nothing would commit the surface, no further callback would come and the
    // animation would stop. The empty commit makes sure the question is asked again at the next
    // one.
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
  // No target list means everything: both caches' flags and every surface.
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
      // Secondary outputs have no key of their own here and are marked together with the main
      // surface.
      for (auto& sec : secondaries) mark(sec.state);
    } else {
      // The flag is raised even when no overlay surface with this id exists.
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
  // Each surface's paint (buffer, damage, input region, callback, commit) starts with everything sent.
  if (main.paintable() && outgoing::make_room(*this)) {
    // Taken before the paint, because a layout pass inside it can renumber the nodes and clear
    // needs_relayout; after_layout_pass compares both with the state afterwards.
    const KeyedNodes before = keyed_nodes(main);
    const bool relayout = main.needs_relayout;
    const PaintResult r = paint_surface(*this, main, *view_cache, std::nullopt, SurfaceKey::main());
    // Only a busy buffer keeps the surface dirty, so the paint is tried again; a skipped paint
    // counts as done.
    main.dirty = main.buffers_held = r == PaintResult::BufferBusy;
    after_layout_pass(main, before, relayout);
    // Reports the main surface's first trip through paint_surface, whatever its result; later
    // calls return false.
    if (!first_frame) {
      first_frame = true;
      first = true;
    }
  }
  for (auto& sec : secondaries) {
    if (!sec.state.paintable()) continue;
    // With no room for more requests the pass ends here, and the surfaces not reached keep their
    // dirty flags for a later call.
    if (!outgoing::make_room(*this)) return first;
    const auto s = static_cast<std::uint32_t>(sec.state.effective_scale());
    // The application is asked for a view in buffer pixels: a 1280x720 output at scale 2 gets
    // 2560x1440.
    Element view = app->secondary_view(sec.state.logical_width * s, sec.state.logical_height * s);
    const PaintResult r = paint_surface(*this, sec.state, view, std::nullopt, std::nullopt);
    sec.state.dirty = sec.state.buffers_held = r == PaintResult::BufferBusy;
    // Secondary outputs pass no callback key, so no callback would ever clear this.
    sec.state.frame_pending = false;
  }
  if (!overlays.empty()) {
    for (const OverlaySpec& decl : *overlays_cache) {
      auto it = overlays.find(decl.id);
      if (it == overlays.end() || !it->second.paintable()) continue;
      if (!outgoing::make_room(*this)) return first;
      const KeyedNodes before = keyed_nodes(it->second);
      const bool relayout = it->second.needs_relayout;
      const PaintResult r =
          paint_surface(*this, it->second, decl.view, decl.input_region, SurfaceKey::overlay(decl.id));
      // Painting may call into the application; look the overlay up again before touching it.
      if (auto again = overlays.find(decl.id); again != overlays.end()) {
        again->second.dirty = again->second.buffers_held = r == PaintResult::BufferBusy;
        after_layout_pass(again->second, before, relayout);
      }
    }
  }
  return first;
}

namespace {
// The widget the surface's gesture holds pressed: its highlight is part of what a paint shows.
std::optional<draw::NodeIndex> pressed_of(const SurfaceState& s) {
  return s.input.gesture.pressed;
}
}  // namespace

PaintResult paint_surface(AppData& data, SurfaceState& s, const Element& view,
                          const std::optional<std::vector<Rect>>& input_region,
                          std::optional<SurfaceKey> callback) {
  const std::int32_t scale = s.effective_scale();
  if (s.logical_width == 0 || s.logical_height == 0) return PaintResult::Skipped;
  const std::uint32_t W = saturating_mul_u32(s.logical_width, static_cast<std::uint32_t>(scale));
  const std::uint32_t H = saturating_mul_u32(s.logical_height, static_cast<std::uint32_t>(scale));
  settle_renderer(data);
  wl_surface* ws = s.surface();
  // Tried until it works or fails once: egl_failed keeps later paints on shared memory. On success
  // the pool and canvas go, since this surface no longer paints through them.
  if (ws && data.egl && !s.egl_surface && !s.egl_failed) {
    // The window surface is made at the first paint, once the buffer size is known.
    auto es = data.egl->create_window_surface(ws, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
    if (es) {
      s.egl_surface = std::move(*es);
      s.pool.reset();
      s.canvas.reset();
    } else {
      std::fprintf(stderr, "[ovk] eglCreateWindowSurface failed: %s — using SHM\n", es.error().c_str());
      s.egl_failed = true;
    }
  }
  const draw::damage::Tracked now{s.focus, s.hovered, pressed_of(s)};
  const bool full_redraw = s.needs_relayout;
  // A highlight change alone repaints only the widgets it touched, while that stays below half the buffer.
  auto decision = draw::damage::Repaint::Full;
  std::vector<Rect> damage;
  // Any condition that rules out a partial repaint, such as a due layout, leaves the decision at
  // Full.
  if (draw::damage::partial_allowed(s.canvas.has_value(), s.canvas ? s.canvas->width() : 0,
                                    s.canvas ? s.canvas->height() : 0, W, H, full_redraw, s.layout)) {
    damage = draw::damage::tracked_damage(s.layout, now, W, H);
    decision = draw::damage::choose(damage, W, H);
  }
  // Returns before any commit, so no frame callback is requested either.
  if (decision == draw::damage::Repaint::Nothing) return PaintResult::Skipped;
  const Color background{0, 0, 0, 0};

  if (ws && data.egl && s.egl_surface) {
    // eglSwapBuffers commits the surface itself, so the input region and callback request are
    // handed to the painter as a hook instead of following the paint. The shared-memory path
    // passes the region as an argument, and its hook only requests the callback.
    const auto hook = [&](wl_surface* w) {
      build_region(w, data.globals.compositor.get(), input_region, scale);
      if (callback) handlers::request_frame_callback(data, w, *callback);
    };
    if (decision == draw::damage::Repaint::Partial) {
      repaint_gles_damage(s, *data.egl, view, background, std::move(damage), W, H, scale, now, hook);
      return PaintResult::Painted;
    }
    const bool painted = repaint_gles_full(s, *data.egl, view, data.debug_layout, W, H, scale, now, hook);
    return painted ? PaintResult::Painted : PaintResult::Skipped;
  }
  if (!ws || !s.pool) return PaintResult::Skipped;

  const std::uint32_t format = shm_format(data);
  const bool swap = format == WL_SHM_FORMAT_ARGB8888;
  const auto hook = [&](wl_surface* surface) {
    if (callback) handlers::request_frame_callback(data, surface, *callback);
  };
  // The list may hold rectangles although choose settled on a full repaint; an empty list goes
  // with every decision other than Partial.
  if (decision != draw::damage::Repaint::Partial) damage.clear();
  return repaint_shm(s, data.globals.compositor.get(), view, background, input_region, format, swap,
                     std::move(damage), W, H, scale, now, data.debug_layout, hook)
             ? PaintResult::Painted
             : PaintResult::BufferBusy;
}

std::uint32_t shm_format(const AppData& data) {
  const auto& f = data.globals.shm_formats;
  // wl_shm requires every compositor to support ARGB8888, so the fallback needs no look at the
  // list.
  return std::find(f.begin(), f.end(), WL_SHM_FORMAT_ABGR8888) != f.end() ? WL_SHM_FORMAT_ABGR8888
                                                                          : WL_SHM_FORMAT_ARGB8888;
}

}  // namespace ovk::event_loop
