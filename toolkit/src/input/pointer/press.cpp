/*
 * Turns button events on a surface into window actions, gestures and context menus, working in
 * buffer pixels. A left press passes an overlay check, a menu check and the window decorations in
 * that order, and starts a gesture only if none of them takes it. The matching release either
 * finishes that gesture and dispatches its outcomes or, when the press was withheld, is swallowed.
 * The pointer state carries the press serial and the withheld flag between these steps.
 */
#include "input/pointer/press.hpp"

#include <utility>

#include "input/context.hpp"
#include "input/contact.hpp"
#include "input/cursor.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/pointer/motion.hpp"
#include "input/repeat/button.hpp"
#include "input/text_hooks.hpp"

namespace ovk::input::pointer::press {
namespace {

// Scales the logical pointer position to buffer pixels: at scale 2, (10, 5) becomes (20, 10). It
// also records the result as the contact's last position, so calling it is more than a read.
Point position(Context& data, SurfaceKey key) {
  const auto scale = static_cast<float>(data.surface(key).effective_scale());
  const Point p{data.pointer.position.x * scale, data.pointer.position.y * scale};
  data.contact.last_position = p;
  return p;
}

// Null for overlays and for a main surface without the window role; decorations then neither moves
// nor resizes anything.
xdg_toplevel* main_toplevel(Context& data, SurfaceKey key) {
  if (!key.is_main()) return nullptr;
  auto* w = std::get_if<event_loop::WindowRole>(&data.main.role);
  return w ? w->toplevel.get() : nullptr;
}

// Title bar, moves and resizes; true when the press ends there.
bool decorations(Context& data, SurfaceKey key, Point p) {
  const event_loop::SurfaceState& s = data.surface(key);
  const auto scale = static_cast<float>(s.effective_scale());
  xdg_toplevel* toplevel = main_toplevel(data, key);
  const float bar = s.title_bar_height * scale;
  if (!(bar > 0) && !toplevel) return false;
  wl_seat* seat = data.devices.pointer_seat;
  // The compositor checks this serial when starting a move or resize, so left_press must store it
  // before calling here.
  const std::uint32_t serial = data.pointer.press_serial;
  auto resize = [&](std::uint32_t edge) {
    if (toplevel && seat) xdg_toplevel_resize(toplevel, seat, serial, edge);
  };
  if (p.y < bar) {
    // Tested before the resize edges, so where the two overlap the press closes.
    const Rect& c = s.close_button;
    if (p.x >= c.x && p.x <= c.right() && p.y >= c.y && p.y <= c.bottom()) {
      data.exit = true;
    } else if (toplevel) {
      if (auto edge = resize_edge(data.main, p)) {
        resize(*edge);
      } else if (seat) {
        xdg_toplevel_move(toplevel, seat, serial);
      }
    }
    // A press anywhere in the bar ends here, even when no toplevel or seat allows a move.
    return true;
  }
  if (toplevel) {
    if (auto edge = resize_edge(data.main, p)) {
      resize(*edge);
      return true;
    }
  }
  return false;
}

void left_press(Context& data, SurfaceKey key, const pointer_event::Button& e) {
  data.pointer.press_serial = data.contact.last_serial = e.serial;
  motion::hide_tooltips(data);
  const Point p = position(data, key);
  // Withheld until its release, which the compositor sends to the same surface.
  if (contact::meant_for_overlay(data, key, p)) {
    // left_release clears this flag, and so does a leave or a lost pointer, so it cannot swallow a
    // later release.
    data.pointer.press_withheld = true;
    return;
  }
  // The menu's press ends at the menu: its release is no release on the surface beneath (on an overlay's
  // empty space that would dismiss the overlay).
  if (contact::taken_by_menu(data, key, p)) {
    data.pointer.press_withheld = true;
    return;
  }
  if (decorations(data, key, p)) return;
  contact::begin(data, key, p, true);
  cursor::update_cursor_shape(data, key);
}

void right_press(Context& data, SurfaceKey key) {
  const Point p = position(data, key);
  // No flag is needed here, since button ignores right releases.
  if (contact::meant_for_overlay(data, key, p)) return;
  event_loop::SurfaceState& s = data.surface_mut(key);
  const draw::WidgetRecord* hit = gesture::hit_test(s.layout.records, p.x, p.y);
  if (!hit) return;
  const draw::NodeIndex node = hit->node;
  const draw::WidgetRecord* rec = gesture::record_for(s.layout.records, node);
  // A right click sends the button's long-press message at once, without any hold.
  if (const auto* b = rec->interaction.as<interaction::Button>(); b && b->long_press) {
    data.pending.push_back(*b->long_press);
    s.dirty = s.needs_relayout = true;
    return;
  }
  if (rec->interaction.as<interaction::TextEdit>()) {
    if (s.focus != node) text_hooks::set_focus(data, key, node);
    text_hooks::open_context_menu(data, key, node, p);
  }
}

void left_release(Context& data, SurfaceKey key) {
  const Point p = position(data, key);
  // Reads and resets the flag in one step, so only this release is skipped.
  if (std::exchange(data.pointer.press_withheld, false)) {
    cursor::update_cursor_shape(data, key);
    return;
  }
  const bool dragging = dispatch::dragging_anywhere(data);
  const gesture::GestureConfig config = dispatch::gesture_config(data, key);
  event_loop::SurfaceState& s = data.surface_mut(key);
  s.dirty = true;
  auto outcomes = gesture::finish(s.input.gesture, s.layout.records, config, dragging, p.x, p.y);
  dispatch::dispatch_release_outcomes(data, key, std::move(outcomes));
  repeat::cancel_button_repeat(data);
  cursor::update_cursor_shape(data, key);
}

}  // namespace

// Takes buffer pixels; the band is 6 logical pixels wide. At scale 2 an 800 wide window spans 1600
// with a band of 12, so x = 1590 at mid-height is the right edge. Corners come before sides, or
// (5, 5) would count as plain top.
std::optional<std::uint32_t> resize_edge(const event_loop::SurfaceState& main, Point p) {
  const auto scale = static_cast<float>(main.effective_scale());
  const float b = 6 * scale;
  const float w = static_cast<float>(main.logical_width) * scale;
  const float h = static_cast<float>(main.logical_height) * scale;
  if (p.y < b && p.x < b) return XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT;
  if (p.y < b && p.x > w - b) return XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT;
  if (p.y > h - b) {
    if (p.x < b) return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT;
    if (p.x > w - b) return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT;
    return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
  }
  if (p.y < b) return XDG_TOPLEVEL_RESIZE_EDGE_TOP;
  if (p.x < b) return XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
  if (p.x > w - b) return XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
  return std::nullopt;
}

void button(Context& data, SurfaceKey key, const pointer_event::Button& e) {
  if (e.button == kLeftButton) {
    if (e.pressed) {
      left_press(data, key, e);
    } else {
      left_release(data, key);
    }
  } else if (e.button == kRightButton && e.pressed) {
    right_press(data, key);
  }
}

}  // namespace ovk::input::pointer::press
