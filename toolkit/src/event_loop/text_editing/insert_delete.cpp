#include "event_loop/text_editing/insert_delete.hpp"

#include <algorithm>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::event_loop::text_editing {

const draw::WidgetRecord* find_record(const SurfaceState& s, draw::NodeIndex node) {
  for (const draw::WidgetRecord& r : s.layout.records) {
    if (r.node == node) return &r;
  }
  return nullptr;
}

const interaction::TextEdit* find_text_field(const SurfaceState& s, draw::NodeIndex node) {
  const draw::WidgetRecord* r = find_record(s, node);
  return r ? r->interaction.as<interaction::TextEdit>() : nullptr;
}

const interaction::TextEdit* focused_text_field(const SurfaceState& s) {
  return s.focus ? find_text_field(s, *s.focus) : nullptr;
}

std::string current_text(const SurfaceState& s, draw::NodeIndex node) {
  if (auto it = s.edit_buffers.find(node); it != s.edit_buffers.end()) return it->second;
  if (const auto* t = find_text_field(s, node)) return t->text;
  return {};
}

void mark_for_relayout(SurfaceState& s) {
  s.dirty = true;
  s.needs_relayout = true;
}

void queue_change(AppData& data, SurfaceKey key, draw::NodeIndex node, const std::string& text) {
  const draw::WidgetRecord* r = find_record(data.surface(key), node);
  if (!r) return;
  if (auto m = Interaction::change_message(r->interaction, text)) data.pending.push_back(std::move(*m));
}

namespace {

// Stores an edited text with both caret ends at `pos` (the end for a field that keeps its caret there).
void store_edit(SurfaceState& s, draw::NodeIndex node, std::string text, std::uint64_t pos, bool pin) {
  s.layout.cursors[node] = pin ? END_OFFSET : pos;
  s.layout.anchors[node] = pin ? END_OFFSET : pos;
  s.edit_buffers[node] = std::move(text);
  mark_for_relayout(s);
}

// Removes one character before (backward) or after the caret.
void delete_char(AppData& data, SurfaceKey key, bool backward) {
  if (auto rest = data.delete_selection(key)) {
    queue_change(data, key, *data.surface(key).focus, *rest);
    return;
  }
  SurfaceState& s = data.surface_mut(key);
  const interaction::TextEdit* field = focused_text_field(s);
  if (!field) return;
  const draw::NodeIndex node = *s.focus;
  std::string t = current_text(s, node);
  const auto caret_it = s.layout.cursors.find(node);
  std::size_t pos = 0;
  std::size_t len = 0;
  if (backward) {
    pos = clamp_offset(t, caret_it == s.layout.cursors.end() ? END_OFFSET : caret_it->second);
    len = prev_char_len(t, pos);
    if (len == 0) return;
    pos -= len;
  } else {
    // An absent caret is the end, where nothing follows.
    if (caret_it == s.layout.cursors.end()) return;
    pos = clamp_offset(t, caret_it->second);
    len = next_char_len(t, pos);
    if (len == 0) return;
  }
  t.erase(pos, len);
  const bool pin = field->select_on_focus;
  store_edit(s, node, t, pos, pin);
  queue_change(data, key, node, t);
}

}  // namespace

void delete_backward(AppData& data, SurfaceKey key) {
  delete_char(data, key, true);
}
void delete_forward(AppData& data, SurfaceKey key) {
  delete_char(data, key, false);
}

}  // namespace ovk::event_loop::text_editing

namespace ovk::event_loop {

using text_editing::clamp_offset;
using text_editing::END_OFFSET;

std::optional<std::pair<draw::NodeIndex, std::string>> AppData::focused_text(SurfaceKey key) const {
  const SurfaceState& s = surface(key);
  if (!s.focus || !text_editing::find_record(s, *s.focus)) return std::nullopt;
  return std::pair{*s.focus, text_editing::current_text(s, *s.focus)};
}

std::optional<std::string> AppData::selected_text(SurfaceKey key) const {
  auto ft = focused_text(key);
  if (!ft) return std::nullopt;
  const SurfaceState& s = surface(key);
  const auto& [node, text] = *ft;
  auto c = s.layout.cursors.find(node);
  auto a = s.layout.anchors.find(node);
  const std::size_t caret = clamp_offset(text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  const std::size_t anchor = a == s.layout.anchors.end() ? caret : clamp_offset(text, a->second);
  if (caret == anchor) return std::nullopt;
  const auto [lo, hi] = std::minmax(caret, anchor);
  return text.substr(lo, hi - lo);
}

std::optional<std::string> AppData::delete_selection(SurfaceKey key) {
  auto ft = focused_text(key);
  if (!ft) return std::nullopt;
  SurfaceState& s = surface_mut(key);
  auto& [node, text] = *ft;
  auto c = s.layout.cursors.find(node);
  auto a = s.layout.anchors.find(node);
  const std::size_t caret = clamp_offset(text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  const std::size_t anchor = a == s.layout.anchors.end() ? caret : clamp_offset(text, a->second);
  if (caret == anchor) return std::nullopt;
  const auto [lo, hi] = std::minmax(caret, anchor);
  text.erase(lo, hi - lo);
  // Also in a field that keeps its caret at the end after edits: typing over a selection puts the new
  // text where the selection was, and the insertion then moves the caret to the end.
  text_editing::store_edit(s, node, text, lo, false);
  return text;
}

void AppData::insert_text(SurfaceKey key, std::string_view inserted) {
  SurfaceState& s0 = surface_mut(key);
  // Only a focused text field takes text: no edit buffer is ever made for another widget.
  if (!text_editing::focused_text_field(s0)) return;
  const draw::NodeIndex node = *s0.focus;
  (void)delete_selection(key);
  SurfaceState& s = surface_mut(key);
  std::string text = text_editing::current_text(s, node);
  const bool pin = text_editing::find_text_field(s, node)->select_on_focus;
  auto c = s.layout.cursors.find(node);
  const std::size_t at = clamp_offset(text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  text.insert(at, inserted);
  text_editing::store_edit(s, node, text, at + inserted.size(), pin);
  text_editing::queue_change(*this, key, node, text);
}

void AppData::clear_edit_buffers() {
  // A surface still waiting for its layout pass (a frame callback outstanding, say) has records with the
  // text from before its edits: dropping the buffers there would make the next key edit that older text
  // and lose what was typed since. Those buffers go after the pass (`after_layout_pass`).
  auto clear = [](SurfaceState& s) {
    if (!s.needs_relayout) s.edit_buffers.clear();
  };
  clear(main);
  for (auto& [id, s] : overlays) clear(s);
}

}  // namespace ovk::event_loop
