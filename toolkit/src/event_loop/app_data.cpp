/*
 * Applies the sizes and buffer scales that the compositor announces to the loop's surfaces. A
 * configure stores the logical size, and a later scale change multiplies that stored size again,
 * so both paths arrive at physical pixels, check them against one byte limit and then resize the
 * EGL window or replace the shared-memory pool. Neither path paints: they leave the surface dirty
 * and in need of relayout. For the main surface the AppData methods also pass the physical size on
 * to the application and raise the view and overlay flags.
 */
#include "event_loop/app_data.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "input/pointer/tooltip.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::event_loop {
namespace {

// Inclusive limit at 4 bytes per pixel: 8192×8192 needs exactly this many bytes and still passes.
constexpr std::uint64_t kMaxBufferBytes = 268435456;  // 256 MiB

}  // namespace

void on_configure(SurfaceState& s, wl_shm* shm, std::uint32_t w, std::uint32_t h) {
  const auto scale = static_cast<std::uint32_t>(s.effective_scale());
  const std::uint32_t pw = saturating_mul_u32(w, scale);
  const std::uint32_t ph = saturating_mul_u32(h, scale);
  const std::uint64_t bytes = std::uint64_t{pw} * ph * 4;
  // Returning here leaves the surface as it was, with its earlier size, buffers and flags.
  if (pw == 0 || ph == 0 || bytes > kMaxBufferBytes) {
    std::fprintf(stderr, "[ovk] on_configure: size %u×%u (physical %u×%u) out of range — ignoring\n", w, h,
                 pw, ph);
    return;
  }
  // A configure of the size already in force keeps the pool, so buffers the compositor still holds
  // stay valid (compositors re-send configures whenever they rearrange layers).
  const bool same_size = s.pool && w == s.logical_width && h == s.logical_height;
  if (s.egl_surface) {
    s.egl_surface->resize(static_cast<std::int32_t>(pw), static_cast<std::int32_t>(ph));
  } else if (shm && !same_size) {
    auto pool = platform::SlotPool::create(shm, bytes);
    if (!pool) {
      std::fprintf(stderr,
                   s.pool ? "[ovk] SlotPool resize failed: %s — keeping previous allocation\n"
                          : "[ovk] SlotPool init failed: %s\n",
                   pool.error().c_str());
      return;
    }
    s.pool = std::move(*pool);
  }
  // Recorded only after the early returns, so when a new pool cannot be made the old logical size
  // stays together with the old pool.
  s.logical_width = w;
  s.logical_height = h;
  if (wl_surface* ws = s.surface()) wl_surface_set_buffer_scale(ws, static_cast<std::int32_t>(scale));
  s.configured = true;
  s.dirty = true;
  s.needs_relayout = true;
}

// Returns the new physical size, or nothing when the scale is unchanged or refused, which callers
// take as no change. For example, 800×600 going from scale 1 to 2 gives 1600×1200 and 7,680,000
// bytes.
std::optional<std::pair<std::uint32_t, std::uint32_t>> recreate_pool(SurfaceState& s, wl_shm* shm,
                                                                     std::int32_t scale) {
  if (scale == s.buffer_scale) return std::nullopt;
  const std::int32_t previous = s.buffer_scale;
  // Stored before effective_scale() is read, so the sizes below are worked out for the new scale;
  // a refusal puts the previous value back.
  s.buffer_scale = scale;
  const auto sc = static_cast<std::uint32_t>(s.effective_scale());
  const std::uint32_t pw = saturating_mul_u32(s.logical_width, sc);
  const std::uint32_t ph = saturating_mul_u32(s.logical_height, sc);
  const std::uint64_t bytes = std::uint64_t{pw} * ph * 4;
  // The same bounds as a configure: a scale that would need more than 256 MiB is refused.
  if (bytes > kMaxBufferBytes) {
    std::fprintf(stderr, "[ovk] on_configure: size %u×%u (physical %u×%u) out of range — ignoring\n",
                 s.logical_width, s.logical_height, pw, ph);
    s.buffer_scale = previous;
    return std::nullopt;
  }
  if (wl_surface* ws = s.surface()) wl_surface_set_buffer_scale(ws, s.effective_scale());
  // Text and every scaled length follow the canvas's scale; a change that keeps the physical size
  // leaves the canvas its size, so painting alone would not bring the scale over.
  if (s.canvas) s.canvas->set_device_scale(static_cast<float>(s.effective_scale()));
  // With a logical size of 0 there is nothing to allocate: the scale is kept and a later
  // on_configure makes the buffers for it.
  if (s.egl_surface && bytes > 0) {
    s.egl_surface->resize(static_cast<std::int32_t>(pw), static_cast<std::int32_t>(ph));
  } else if (shm && bytes > 0) {
    auto pool = platform::SlotPool::create(shm, bytes);
    if (pool) {
      s.pool = std::move(*pool);
    } else {
      std::fprintf(stderr, "[ovk] SlotPool resize failed: %s — keeping previous allocation\n",
                   pool.error().c_str());
    }
  }
  if (s.canvas && bytes > 0 && (s.canvas->width() != pw || s.canvas->height() != ph)) {
    s.canvas->resize(pw, ph);
  }
  s.dirty = true;
  s.needs_relayout = true;
  return std::pair{pw, ph};
}

// Absent rects and an empty list differ: a null region lets the whole surface take input, while an
// empty region takes none.
void build_region(wl_surface* surface, wl_compositor* compositor,
                  const std::optional<std::vector<Rect>>& rects, std::int32_t scale) {
  if (!surface) return;
  if (!rects) {
    wl_surface_set_input_region(surface, nullptr);
    return;
  }
  // The rects are in physical pixels but Wayland regions use surface-local units, so at scale 2 a
  // rect at 30,20 sized 100×40 becomes 15,10 sized 50×20.
  const float s = static_cast<float>(scale > 1 ? scale : 1);
  wl_region* region = wl_compositor_create_region(compositor);
  for (const Rect& r : *rects) {
    using render::round_saturate;
    wl_region_add(region, round_saturate<std::int32_t>(r.x / s), round_saturate<std::int32_t>(r.y / s),
                  round_saturate<std::int32_t>(r.width / s), round_saturate<std::int32_t>(r.height / s));
  }
  wl_surface_set_input_region(surface, region);
  // The compositor copies the region when it is set, so the object can go at once.
  wl_region_destroy(region);
}

void AppData::configure_main_surface(std::uint32_t w, std::uint32_t h) {
  on_configure(main, globals.shm.get(), w, h);
  if (a11y) {
    // Physical pixels, like every other rectangle the bridge publishes.
    const double s = main.effective_scale();
    const a11y::Bounds window{0, 0, w * s, h * s};
    a11y->adapter().set_root_window_bounds(window, window);
    a11y->adapter().update_window_focus_state(true);
  }
  if (startup_token) {
    // Taken out before use, so the token is spent by the first configure and later ones do not
    // activate the surface again.
    std::string token = std::move(*startup_token);
    startup_token.reset();
    if (globals.activation && main.surface()) {
      xdg_activation_v1_activate(globals.activation.get(), token.c_str(), main.surface());
    }
  }
  const auto s = static_cast<std::uint32_t>(main.effective_scale());
  render::set_ui_scale(static_cast<float>(s));
  app->resized(w * s, h * s);
  view_flag = true;
  overlays_flag = true;
}

}  // namespace ovk::event_loop

namespace ovk::event_loop {

void AppData::scale_factor_changed(const SurfaceLink& link, std::int32_t scale) {
  // A scale below 1 or a link without a surface state is ignored.
  if (scale <= 0 || !link.state) return;
  const std::optional<SurfaceKey> key = link.key;
  // A tooltip's chip was placed and sized for the old scale.
  const auto drop_tooltips = [this] {
    input::pointer::tooltip::hide(pointer);
    overlays_flag = true;
  };
  if (key && key->is_main()) {
    if (auto size = recreate_pool(main, globals.shm.get(), scale)) {
      drop_tooltips();
      render::set_ui_scale(static_cast<float>(scale));
      app->resized(size->first, size->second);
      view_flag = true;
      overlays_flag = true;
    }
    return;
  }
  if (key) {
    if (recreate_pool(*link.state, globals.shm.get(), scale)) drop_tooltips();
    return;
  }
  // A surface without a key gets its new buffers but leaves the tooltip and the overlay flag
  // alone.
  recreate_pool(*link.state, globals.shm.get(), scale);
}

}  // namespace ovk::event_loop
