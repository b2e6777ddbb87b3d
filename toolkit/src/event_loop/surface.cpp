/*
 * Builds a surface's state around its role and reads the Wayland surface and link back from
 * whichever alternative the role variant holds. A new state points its role's link at itself at
 * once, so that code arriving through a Wayland object's user data finds it.
 */
#include "event_loop/surface.hpp"

namespace ovk::event_loop {

SurfaceState SurfaceState::create(SurfaceRole role, std::string title, float title_bar_height) {
  SurfaceState s;
  s.role = std::move(role);
  s.title = std::move(title);
  s.title_bar_height = title_bar_height;
  s.configured_title_bar_height = title_bar_height;
  // The role was assigned after `s` was built, so no move has pointed its link here yet.
  s.relink();
  return s;
}

wl_surface* SurfaceState::surface() const {
  if (auto* l = std::get_if<LayerRole>(&role)) return l->surface.get();
  if (auto* w = std::get_if<WindowRole>(&role)) return w->surface.get();
  if (auto* p = std::get_if<PopupRole>(&role)) return p->surface.get();
  return nullptr;
}

SurfaceLink* SurfaceState::link() const {
  return std::visit(
      [](const auto& r) -> SurfaceLink* {
        // Decided per alternative at compile time: LayerSpec has no `link` member and takes the
        // null branch.
        if constexpr (requires { r.link; })
          return r.link.get();
        else
          return nullptr;
      },
      role);
}

void SurfaceState::relink() {
  if (SurfaceLink* l = link()) l->state = this;
}

WindowRole create_xdg_window(wl_compositor* compositor, xdg_wm_base* wm_base,
                             zxdg_decoration_manager_v1* decorations, const std::string& title,
                             const std::string& app_id) {
  // The returned role has no link yet, so until one is set `relink` does nothing for it.
  WindowRole w;
  w.surface.reset(wl_compositor_create_surface(compositor));
  w.xdg.reset(xdg_wm_base_get_xdg_surface(wm_base, w.surface.get()));
  w.toplevel.reset(xdg_surface_get_toplevel(w.xdg.get()));
  // No mode is asked for: the compositor decides, and its configure says what it chose.
  if (decorations)
    w.decoration.reset(zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, w.toplevel.get()));
  xdg_toplevel_set_title(w.toplevel.get(), title.c_str());
  xdg_toplevel_set_app_id(w.toplevel.get(), app_id.c_str());
  xdg_toplevel_set_min_size(w.toplevel.get(), 360, 480);
  // This commit carries no buffer: xdg-shell wants it to trigger the first configure, and a buffer
  // may be attached only after that one is acknowledged.
  wl_surface_commit(w.surface.get());
  return w;
}

}  // namespace ovk::event_loop
