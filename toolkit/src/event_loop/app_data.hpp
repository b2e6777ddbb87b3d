#pragma once
// The loop state: the application, the compositor's globals, every surface, the pending messages and the
// flags that one loop turn reads and writes. Touched only on the loop thread.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "a11y/bridge.hpp"
#include "cursor-shape-v1-client-protocol.h"
#include "event_loop/focus.hpp"
#include "event_loop/globals.hpp"
#include "event_loop/launch_keys.hpp"
#include "event_loop/outbox.hpp"
#include "event_loop/outgoing.hpp"
#include "event_loop/surface.hpp"
#include "event_loop/surfaces.hpp"
#include "event_loop/text_editing/cursor.hpp"
#include "event_loop/text_editing/selection.hpp"
#include "event_loop/text_input.hpp"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "input/context.hpp"
#include "input/seat.hpp"
#include "ovk/app.hpp"
#include "ovk/render/saturate.hpp"
#include "platform/channel.hpp"
#include "platform/event_loop.hpp"
#include "platform/wl.hpp"
#include "text-input-unstable-v3-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace ovk::event_loop::data_device {
struct DataDevice;
}

namespace ovk::event_loop {

template <class T>
using Global = platform::WlProxy<T>;

using Seat = input::seat::Seat;

struct AppData;

// One bound wl_output with its xdg-output description; both listeners get this record.
struct Output {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
  platform::OutputPtr output;
  std::int32_t scale = 1;
  AppData* data = nullptr;  // the loop state its announcements change
  // Destroyed before the output it describes (members go in reverse order).
  platform::XdgOutputPtr xdg;
  // The first description is complete once the wl_output's done has come and so has the xdg-output's
  // part: from version 3 its events are closed by a later wl_output done, before that by its own done.
  bool awaiting_output_done = true;
  bool awaiting_xdg = false;
  bool xdg_heard = false;  // an xdg-output event came since the description was last complete
};

struct ToplevelFields {
  std::string title;
  std::string app_id;
  std::string identifier;
};

// One toplevel the compositor reported, from its announcement to its closed event; the handle's listener
// gets this record.
struct ToplevelHandle {
  platform::ToplevelHandlePtr handle;
  ToplevelFields pending;
  std::optional<ToplevelFields> committed;  // absent until the first done
  AppData* data = nullptr;                  // where its messages are queued
};

// A frame callback in flight: the surface it paces. Its listener gets this record.
struct FrameCallback {
  AppData* data = nullptr;
  SurfaceKey key;
};

// An activation token request in flight: the launch key it serves. Its listener gets this record. The
// record owns the request's proxy, so one still unanswered when the loop ends goes with the loop state.
struct TokenRequest {
  AppData* data = nullptr;
  std::string key;
  platform::ActivationTokenPtr token;
};

// One created subsurface; it keeps its buffers and what it last painted.
struct LiveSubsurface {
  std::optional<render::Canvas> canvas;
  platform::SurfacePtr surface;
  platform::SubsurfacePtr subsurface;
  std::unique_ptr<egl_context::EglSurface> egl_surface;
  std::unique_ptr<platform::SlotPool> pool;
  SurfaceKey parent;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t painted_width = 0;
  std::uint32_t painted_height = 0;
  std::int32_t scale = 1;  // the parent's scale that its buffer scale and position were last sent for
  std::uint64_t painted_version = std::numeric_limits<std::uint64_t>::max();
  bool painted = false;
  // Its GPU path failed once: reported then, painted through shared memory from then on.
  bool gpu_failed = false;
};

struct FramePacer {
  std::chrono::steady_clock::time_point last_frame;
  std::optional<std::chrono::steady_clock::time_point> animation_started;
  bool warned_long_animation = false;
  bool warned_software_animation = false;
};
[[nodiscard]] FramePacer initial_last_frame();

struct Globals {
  Global<wl_compositor> compositor;
  std::uint32_t compositor_version = 0;
  Global<wl_shm> shm;
  std::vector<std::uint32_t> shm_formats;
  Global<wl_subcompositor> subcompositor;
  Global<zwlr_layer_shell_v1> layer_shell;
  std::uint32_t layer_shell_version = 0;
  Global<xdg_wm_base> wm_base;
  Global<zxdg_decoration_manager_v1> decoration;
  Global<zwp_text_input_manager_v3> text_input_manager;
  Global<wl_data_device_manager> data_device_manager;
  Global<xdg_activation_v1> activation;
  Global<ext_foreign_toplevel_list_v1> toplevel_list;
  Global<zxdg_output_manager_v1> output_manager;
  Global<wp_cursor_shape_manager_v1> cursor_shape_manager;
  // Lists: each seat's and output's listener holds its address.
  std::list<Seat> seats;
  std::list<Output> outputs;
};

// The connection to the compositor: display, registry, bound globals and the GL context. A part of its
// own so that it outlives every surface made from it.
struct Connection {
  wl_display* display = nullptr;
  Registry* registry = nullptr;
  Globals globals;
  bool software_only = true;
  // The process's OpenGL ES context, shared by every surface; absent on the software back-end.
  std::shared_ptr<const egl_context::EglContext> egl;
  // EGL coming up on a worker while the loop makes its surfaces and the first view (start_renderer);
  // settle_renderer takes it before anything is drawn.
  std::future<std::expected<egl_context::EglContext, std::string>> egl_pending;
};

// The loop state: the connection, the parts input handling works on (surfaces, outbox, seat, keyboard,
// application; see input/context.hpp) and what only the loop itself reads.
struct AppData : Connection, input::Context {
  std::string app_id;

  std::map<std::uint32_t, LiveSubsurface> subsurfaces;
  // One GPU canvas for every subsurface painted through EGL, sized to the one being painted.
  std::optional<render::Canvas> subsurface_canvas;

  // The read end of the signal pipe (-1 until it exists): a stop signal also ends a wait for a slow
  // compositor.
  int signal_fd = -1;
  // How long a compositor may take none of the loop's requests before the loop gives up (tests shorten it).
  std::chrono::steady_clock::duration stall_limit = outgoing::kStallLimit;
  // Why the loop ended when the display broke; `ovk::run` returns it.
  std::optional<RunError> failure;

  std::optional<Element> view_cache;
  std::optional<std::vector<OverlaySpec>> overlays_cache;
  bool first_frame = false;
  FramePacer pacer;
  // When the surfaces' spare buffers and the allocator's free pages go back to the system: a while after
  // the last paint, so that an animation keeps its buffers from frame to frame.
  std::optional<std::chrono::steady_clock::time_point> idle_trim_at;

  std::optional<const char*> pending_focus;

  std::string clipboard_text;
  platform::Channel<std::string> clipboard_channel;
  platform::Channel<std::string> dropped_channel;
  // The first seat's data device with its offers and the clipboard source; absent without a manager.
  std::shared_ptr<data_device::DataDevice> data_device;

  // Accessibility: the adapter and the requests it hands back. Absent only in tests that build the loop
  // state by hand.
  std::optional<a11y::A11yBridge> a11y;

  std::optional<std::string> startup_token;
  // Every handle alive; `known_toplevels` keeps those that had a done event, in the order of their first.
  std::vector<std::unique_ptr<ToplevelHandle>> toplevel_handles;
  std::vector<ext_foreign_toplevel_handle_v1*> known_toplevels;
  // Activation token requests in flight, with the launch key each one serves, and the launch keys that
  // wait for a request, oldest first.
  std::map<xdg_activation_token_v1*, TokenRequest> token_requests;
  LaunchKeys waiting_tokens;
  bool debug_layout = false;

  // Overlay ids that could not be made (a missing global), reported once while they stay declared.
  std::set<OverlayId> unmakeable_overlays;

  // Frame callbacks in flight, with the surface each one paces (map nodes stay put while in flight).
  std::map<wl_callback*, FrameCallback> frame_callbacks;

  // --- Focus and text fields (event_loop/focus, text_editing) ---
  // One text-input object for the seat of the keyboard, made when the keyboard comes so that the
  // compositor's enter, sent when keyboard focus moves, reaches it; enabled while a text field has focus.
  TextInputPtr text_input;
  wl_seat* text_input_seat = nullptr;
  bool text_input_active = false;  // a text field has focus: the object is (or, once made, will be) enabled
  bool text_input_password = false;
  text_input::PendingEdit text_input_edit;

  void set_focus(SurfaceKey key, std::optional<draw::NodeIndex> node) override;
  void activate_text_input(bool password);
  void deactivate_text_input();
  // Disables the text-input object when no surface has a text field in focus any more although no focus
  // change said so: the field's overlay went, or a new view tree no longer holds it.
  void settle_text_input();
  // enable, the focused field's content type, commit.
  void enable_text_input();
  void keyboard_arrived(wl_seat* seat) override;
  // The seat's text-input object, unless it has one; enabled at once while a text field has focus.
  void make_text_input(wl_seat* seat);
  // The seat's global went: its text-input object goes with it.
  void seat_gone(wl_seat* seat);
  // Focused node with a copy of its current text (empty for a widget that is no text field).
  [[nodiscard]] std::optional<std::pair<draw::NodeIndex, std::string>> focused_text(SurfaceKey key) const;
  [[nodiscard]] std::optional<text_editing::TextFieldSnapshot> text_field_snapshot(
      SurfaceKey key, draw::NodeIndex node) const;
  [[nodiscard]] std::optional<std::string> selected_text(SurfaceKey key) const;
  std::optional<std::string> delete_selection(SurfaceKey key);
  void insert_text(SurfaceKey key, std::string_view text) override;
  void place_caret_at(SurfaceKey key, draw::NodeIndex node, float x, float y) override;
  void select_word_at(SurfaceKey key, draw::NodeIndex node, float x, float y) override;
  void extend_selection_to(SurfaceKey key, draw::NodeIndex node, float x, float y) override;
  void clear_edit_buffers();
  void offer_clipboard();
  // Every copy and cut goes through these two, so a masked password never reaches the clipboard.
  void copy_selection(SurfaceKey key) override;
  void cut_selection(SurfaceKey key) override;
  void select_all_text(SurfaceKey key) override;
  void paste(SurfaceKey key) override;
  void handle_key(SurfaceKey key, const KeyInput& input) override;
  void open_text_menu(SurfaceKey key, draw::NodeIndex node, Point p) override;
  bool text_menu_action(SurfaceKey key, Point p) override;
  [[nodiscard]] std::optional<Message> dismiss_message_of(OverlayId id) override;
  void window_focus_changed(bool focused) override;
  [[nodiscard]] input::SeatGlobals seat_globals() const override;

  void configure_main_surface(std::uint32_t width, std::uint32_t height);
  // The compositor's integer buffer scale for a surface changed.
  void scale_factor_changed(const SurfaceLink& surface, std::int32_t scale);
  void mark_dirty(RedrawTargets targets);
  // The toolkit's own tooltip overlay, when one is showing.
  [[nodiscard]] std::optional<OverlaySpec> tooltip_overlay() const;
  // Whatever named a removed overlay (pointer, keyboard focus, touch points, tooltips) moves to the main
  // surface or is dropped.
  void forget_overlay(OverlayId id);
  bool frame();
};

// Applies a configure of w × h logical pixels to a surface: size checks, buffers, buffer scale, flags.
// Without a wl_shm (tests only) no buffers are made.
void on_configure(SurfaceState& s, wl_shm* shm, std::uint32_t width, std::uint32_t height);
// Applies a new buffer scale; the new physical size, or none when that scale was already in force.
std::optional<std::pair<std::uint32_t, std::uint32_t>> recreate_pool(SurfaceState& s, wl_shm* shm,
                                                                     std::int32_t scale);
// Saturating product of two sizes, for buffer dimensions.
using render::saturating_mul_u32;

}  // namespace ovk::event_loop
