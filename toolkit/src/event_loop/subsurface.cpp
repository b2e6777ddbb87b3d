#include "event_loop/subsurface.hpp"

#include <limits>
#include <set>

#include "draw/layout.hpp"
#include "event_loop/frame.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::event_loop {
namespace {

void remember_parent(std::vector<std::pair<SurfaceKey, wl_surface*>>& parents, SurfaceKey key,
                     wl_surface* s) {
  for (const auto& [k, _] : parents) {
    if (k == key) return;
  }
  parents.emplace_back(key, s);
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
  if (!live.canvas) {
    live.canvas.emplace(render::SoftwareCanvas(W, H));
    live.canvas->set_device_scale(static_cast<float>(p.scale));
  } else if (live.canvas->width() != W || live.canvas->height() != H) {
    live.canvas->resize(W, H);
    live.canvas->set_device_scale(static_cast<float>(p.scale));
  }
  render::Canvas& canvas = *live.canvas;
  canvas.reset_clip();
  canvas.clear_transparent();
  // A fresh pass each time: a subsurface keeps no records, maps or layers.
  draw::SurfaceLayout none;
  auto ctx = draw::layout::LayoutCtx::create(none, std::nullopt, std::nullopt, std::nullopt, false);
  draw::layout::paint_element(decl.view, canvas, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)},
                              ctx, 0);
  canvas.software()->copy_to_buffer(buffer->bytes, format == WL_SHM_FORMAT_ARGB8888);
  wl_surface* ws = live.surface.get();
  wl_surface_attach(ws, buffer->buffer, 0, 0);
  wl_surface_set_buffer_scale(ws, p.scale);
  wl_surface_damage_buffer(ws, 0, 0, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
  build_region(ws, data.globals.compositor.get(), std::vector<Rect>{}, p.scale);
  wl_surface_commit(ws);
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

void update_subsurfaces(AppData& data) {
  if (!data.globals.subcompositor || !data.main.configured) return;
  std::vector<SubsurfaceSpec> specs = data.app->subsurface_view();
  std::set<std::uint32_t> ids;
  for (const auto& s : specs) ids.insert(s.id);
  std::vector<std::pair<SurfaceKey, wl_surface*>> parents;

  for (auto it = data.subsurfaces.begin(); it != data.subsurfaces.end();) {
    if (ids.contains(it->first)) {
      ++it;
      continue;
    }
    if (auto p = subsurface_parent(data, it->second.parent))
      remember_parent(parents, it->second.parent, p->surface);
    it = data.subsurfaces.erase(it);
  }

  for (const SubsurfaceSpec& decl : specs) {
    auto parent = subsurface_parent(data, decl.parent);
    if (!parent) continue;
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
      it = data.subsurfaces.emplace(decl.id, std::move(live)).first;
      remember_parent(parents, decl.parent, parent->surface);
    }
    LiveSubsurface& live = it->second;
    const bool needs_paint = !live.painted || live.painted_width != parent->width ||
                             live.painted_height != parent->height ||
                             live.painted_version != decl.content_version;
    if (needs_paint) {
      // The GPU path joins here with the OpenGL ES back-end; until then every subsurface uses shared memory.
      paint_shm(data, live, decl, *parent);
      live.painted = true;
      live.painted_version = decl.content_version;
      live.painted_width = parent->width;
      live.painted_height = parent->height;
      remember_parent(parents, decl.parent, parent->surface);
    }
    if (live.x != decl.x || live.y != decl.y) {
      wl_subsurface_set_position(live.subsurface.get(), logical_position(decl.x, parent->scale),
                                 logical_position(decl.y, parent->scale));
      wl_surface_commit(live.surface.get());
      live.x = decl.x;
      live.y = decl.y;
      remember_parent(parents, decl.parent, parent->surface);
    }
  }
  for (const auto& [key, surface] : parents) wl_surface_commit(surface);
}

}  // namespace ovk::event_loop
