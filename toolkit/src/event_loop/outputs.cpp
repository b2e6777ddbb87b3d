#include "event_loop/outputs.hpp"

#include <algorithm>
#include <vector>

#include "event_loop/handlers.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/subsurface.hpp"
#include "input/contact.hpp"

namespace ovk::event_loop {
namespace {

std::uint32_t anchor_bits(const Anchors& a) {
  return (a.top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : 0) |
         (a.bottom ? ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM : 0) |
         (a.left ? ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT : 0) |
         (a.right ? ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT : 0);
}

// Layer shell below version 4 knows no on-demand keyboard interactivity (value 2): there a
// non-exclusive surface asks for none.
std::uint32_t keyboard_interactivity(bool exclusive, std::uint32_t shell_version) {
  if (exclusive) return ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
  return shell_version >= 4 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                            : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
}

LayerRole create_layer(AppData& data, const LayerSpec& decl, SurfaceKey key, wl_output* output) {
  LayerRole l;
  l.surface.reset(wl_compositor_create_surface(data.globals.compositor.get()));
  l.layer.reset(zwlr_layer_shell_v1_get_layer_surface(data.globals.layer_shell.get(), l.surface.get(), output,
                                                      decl.layer, decl.name_space));
  handlers::attach_layer_listener(data, l, key);
  zwlr_layer_surface_v1_set_exclusive_zone(l.layer.get(), decl.exclusive_zone);
  zwlr_layer_surface_v1_set_anchor(l.layer.get(), anchor_bits(decl.anchors));
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      l.layer.get(), keyboard_interactivity(decl.keyboard_exclusive, data.globals.layer_shell_version));
  zwlr_layer_surface_v1_set_size(l.layer.get(), decl.width, decl.height);
  wl_surface_commit(l.surface.get());
  return l;
}

LayerSpec main_layer_spec() {
  return LayerSpec{kMainLayerNamespace, 0, 0, -1, 0, Anchors{true, true, true, true}, false};
}

}  // namespace

bool realize_layer_surface(AppData& data, SurfaceState& s, SurfaceKey key, wl_output* output) {
  auto* decl = std::get_if<LayerSpec>(&s.role);
  if (!decl || !data.globals.layer_shell) return false;
  LayerSpec copy = *decl;
  s.role = create_layer(data, copy, key, output);
  s.relink();
  return true;
}

void new_output(AppData& data, wl_output* output) {
  if (!data.globals.layer_shell) return;
  if (realize_layer_surface(data, data.main, SurfaceKey::main(), output)) data.primary_output = output;
  for (auto& [id, s] : data.overlays) realize_layer_surface(data, s, SurfaceKey::overlay(id), output);
  if (!data.primary_output || output == data.primary_output) return;
  auto& secs = data.secondaries;
  if (std::any_of(secs.begin(), secs.end(), [&](const SecondarySurface& s) { return s.output == output; }))
    return;
  LayerSpec decl{kSecondaryNamespace, 0, 0, 0, 0, Anchors{true, true, true, true}, false};
  LayerRole l;
  l.surface.reset(wl_compositor_create_surface(data.globals.compositor.get()));
  l.layer.reset(zwlr_layer_shell_v1_get_layer_surface(data.globals.layer_shell.get(), l.surface.get(), output,
                                                      decl.layer, decl.name_space));
  handlers::attach_layer_listener(data, l, std::nullopt);
  zwlr_layer_surface_v1_set_anchor(l.layer.get(), 15);
  zwlr_layer_surface_v1_set_exclusive_zone(l.layer.get(), 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(l.layer.get(), 0);
  zwlr_layer_surface_v1_set_size(l.layer.get(), 0, 0);
  wl_surface_commit(l.surface.get());
  secs.push_back(SecondarySurface{output, SurfaceState::create(std::move(l), "", 0)});
}

void output_removed(AppData& data, wl_output* output) {
  std::erase_if(data.secondaries, [&](const SecondarySurface& s) { return s.output == output; });
  if (data.primary_output != output) return;
  data.primary_output = nullptr;
  if (!std::holds_alternative<LayerRole>(data.main.role)) return;
  // The main surface goes with its output: a contact on it gets no release.
  input::contact::surface_gone(data, SurfaceKey::main());
  // Describe the main surface again and forget its buffers: a new layer surface needs a new configure.
  std::erase_if(data.frame_callbacks, [](const auto& kv) {
    if (!kv.second.key.is_main()) return false;
    wl_callback_destroy(kv.first);
    return true;
  });
  // The EGL window surface, the subsurfaces and the popups live on the old surface: they go first. The
  // popups are made again under the new one while they stay declared.
  data.main.egl_surface.reset();
  drop_subsurfaces_of(data, SurfaceKey::main());
  std::vector<OverlayId> popups;
  for (const auto& [id, s] : data.overlays) {
    if (std::holds_alternative<PopupRole>(s.role)) popups.push_back(id);
  }
  for (OverlayId id : popups) remove_overlay_surface(data, id);
  data.main.role = main_layer_spec();
  data.main.configured = false;
  data.main.frame_pending = false;
  // Show it on an output that is still there, taking the place of that output's secondary surface.
  for (auto& o : data.globals.outputs) {
    if (o.output.get() == output) continue;
    std::erase_if(data.secondaries, [&](const SecondarySurface& s) { return s.output == o.output.get(); });
    new_output(data, o.output.get());
    break;
  }
}

LayerSpec default_main_layer_spec() {
  return main_layer_spec();
}

}  // namespace ovk::event_loop
