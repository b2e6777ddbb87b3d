#pragma once
// What input handling asks of the rest of the toolkit: text fields and their focus, the text context menu,
// the overlay list, the handling of a key and the globals that devices are made from. The loop state
// implements it, so input code needs none of the loop's own state.
#include <wayland-client.h>

#include <optional>
#include <string_view>

#include "cursor-shape-v1-client-protocol.h"
#include "draw/records.hpp"
#include "ovk/app.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/overlay.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input {

// Globals the seat's devices and the pointer image are made from; null where the compositor lacks one.
struct SeatGlobals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wp_cursor_shape_manager_v1* cursor_shape_manager = nullptr;
};

class Hooks {
 public:
  // Text fields and focus; positions in buffer px.
  virtual void set_focus(SurfaceKey key, std::optional<draw::NodeIndex> node) = 0;
  virtual void place_caret_at(SurfaceKey key, draw::NodeIndex node, float x, float y) = 0;
  virtual void select_word_at(SurfaceKey key, draw::NodeIndex node, float x, float y) = 0;
  virtual void extend_selection_to(SurfaceKey key, draw::NodeIndex node, float x, float y) = 0;
  virtual void insert_text(SurfaceKey key, std::string_view text) = 0;
  virtual void select_all_text(SurfaceKey key) = 0;
  virtual void copy_selection(SurfaceKey key) = 0;
  virtual void cut_selection(SurfaceKey key) = 0;
  // Inserts the clipboard's text, when there is any.
  virtual void paste(SurfaceKey key) = 0;
  // Where a key press or repetition becomes an effect.
  virtual void handle_key(SurfaceKey key, const KeyInput& input) = 0;

  // The text context menu.
  virtual void open_text_menu(SurfaceKey key, draw::NodeIndex node, Point p) = 0;
  // A press while the menu is shown; true when the menu consumed it.
  virtual bool text_menu_action(SurfaceKey key, Point p) = 0;

  // The overlay list: the message that dismisses an overlay, if it has one.
  [[nodiscard]] virtual std::optional<Message> dismiss_message_of(OverlayId id) = 0;
  // One of our surfaces gained or lost the keyboard.
  virtual void window_focus_changed(bool focused) = 0;
  // The seat's keyboard came: text input, whose focus is the keyboard's, needs its object on that seat
  // before the keyboard first enters a surface.
  virtual void keyboard_arrived(wl_seat* seat) = 0;
  [[nodiscard]] virtual SeatGlobals seat_globals() const = 0;

 protected:
  Hooks() = default;
  Hooks(const Hooks&) = default;
  Hooks& operator=(const Hooks&) = default;
  ~Hooks() = default;
};

}  // namespace ovk::input
