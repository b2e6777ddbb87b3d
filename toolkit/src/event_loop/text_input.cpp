#include "event_loop/text_input.hpp"

#include <cstring>
#include <string>
#include <utility>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::event_loop::text_input {
namespace {

using text_editing::clamp_offset;
using text_editing::END_OFFSET;

AppData& app(void* d) {
  return *static_cast<AppData*>(d);
}

void on_enter(void* d, zwp_text_input_v3*, wl_surface*) {
  entered(app(d));
}
void on_leave(void*, zwp_text_input_v3*, wl_surface*) {}
void on_preedit(void*, zwp_text_input_v3*, const char*, std::int32_t, std::int32_t) {}
void on_commit(void* d, zwp_text_input_v3*, const char* text) {
  commit_string(app(d), text);
}
void on_delete(void* d, zwp_text_input_v3*, std::uint32_t before, std::uint32_t after) {
  delete_surrounding(app(d), before, after);
}
void on_done(void* d, zwp_text_input_v3*, std::uint32_t) {
  done(app(d));
}

const zwp_text_input_v3_listener kListener{
    .enter = on_enter,
    .leave = on_leave,
    .preedit_string = on_preedit,
    .commit_string = on_commit,
    .delete_surrounding_text = on_delete,
    .done = on_done,
};

}  // namespace

void attach(AppData& data, zwp_text_input_v3* object) {
  zwp_text_input_v3_add_listener(object, &kListener, &data);
}

void entered(AppData& data) {
  // The compositor ignores the object between a leave and the next enter: the field asks again.
  if (data.text_input && data.text_input_active) data.enable_text_input();
}

void commit_string(AppData& data, const char* text) {
  data.text_input_edit.commit = text ? std::optional<std::string>(text) : std::nullopt;
}

void delete_surrounding(AppData& data, std::uint32_t before_length, std::uint32_t after_length) {
  data.text_input_edit.deletes = true;
  data.text_input_edit.delete_before = before_length;
  data.text_input_edit.delete_after = after_length;
}

namespace {

void delete_around_caret(AppData& data, std::uint32_t before_length, std::uint32_t after_length) {
  const SurfaceKey key = data.keyboard_focus;
  if (!data.has_surface(key) || !data.surface(key).focus) return;
  // The selection goes first; its change is reported even when the lengths then cover nothing, so the
  // application never misses an edit of its field.
  auto after_selection = data.delete_selection(key);
  SurfaceState& s = data.surface_mut(key);
  const draw::NodeIndex node = *s.focus;
  std::string text = text_editing::current_text(s, node);
  const auto c = s.layout.cursors.find(node);
  const std::size_t caret = clamp_offset(text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  std::size_t start = caret;
  while (start > 0 && caret - start < before_length) start -= text_editing::prev_char_len(text, start);
  std::size_t end = caret;
  while (end < text.size() && end - caret < after_length) end += text_editing::next_char_len(text, end);
  if (start >= end) {
    if (after_selection) text_editing::queue_change(data, key, node, *after_selection);
    return;
  }
  text.erase(start, end - start);
  const auto* field = text_editing::find_text_field(s, node);
  const bool pin = field && field->select_on_focus;
  s.layout.cursors[node] = pin ? END_OFFSET : start;
  s.layout.anchors[node] = pin ? END_OFFSET : start;
  s.edit_buffers[node] = text;
  text_editing::mark_for_relayout(s);
  if (field) text_editing::queue_change(data, key, node, text);
}

}  // namespace

void done(AppData& data) {
  const PendingEdit edit = std::exchange(data.text_input_edit, PendingEdit{});
  if (!data.has_surface(data.keyboard_focus)) return;
  // The protocol's order: the deletion counts from the caret as it stood before the new text, so a
  // correction that replaces the end of a word removes the old letters and puts the new ones there.
  if (edit.deletes) delete_around_caret(data, edit.delete_before, edit.delete_after);
  if (edit.commit && !edit.commit->empty()) data.insert_text(data.keyboard_focus, *edit.commit);
  text_editing::mark_for_relayout(data.surface_mut(data.keyboard_focus));
}

}  // namespace ovk::event_loop::text_input
