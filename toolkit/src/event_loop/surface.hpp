#pragma once
// Everything the toolkit keeps per surface: its role, sizes, scale and scheduling flags.
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draw/damage.hpp"
#include "draw/records.hpp"
#include "egl_context.hpp"
#include "event_loop/clipboard.hpp"
#include "event_loop/context_menu.hpp"
#include "input/state.hpp"
#include "ovk/geometry.hpp"
#include "ovk/overlay.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/surface_key.hpp"
#include "platform/shm_pool.hpp"
#include "platform/wl.hpp"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace ovk::event_loop {

struct AppData;
struct SurfaceState;

// What the Wayland objects of one surface carry as their user data (its wl_surface included): the
// surface's state, the loop state, and the key input knows the surface by (none for the wallpaper of a
// further output). It lives on the heap with the role, so its address holds while the state moves; the
// state points it back at itself whenever it moves or takes a new role (`SurfaceState::relink`).
struct SurfaceLink {
  AppData* data = nullptr;
  SurfaceState* state = nullptr;
  std::optional<SurfaceKey> key;
};

// The link a wl_surface carries, or null for one the loop did not make (a subsurface, the cursor's,
// another library's).
[[nodiscard]] const SurfaceLink* link_of(const wl_surface* surface);

struct LayerSpec {
  const char* name_space = "";
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t exclusive_zone = 0;
  std::uint8_t layer = 0;  // background 0, bottom 1, top 2, overlay 3
  Anchors anchors;
  bool keyboard_exclusive = false;
};

struct LayerRole {
  platform::SurfacePtr surface;
  platform::LayerSurfacePtr layer;
  // The user data of the objects above; read only while they live.
  std::unique_ptr<SurfaceLink> link;
};

struct WindowRole {
  platform::SurfacePtr surface;
  platform::XdgSurfacePtr xdg;
  platform::XdgToplevelPtr toplevel;
  // The main window's say in who draws its title bar, when the compositor offers decorations; declared
  // after the toplevel, so it goes first.
  platform::ToplevelDecorationPtr decoration;
  // The toplevel's configure proposes a size, and the decoration's the mode (client-side until the
  // compositor says otherwise); the xdg_surface configure that follows applies both.
  std::uint32_t proposed_width = 0;
  std::uint32_t proposed_height = 0;
  bool server_side = false;
  // The user data of the objects above; read only while they live.
  std::unique_ptr<SurfaceLink> link;
};

// An overlay hung from a widget of the main surface.
struct PopupRole {
  platform::SurfacePtr surface;
  platform::XdgSurfacePtr xdg;
  platform::XdgPopupPtr popup;
  // The popup's configure proposes a size; the xdg_surface configure that follows applies it.
  std::int32_t proposed_width = 0;
  std::int32_t proposed_height = 0;
  // The user data of the objects above; read only while they live.
  std::unique_ptr<SurfaceLink> link;
};

// In declaration order: Layer, Window, PendingLayer, Popup.
using SurfaceRole = std::variant<LayerRole, WindowRole, LayerSpec, PopupRole>;

// The fields of a surface's state; SurfaceState adds the moves that keep its link pointing at it.
struct SurfaceFields {
  SurfaceRole role = LayerSpec{};
  std::uint32_t logical_width = 0;
  std::uint32_t logical_height = 0;
  std::int32_t buffer_scale = 1;
  std::string title;
  float title_bar_height = 0;
  float configured_title_bar_height = 0;
  Rect close_button;
  bool configured = false;
  bool dirty = false;
  bool needs_relayout = true;
  bool frame_pending = false;
  // The last paint found every buffer held by the compositor: the surface stays dirty, but only a
  // buffer's release (an event that wakes the loop by itself) lets it be painted.
  bool buffers_held = false;
  std::uint32_t applied_width = 0;
  std::uint32_t applied_height = 0;
  std::int32_t applied_exclusive_zone = 0;
  std::optional<Anchors> anchors;
  // What an overlay declared: its layer (background 0, bottom 1, top 2, overlay 3) and where it takes
  // presses (absent: everywhere; an empty list: nowhere; the overlay's physical pixels).
  std::uint8_t layer = 0;
  std::optional<std::vector<Rect>> input_region;
  std::optional<std::string> accessible_name;
  std::unique_ptr<platform::SlotPool> pool;
  // What the last frames drawn straight into the pool's buffers changed, so a damage-limited repaint
  // into an older buffer first brings over what it lacks.
  draw::damage::History history;
  // Set when the surface is drawn with OpenGL ES; declared before the canvas so the canvas's GL objects
  // go first. `egl_failed` keeps a surface whose window surface could not be made on shared memory.
  std::unique_ptr<egl_context::EglSurface> egl_surface;
  bool egl_failed = false;
  std::optional<render::Canvas> canvas;
  // What the last layout pass left: records for hit tests, focus, damage and accessibility.
  draw::SurfaceLayout layout;
  // Tracked widget states, current values (their as-painted copies are in `layout`).
  std::optional<draw::NodeIndex> focus;
  std::optional<draw::NodeIndex> hovered;
  // Text fields edited this turn (emptied once per turn) and the open text context menu.
  std::map<draw::NodeIndex, std::string> edit_buffers;
  std::optional<context_menu::ContextMenu> context_menu;
  // Outputs the surface is shown on; its buffer scale follows the largest of their scales.
  std::vector<wl_output*> entered_outputs;
  // Input: the gesture of this surface's one contact and the touch points on it.
  input::SurfaceInput input;
};

struct SurfaceState : SurfaceFields {
  SurfaceState() = default;
  SurfaceState(SurfaceState&& other) noexcept : SurfaceFields(std::move(other)) { relink(); }
  SurfaceState& operator=(SurfaceState&& other) noexcept {
    SurfaceFields::operator=(std::move(other));
    relink();
    return *this;
  }
  SurfaceState(const SurfaceState&) = delete;
  SurfaceState& operator=(const SurfaceState&) = delete;
  ~SurfaceState() = default;

  static SurfaceState create(SurfaceRole role, std::string title, float title_bar_height);

  // Null while the role is still PendingLayer.
  [[nodiscard]] wl_surface* surface() const;
  // Every size computation treats a scale of 0 or less as 1.
  [[nodiscard]] std::int32_t effective_scale() const { return buffer_scale > 1 ? buffer_scale : 1; }
  [[nodiscard]] bool paintable() const { return configured && dirty && !frame_pending; }
  // Paintable, and a turn that ran now could paint it.
  [[nodiscard]] bool paint_due() const { return paintable() && !buffers_held; }
  [[nodiscard]] bool is_pending() const { return std::holds_alternative<LayerSpec>(role); }
  // The role's link, if it has one (a pending layer has none).
  [[nodiscard]] SurfaceLink* link() const;
  // Points the role's link at this state; called after every move and every change of role.
  void relink();
};

// Sets a surface's input region: none means the whole surface, an empty list no input at all. The
// rectangles are physical pixels; the region is in logical ones.
void build_region(wl_surface* surface, wl_compositor* compositor,
                  const std::optional<std::vector<Rect>>& rects, std::int32_t scale);

// Creates the main surface as an xdg window (when the compositor offers no layer shell, or the
// application asked for a window). With a decoration manager the window gets its decoration object
// before its first commit, as the protocol requires.
[[nodiscard]] WindowRole create_xdg_window(wl_compositor* compositor, xdg_wm_base* wm_base,
                                           zxdg_decoration_manager_v1* decorations, const std::string& title,
                                           const std::string& app_id);

}  // namespace ovk::event_loop
