#include "event_loop/subsurface.hpp"

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "draw/layout.hpp"
#include "event_loop/frame.hpp"
#include "event_loop/outgoing.hpp"
#include "event_loop/startup.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"
#include "ovk/theme/fonts.hpp"

namespace ovk::event_loop {
namespace {

// The step of the GPU path that end-to-end tests make fail, so that the shared-memory fallback can be
// seen on a compositor where EGL works. Tests only: OVK_TEST_SUBSURFACE_GPU_FAULT names the step
// ("create", "current" or "swap"); anything else injects nothing.
enum class GpuFault : std::uint8_t { None, Create, MakeCurrent, Swap };

GpuFault gpu_fault_from(const char* value) {
  if (!value) return GpuFault::None;
  const std::string_view v = value;
  if (v == "create") return GpuFault::Create;
  if (v == "current") return GpuFault::MakeCurrent;
  if (v == "swap") return GpuFault::Swap;
  return GpuFault::None;
}

GpuFault injected_fault() {
  static const GpuFault fault = gpu_fault_from(std::getenv("OVK_TEST_SUBSURFACE_GPU_FAULT"));
  return fault;
}

void remember_parent(std::vector<std::pair<SurfaceKey, wl_surface*>>& parents, SurfaceKey key,
                     wl_surface* s) {
  for (const auto& [k, _] : parents) {
    if (k == key) return;
  }
  parents.emplace_back(key, s);
}

// A canvas of W × H at the parent's scale, made or resized as needed; a new one gets the theme's fonts.
// The scale is set on every paint, not only with the size: a scale change can keep the physical size
// (720 × 1440 at scale 1, then 360 × 720 at scale 2), and the GPU canvas is shared by every subsurface.
template <typename MakeFn>
render::Canvas& sized_canvas(std::optional<render::Canvas>& canvas, std::uint32_t W, std::uint32_t H,
                             std::int32_t scale, MakeFn&& make) {
  if (!canvas) {
    canvas.emplace(make());
    if (auto fonts = theme::theme_fonts()) canvas->set_font_registry(std::move(fonts));
  } else if (canvas->width() != W || canvas->height() != H) {
    canvas->resize(W, H);
  }
  canvas->set_device_scale(static_cast<float>(scale));
  return *canvas;
}

void paint_view(render::Canvas& canvas, const Element& view, std::uint32_t W, std::uint32_t H) {
  canvas.reset_clip();
  canvas.clear_transparent();
  // A fresh pass each time: a subsurface keeps no records, maps or layers.
  draw::SurfaceLayout none;
  auto ctx = draw::layout::LayoutCtx::create(none, std::nullopt, std::nullopt, std::nullopt, false);
  ctx.check_text_overflow = draw::layout::text_overflow_reports_on();
  draw::layout::paint_element(view, canvas, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)}, ctx, 0);
  draw::layout::report_text_overflows(ctx.text_overflows);
}

void paint_shm(AppData& data, LiveSubsurface& live, const SubsurfaceSpec& decl, const SubsurfaceParent& p) {
  const std::uint32_t W = p.width, H = p.height;
  if (!live.pool || live.painted_width != W || live.painted_height != H) {
    auto pool = platform::SlotPool::create(data.globals.shm.get(), std::size_t{W} * 4 * H);
    if (!pool) return;
    live.pool = std::move(*pool);
  }
  const std::uint32_t format = shm_format(data);
  auto buffer = live.pool->take(W, H, W * 4, format);
  if (!buffer) return;
  render::Canvas& canvas =
      sized_canvas(live.canvas, W, H, p.scale, [&] { return render::Canvas(render::SoftwareCanvas(W, H)); });
  // Every paint is whole, so without a channel swap the canvas draws straight into the buffer.
  const bool swap = format == WL_SHM_FORMAT_ARGB8888;
  if (!swap) canvas.software()->draw_into(buffer->bytes, buffer->zeroed);
  paint_view(canvas, decl.view, W, H);
  if (swap) canvas.software()->copy_to_buffer(buffer->bytes, true);
  wl_surface* ws = live.surface.get();
  wl_surface_attach(ws, buffer->buffer, 0, 0);
  wl_surface_set_buffer_scale(ws, p.scale);
  wl_surface_damage_buffer(ws, 0, 0, render::saturate_cast<std::int32_t>(double(W)),
                           render::saturate_cast<std::int32_t>(double(H)));
  build_region(ws, data.globals.compositor.get(), std::vector<Rect>{}, p.scale);
  wl_surface_commit(ws);
}

// Why the GPU path gave up, as the one line reported for the subsurface.
struct GpuFailure {
  bool creation = false;
  std::string cause;
};

std::expected<void, GpuFailure> paint_gpu(AppData& data, LiveSubsurface& live, const SubsurfaceSpec& decl,
                                          const SubsurfaceParent& p) {
  const egl_context::EglContext& egl = *data.egl;
  const std::uint32_t W = p.width, H = p.height;
  const auto w = render::saturate_cast<std::int32_t>(double(W));
  const auto h = render::saturate_cast<std::int32_t>(double(H));
  wl_surface* ws = live.surface.get();
  const GpuFault fault = injected_fault();
  if (!live.egl_surface || live.painted_width != W || live.painted_height != H) {
    // The old window surface lives on the same wl_surface: it goes before the new one is made.
    live.egl_surface.reset();
    auto es = fault == GpuFault::Create
                  ? std::unexpected(std::string("wl_egl_window::new: injected test fault"))
                  : egl.create_window_surface(ws, w, h);
    if (!es) return std::unexpected(GpuFailure{true, es.error()});
    live.egl_surface = std::move(*es);
  }
  auto current = fault == GpuFault::MakeCurrent
                     ? std::unexpected(std::string("eglMakeCurrent: injected test fault"))
                     : egl.make_current(*live.egl_surface);
  if (!current) return std::unexpected(GpuFailure{false, current.error()});
  render::Canvas& canvas = sized_canvas(data.subsurface_canvas, W, H, p.scale, [&] {
    return render::Canvas(render::GlesCanvas(egl.gl(), egl.gles3(), W, H));
  });
  // GL custom paints draw with the context their canvas holds; a canvas without one skips them.
  canvas.gles()->set_egl_context(&egl);
  paint_view(canvas, decl.view, W, H);
  canvas.gles()->present();
  wl_surface_set_buffer_scale(ws, p.scale);
  build_region(ws, data.globals.compositor.get(), std::vector<Rect>{}, p.scale);
  const egl_context::EglRect whole{0, 0, w, h};
  auto swapped = fault == GpuFault::Swap
                     ? std::unexpected(std::string("eglSwapBuffers: injected test fault"))
                     : egl.swap_buffers_with_damage(*live.egl_surface, std::span(&whole, 1));
  if (!swapped) return std::unexpected(GpuFailure{false, swapped.error()});
  return {};
}

void report(const GpuFailure& f) {
  if (f.creation) {
    std::fprintf(stderr, "ovk: subsurface EGL surface creation failed: %s\n", f.cause.c_str());
  } else {
    std::fprintf(stderr, "ovk: subsurface GPU paint failed: %s\n", f.cause.c_str());
  }
  std::fputs("ovk: painting that subsurface through shared memory from now on\n", stderr);
}

// GPU when asked for and possible; a first failure moves the subsurface to shared memory for good, and
// it is painted that way at once rather than left empty until its content changes again.
void paint(AppData& data, LiveSubsurface& live, const SubsurfaceSpec& decl, const SubsurfaceParent& p) {
  settle_renderer(data);
  if (decl.use_gpu && data.egl && !live.gpu_failed) {
    auto r = paint_gpu(data, live, decl, p);
    if (r) return;
    report(r.error());
    live.gpu_failed = true;
    live.egl_surface.reset();
  }
  paint_shm(data, live, decl, p);
}

}  // namespace

std::optional<SubsurfaceParent> subsurface_parent(const AppData& data, SurfaceKey key) {
  const SurfaceState* st = nullptr;
  if (key.is_main()) {
    st = &data.main;
  } else if (auto it = data.overlays.find(key.id); it != data.overlays.end()) {
    st = &it->second;
  }
  if (!st || !st->configured || st->logical_width == 0 || st->logical_height == 0 || !st->surface()) {
    return std::nullopt;
  }
  const std::int32_t s = st->effective_scale();
  return SubsurfaceParent{st->surface(), saturating_mul_u32(st->logical_width, static_cast<std::uint32_t>(s)),
                          saturating_mul_u32(st->logical_height, static_cast<std::uint32_t>(s)), s};
}

void drop_subsurfaces_of(AppData& data, SurfaceKey parent) {
  std::erase_if(data.subsurfaces, [parent](const auto& kv) { return kv.second.parent == parent; });
}

void update_subsurfaces(AppData& data) {
  if (!data.globals.subcompositor || !data.main.configured) return;
  std::vector<SubsurfaceSpec> wanted = data.app->subsurface_view();
  std::set<std::uint32_t> ids;
  for (const auto& s : wanted) ids.insert(s.id);
  std::vector<std::pair<SurfaceKey, wl_surface*>> parents;

  for (auto it = data.subsurfaces.begin(); it != data.subsurfaces.end();) {
    if (ids.contains(it->first)) {
      ++it;
      continue;
    }
    if (!outgoing::make_room(data)) return;
    if (auto p = subsurface_parent(data, it->second.parent))
      remember_parent(parents, it->second.parent, p->surface);
    it = data.subsurfaces.erase(it);
  }

  for (const SubsurfaceSpec& decl : wanted) {
    auto parent = subsurface_parent(data, decl.parent);
    if (!parent) continue;
    if (!outgoing::make_room(data)) return;
    auto it = data.subsurfaces.find(decl.id);
    if (it == data.subsurfaces.end()) {
      LiveSubsurface live;
      live.surface.reset(wl_compositor_create_surface(data.globals.compositor.get()));
      live.subsurface.reset(wl_subcompositor_get_subsurface(data.globals.subcompositor.get(),
                                                            live.surface.get(), parent->surface));
      wl_subsurface_set_desync(live.subsurface.get());
      wl_subsurface_set_position(live.subsurface.get(), logical_position(decl.x, parent->scale),
                                 logical_position(decl.y, parent->scale));
      live.parent = decl.parent;
      live.x = decl.x;
      live.y = decl.y;
      live.scale = parent->scale;
      it = data.subsurfaces.emplace(decl.id, std::move(live)).first;
      remember_parent(parents, decl.parent, parent->surface);
    }
    LiveSubsurface& live = it->second;
    // A scale change can keep the physical size: the buffer scale and the logical position still change.
    const bool rescaled = live.scale != parent->scale;
    const bool needs_paint = !live.painted || live.painted_width != parent->width ||
                             live.painted_height != parent->height || rescaled ||
                             live.painted_version != decl.content_version;
    if (needs_paint) {
      paint(data, live, decl, *parent);
      live.painted = true;
      live.painted_version = decl.content_version;
      live.painted_width = parent->width;
      live.painted_height = parent->height;
      remember_parent(parents, decl.parent, parent->surface);
    }
    if (live.x != decl.x || live.y != decl.y || rescaled) {
      wl_subsurface_set_position(live.subsurface.get(), logical_position(decl.x, parent->scale),
                                 logical_position(decl.y, parent->scale));
      wl_surface_commit(live.surface.get());
      live.x = decl.x;
      live.y = decl.y;
      live.scale = parent->scale;
      remember_parent(parents, decl.parent, parent->surface);
    }
  }
  for (const auto& [key, surface] : parents) wl_surface_commit(surface);
}

}  // namespace ovk::event_loop
