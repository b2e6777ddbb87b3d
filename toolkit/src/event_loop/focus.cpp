#include "event_loop/focus.hpp"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"
#include "event_loop/text_input.hpp"

namespace ovk::event_loop {

void AppData::set_focus(SurfaceKey key, std::optional<draw::NodeIndex> node) {
  SurfaceState& s = surface_mut(key);
  const interaction::TextEdit* next = node ? text_editing::find_text_field(s, *node) : nullptr;
  const bool was_text = s.focus && text_editing::find_text_field(s, *s.focus) != nullptr;
  if (s.focus && s.focus != node) s.edit_buffers.erase(*s.focus);
  // Focus staying on the same widget (a second tap on a button) needs no new layout, only the press
  // highlight: that is what keeps repeated presses on the damage-limited repaint.
  const bool same = s.focus == node && !next;
  s.focus = node;
  // The menu's rows work on the focused field: once focus leaves the field the menu was opened for, they
  // would paste into, or cut from, another one.
  if (s.context_menu && s.context_menu->widget != node) s.context_menu.reset();
  if (same) {
    s.dirty = true;
  } else {
    text_editing::mark_for_relayout(s);
  }
  if (next) {
    s.layout.cursors[*node] = text_editing::END_OFFSET;
    s.layout.anchors[*node] = next->select_on_focus ? 0 : text_editing::END_OFFSET;
  }
  if (next) {
    activate_text_input(next->password);
    if (!was_text) {
      view_flag = true;
      overlays_flag = true;
    }
  } else if (was_text) {
    deactivate_text_input();
    view_flag = true;
    overlays_flag = true;
  }
}

void AppData::activate_text_input(bool password) {
  text_input_password = password;
  const bool was_active = std::exchange(text_input_active, true);
  if (!globals.text_input_manager) {
    std::fputs(
        "ovk: activate_text_input: no text_input_manager (compositor did not advertise "
        "zwp_text_input_manager_v3)\n",
        stderr);
    return;
  }
  if (!text_input) {
    // No keyboard came (a seat with touch alone): the object is made for the first seat now, and the
    // compositor tells it of keyboard focus from the next change on.
    if (globals.seats.empty()) {
      std::fputs("ovk: activate_text_input: no seat available\n", stderr);
      return;
    }
    make_text_input(globals.seats.front().seat.get());
    return;
  }
  if (!was_active) {
    enable_text_input();
    return;
  }
  zwp_text_input_v3_set_content_type(text_input.get(), password ? kPasswordHint : 0,
                                     password ? kPasswordPurpose : 0);
  zwp_text_input_v3_commit(text_input.get());
}

void AppData::deactivate_text_input() {
  text_input_active = false;
  text_input_edit = {};
  if (!text_input) return;
  // The object stays: the compositor tells it of keyboard focus only when that focus moves, so a new one
  // made for the next field would never hear that it has it.
  zwp_text_input_v3_disable(text_input.get());
  zwp_text_input_v3_commit(text_input.get());
}

void AppData::settle_text_input() {
  if (!text_input_active) return;
  // A surface not laid out yet keeps what its focus was.
  auto holds_field = [](const SurfaceState& s) {
    return s.focus && (s.layout.records.empty() || text_editing::find_text_field(s, *s.focus) != nullptr);
  };
  if (holds_field(main)) return;
  for (const auto& [id, s] : overlays) {
    if (holds_field(s)) return;
  }
  // Left enabled, the compositor's next enter would ask the on-screen keyboard up for no field.
  deactivate_text_input();
}

void AppData::enable_text_input() {
  zwp_text_input_v3_enable(text_input.get());
  zwp_text_input_v3_set_content_type(text_input.get(), text_input_password ? kPasswordHint : 0,
                                     text_input_password ? kPasswordPurpose : 0);
  zwp_text_input_v3_commit(text_input.get());
}

void AppData::keyboard_arrived(wl_seat* seat) {
  make_text_input(seat);
}

void AppData::make_text_input(wl_seat* seat) {
  if (!globals.text_input_manager || (text_input && text_input_seat == seat)) return;
  TextInputPtr t(zwp_text_input_manager_v3_get_text_input(globals.text_input_manager.get(), seat));
  text_input::attach(*this, t.get());
  text_input = std::move(t);
  text_input_seat = seat;
  text_input_edit = {};
  if (text_input_active) enable_text_input();
}

void AppData::seat_gone(wl_seat* seat) {
  if (text_input_seat != seat) return;
  text_input.reset();
  text_input_seat = nullptr;
  text_input_edit = {};
}

namespace {

std::optional<draw::NodeIndex> keyed_node(const SurfaceState& s, const char* key) {
  for (const draw::WidgetRecord& r : s.layout.records) {
    if (r.key && std::strcmp(*r.key, key) == 0) return r.node;
  }
  return std::nullopt;
}

}  // namespace

void honour_focus_request(AppData& data) {
  std::optional<const char*> key = data.app->focus_request();
  if (!key) key = std::exchange(data.pending_focus, std::nullopt);
  if (!key || !*key) return;
  if (auto node = keyed_node(data.main, *key)) {
    data.set_focus(SurfaceKey::main(), node);
    text_editing::mark_for_relayout(data.main);
    return;
  }
  for (auto& [id, s] : data.overlays) {
    if (auto node = keyed_node(s, *key)) {
      data.set_focus(SurfaceKey::overlay(id), node);
      text_editing::mark_for_relayout(data.surface_mut(SurfaceKey::overlay(id)));
      return;
    }
  }
  data.pending_focus = key;
  data.view_flag = true;
  text_editing::mark_for_relayout(data.main);
}

KeyedNodes keyed_nodes(const SurfaceState& s) {
  KeyedNodes out;
  for (const draw::WidgetRecord& r : s.layout.records) {
    if (r.key && *r.key) out.emplace_back(r.node, *r.key);
  }
  return out;
}

namespace {

// Where state kept for node `old` belongs after the pass; none when it must go.
class NodeFollower {
 public:
  NodeFollower(const KeyedNodes& before, const std::vector<draw::WidgetRecord>& now) : before_(before) {
    for (const draw::WidgetRecord& r : now) {
      if (r.key && *r.key) now_.emplace_back(r.node, *r.key);
    }
  }
  [[nodiscard]] std::optional<draw::NodeIndex> follow(draw::NodeIndex old) const {
    if (const char* key = key_in(before_, old)) return node_in(now_, key);
    // An unkeyed widget keeps its number, unless a keyed widget has taken it.
    if (key_in(now_, old)) return std::nullopt;
    return old;
  }

 private:
  static const char* key_in(const KeyedNodes& list, draw::NodeIndex node) {
    for (const auto& [n, key] : list) {
      if (n == node) return key;
    }
    return nullptr;
  }
  static std::optional<draw::NodeIndex> node_in(const KeyedNodes& list, const char* key) {
    for (const auto& [n, k] : list) {
      if (std::strcmp(k, key) == 0) return n;
    }
    return std::nullopt;
  }
  const KeyedNodes& before_;
  KeyedNodes now_;
};

template <class V>
bool follow_map(std::map<draw::NodeIndex, V>& m, const NodeFollower& f) {
  bool changed = false;
  std::map<draw::NodeIndex, V> out;
  for (auto& [node, value] : m) {
    const auto to = f.follow(node);
    changed = changed || to != node;
    if (to) out.insert_or_assign(*to, std::move(value));
  }
  m = std::move(out);
  return changed;
}

}  // namespace

bool follow_widget_ids(SurfaceState& s, const KeyedNodes& before) {
  if (before.empty() && keyed_nodes(s).empty()) return false;
  const NodeFollower f(before, s.layout.records);
  bool changed = follow_map(s.layout.cursors, f);
  changed = follow_map(s.layout.anchors, f) || changed;
  changed = follow_map(s.edit_buffers, f) || changed;
  if (s.focus) {
    const auto to = f.follow(*s.focus);
    changed = changed || to != s.focus;
    s.focus = to;
  }
  if (s.context_menu) {
    const auto to = f.follow(s.context_menu->widget);
    changed = changed || to != s.context_menu->widget;
    if (to) {
      s.context_menu->widget = *to;
    } else {
      s.context_menu.reset();
    }
  }
  if (changed) text_editing::mark_for_relayout(s);
  return changed;
}

void after_layout_pass(SurfaceState& s, const KeyedNodes& before, bool relayout_was_due) {
  if (relayout_was_due && !s.needs_relayout) s.edit_buffers.clear();
  follow_widget_ids(s, before);
}

bool dismiss_anchored_overlays(AppData& data) {
  if (data.overlays.empty()) return false;
  std::vector<OverlaySpec> specs = data.app->overlays();
  bool anchored = false;
  for (const OverlaySpec& decl : specs) anchored = anchored || decl.anchor_widget.has_value();
  if (!anchored) return false;
  for (OverlaySpec& decl : specs) {
    if (decl.anchor_widget && decl.dismiss) data.pending.push_back(std::move(*decl.dismiss));
  }
  return true;
}

}  // namespace ovk::event_loop
