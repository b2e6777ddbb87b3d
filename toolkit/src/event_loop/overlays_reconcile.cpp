#include "event_loop/overlays_reconcile.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "event_loop/handlers.hpp"
#include "event_loop/outgoing.hpp"
#include "event_loop/outputs.hpp"
#include "event_loop/subsurface.hpp"
#include "input/contact.hpp"
#include "input/pointer/tooltip.hpp"
#include "ovk/render/saturate.hpp"
#include "platform/pixel_memory.hpp"

namespace ovk::event_loop {
namespace {

using render::round_saturate;

std::uint8_t layer_of(OverlayKind k) {
  switch (k) {
    case OverlayKind::Background:
      return 0;
    case OverlayKind::Bottom:
      return 1;
    case OverlayKind::Top:
      return 2;
    default:
      return 3;
  }
}

std::uint32_t logical(std::uint32_t physical, std::int32_t scale) {
  return round_saturate<std::uint32_t>(static_cast<double>(physical) / scale);
}

// Said once per overlay id while it stays declared and cannot be made, instead of every turn.
void report_once(AppData& data, OverlayId id, const char* what, const char* global) {
  if (!data.unmakeable_overlays.insert(id).second) return;
  std::fprintf(stderr, "ovk: ignoring %s overlay OverlayId(%u) — %s not available\n", what, id, global);
}

const draw::WidgetRecord* keyed_record(const SurfaceState& s, const char* key) {
  for (const auto& r : s.layout.records) {
    if (r.key && std::strcmp(*r.key, key) == 0) return &r;
  }
  return nullptr;
}

// A new surface is painted from the overlays cache, which must then be asked for again: a cache taken
// before the surface existed would leave it configured and dirty, and never painted.
void add_surface(AppData& data, OverlayId id, SurfaceState st) {
  data.overlays.emplace(id, std::move(st));
  data.overlays_flag = true;
}

// A popup under its anchor widget: made only once that widget is laid out on the main surface, with the
// main surface (a layer surface or a window) as its parent.
void create_popup(AppData& data, const OverlaySpec& decl, std::uint32_t W, std::uint32_t H, std::int32_t S) {
  const draw::WidgetRecord* anchor = keyed_record(data.main, *decl.anchor_widget);
  if (!anchor) return;
  if (!data.globals.wm_base) {
    report_once(data, decl.id, "popup", "xdg_wm_base");
    return;
  }
  auto* layer_parent = std::get_if<LayerRole>(&data.main.role);
  auto* window_parent = std::get_if<WindowRole>(&data.main.role);
  if (!layer_parent && !window_parent) return;
  const PopupPlacement at = popup_placement(anchor->rect, W, H, S);

  PopupRole role;
  role.surface.reset(wl_compositor_create_surface(data.globals.compositor.get()));
  role.xdg.reset(xdg_wm_base_get_xdg_surface(data.globals.wm_base.get(), role.surface.get()));
  platform::XdgPositionerPtr positioner(xdg_wm_base_create_positioner(data.globals.wm_base.get()));
  xdg_positioner_set_size(positioner.get(), at.width, at.height);
  xdg_positioner_set_anchor_rect(positioner.get(), at.anchor.x, at.anchor.y, at.anchor.width,
                                 at.anchor.height);
  xdg_positioner_set_anchor(positioner.get(), XDG_POSITIONER_ANCHOR_BOTTOM);
  xdg_positioner_set_gravity(positioner.get(), XDG_POSITIONER_GRAVITY_BOTTOM);
  xdg_positioner_set_constraint_adjustment(positioner.get(), XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
  // A layer surface adopts the popup after it is made without an xdg parent.
  role.popup.reset(xdg_surface_get_popup(role.xdg.get(), window_parent ? window_parent->xdg.get() : nullptr,
                                         positioner.get()));
  if (layer_parent) zwlr_layer_surface_v1_get_popup(layer_parent->layer.get(), role.popup.get());
  handlers::attach_popup_listeners(data, role, decl.id);
  wl_surface_commit(role.surface.get());
  SurfaceState st = SurfaceState::create(std::move(role), "", 0);
  st.buffer_scale = S;
  st.applied_width = W;
  st.applied_height = H;
  st.accessible_name = decl.accessible_name;
  add_surface(data, decl.id, std::move(st));
}

// True when the release it played went to the application, which may then declare other overlays.
bool drop(AppData& data, OverlayId id) {
  auto it = data.overlays.find(id);
  if (it == data.overlays.end()) return false;
  bool released = false;
  // A hold-drag running on the overlay carries on from the main surface; any other contact on it ends
  // here, as its release would, since no release will come for a surface that is no more.
  if (const input::SurfaceInput& gone = it->second.input; gone.gesture.dragging) {
    input::SurfaceInput& main = data.main.input;
    main.gesture.dragging = true;
    main.gesture.hold_point = gone.gesture.hold_point;
    if (!main.touch_owner) main.touch_owner = gone.touch_owner;
  } else {
    released = gone.gesture.in_contact();
    input::contact::surface_gone(data, SurfaceKey::overlay(id));
    it = data.overlays.find(id);
    if (it == data.overlays.end()) return released;
  }
  // Frame callbacks of the surface die with it; forget them so their proxies are freed.
  std::erase_if(data.frame_callbacks, [id](const auto& kv) {
    if (kv.second.key.is_main() || kv.second.key.id != id) return false;
    wl_callback_destroy(kv.first);
    return true;
  });
  drop_subsurfaces_of(data, SurfaceKey::overlay(id));
  data.overlays.erase(it);
  data.forget_overlay(id);
  return released;
}

std::vector<OverlaySpec> wanted_overlays(AppData& data) {
  std::vector<OverlaySpec> wanted = data.app->overlays();
  if (auto tip = data.tooltip_overlay()) wanted.push_back(std::move(*tip));
  return wanted;
}

// How many times a turn asks again after releases changed what is declared; each round ends contacts for
// good, so more than a few would be an application that answers every release with another overlay.
constexpr int kReleaseRounds = 4;

}  // namespace

std::uint32_t resolve_overlay_length(const Length& l, float vw, float vh) {
  float v = l.resolve(render::LengthContext{vw, vh, std::nullopt, 1.0f});
  if (!(v > 0)) return 0;
  return round_saturate<std::uint32_t>(v);
}

PopupPlacement popup_placement(Rect anchor, std::uint32_t W, std::uint32_t H, std::int32_t scale) {
  const double S = std::max(scale, 1);
  // The compositor refuses a positioner or anchor rectangle without area.
  auto side = [&](double v) { return std::max(round_saturate<std::int32_t>(v / S), 1); };
  PopupPlacement p;
  p.anchor = {round_saturate<std::int32_t>(anchor.x / S), round_saturate<std::int32_t>(anchor.y / S),
              side(anchor.width), side(anchor.height)};
  p.width = side(W);
  p.height = side(H);
  return p;
}

std::int32_t window_size_hint(std::uint32_t physical, std::int32_t scale, std::int32_t fallback) {
  const std::uint32_t l = logical(physical, std::max(scale, 1));
  if (l == 0) return fallback;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(l, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t logical_zone(std::int32_t zone, std::int32_t scale) {
  if (zone <= 0) return zone;
  return round_saturate<std::int32_t>(static_cast<double>(zone) / std::max(scale, 1));
}

void reconcile_overlays(AppData& data) {
  std::vector<OverlaySpec> wanted = wanted_overlays(data);
  std::set<OverlayId> declared;
  bool dropped = false;
  for (int round = 0;; ++round) {
    declared.clear();
    for (const auto& s : wanted) declared.insert(s.id);
    std::vector<OverlayId> gone;
    for (const auto& [id, st] : data.overlays) {
      if (!declared.contains(id)) gone.push_back(id);
    }
    // Every removal and every creation is a handful of requests; the turn makes room before each, so that
    // however many overlays change at once, none of them can find the connection's buffer full.
    bool released = false;
    for (OverlayId id : gone) {
      if (!outgoing::make_room(data)) return;
      released = drop(data, id) || released;
    }
    dropped = dropped || !gone.empty();
    // A contact that ended with its overlay played its release to the application: what that asks for
    // (another overlay, one fewer) is made in this turn, not left for whatever wakes the loop next.
    if (!released || round + 1 == kReleaseRounds) break;
    wanted = wanted_overlays(data);
  }
  // A surface takes its buffers, canvas, glyphs and layout records with it: much freed at once, in holes
  // between what stays, which the allocator would otherwise keep resident until the next overlay reuses it.
  if (dropped) platform::release_free_memory();
  std::erase_if(data.unmakeable_overlays, [&](OverlayId id) { return !declared.contains(id); });

  const std::int32_t S = data.main.effective_scale();
  const float vw = static_cast<float>(std::uint64_t{data.main.logical_width} * S);
  const float vh = static_cast<float>(std::uint64_t{data.main.logical_height} * S);

  for (const OverlaySpec& decl : wanted) {
    const std::uint32_t W = resolve_overlay_length(decl.width, vw, vh);
    const std::uint32_t H = resolve_overlay_length(decl.height, vw, vh);
    const std::int32_t Z = logical_zone(decl.exclusive_zone, S);
    if (!outgoing::make_room(data)) return;
    if (auto it = data.overlays.find(decl.id); it != data.overlays.end()) {
      SurfaceState& st = it->second;
      st.input_region = decl.input_region;
      st.accessible_name = decl.accessible_name;
      auto* layer = std::get_if<LayerRole>(&st.role);
      if (!layer) continue;  // windows and pending layers keep what they were made with
      bool changed = false;
      if (W != st.applied_width || H != st.applied_height) {
        zwlr_layer_surface_v1_set_size(layer->layer.get(), logical(W, S), logical(H, S));
        st.applied_width = W;
        st.applied_height = H;
        changed = true;
      }
      if (Z != st.applied_exclusive_zone) {
        zwlr_layer_surface_v1_set_exclusive_zone(layer->layer.get(), Z);
        st.applied_exclusive_zone = Z;
        changed = true;
      }
      if (changed) wl_surface_commit(layer->surface.get());
      continue;
    }

    if (decl.anchor_widget) {
      create_popup(data, decl, W, H, S);
      continue;
    }
    if (decl.kind == OverlayKind::Window) {
      if (!data.globals.wm_base) {
        report_once(data, decl.id, "window", "xdg_wm_base");
        continue;
      }
      const std::int32_t w = window_size_hint(W, S, 480), h = window_size_hint(H, S, 320);
      std::string title = data.app->overlay_title(decl.id);
      if (title.empty()) title = data.app_id;
      WindowRole role;
      role.surface.reset(wl_compositor_create_surface(data.globals.compositor.get()));
      role.xdg.reset(xdg_wm_base_get_xdg_surface(data.globals.wm_base.get(), role.surface.get()));
      role.toplevel.reset(xdg_surface_get_toplevel(role.xdg.get()));
      handlers::attach_window_listeners(data, role, SurfaceKey::overlay(decl.id));
      xdg_toplevel_set_title(role.toplevel.get(), title.c_str());
      xdg_toplevel_set_app_id(role.toplevel.get(), data.app_id.c_str());
      xdg_toplevel_set_min_size(role.toplevel.get(), w, h);
      xdg_toplevel_set_max_size(role.toplevel.get(), w, h);
      wl_surface_commit(role.surface.get());
      SurfaceState st = SurfaceState::create(std::move(role), "", 0);
      st.buffer_scale = S;
      st.applied_width = W;
      st.applied_height = H;
      st.accessible_name = decl.accessible_name;
      add_surface(data, decl.id, std::move(st));
      continue;
    }

    if (!data.globals.layer_shell) {
      report_once(data, decl.id, "layer-shell", "wlr-layer-shell");
      continue;
    }
    LayerSpec ls{kOverlayNamespace,   logical(W, S), logical(H, S),          Z,
                 layer_of(decl.kind), decl.anchors,  decl.keyboard_exclusive};
    SurfaceState st = SurfaceState::create(ls, "", 0);
    if (!data.globals.outputs.empty())
      realize_layer_surface(data, st, SurfaceKey::overlay(decl.id), data.globals.outputs.front().output.get());
    st.buffer_scale = S;
    st.applied_width = W;
    st.applied_height = H;
    st.applied_exclusive_zone = Z;
    st.anchors = decl.anchors;
    st.layer = ls.layer;
    st.input_region = decl.input_region;
    st.accessible_name = decl.accessible_name;
    add_surface(data, decl.id, std::move(st));
  }
}

void remove_overlay_surface(AppData& data, OverlayId id) {
  drop(data, id);
  data.forget_overlay(id);
}

void AppData::forget_overlay(OverlayId id) {
  const SurfaceKey gone = SurfaceKey::overlay(id);
  if (pointer.surface == gone) pointer.surface = SurfaceKey::main();
  if (keyboard_focus == gone) keyboard_focus = SurfaceKey::main();
  for (auto& [finger, key] : touch.surfaces) {
    if (key == gone) key = SurfaceKey::main();
  }
  if (input::pointer::tooltip::forget_surface(pointer, gone)) overlays_flag = true;
}

std::optional<Message> overlay_dismiss_message(AppData& data, OverlayId id) {
  for (const OverlaySpec& s : data.app->overlays()) {
    if (s.id == id) return s.dismiss;
  }
  return std::nullopt;
}

}  // namespace ovk::event_loop
