/*
 * Maps points to text offsets and moves the caret of a surface's focused text field. The moves
 * take a fresh snapshot through `focused`, work out a target offset and store it in the surface's
 * layout, which is then marked for relayout. Caret and anchor are byte offsets into UTF-8 text;
 * the text between them is the selection, and equal offsets mean there is none. Without a focused
 * text field nothing happens.
 */
#include "event_loop/text_editing/cursor.hpp"

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"
#include "widget/text_edit/cursor.hpp"
#include "widget/text_edit/hit_test.hpp"

namespace ovk::event_loop::text_editing {

std::size_t offset_at(render::Canvas& canvas, const TextFieldSnapshot& field, Point p) {
  namespace te = widget::text_edit;
  // A single-line field scrolls and aligns its text in the room left of its eye; a multi-line one wraps
  // in its whole width.
  const Rect rect = field.multiline ? field.rect : te::text_room(field.rect, field.reveal_toggle);
  return clamp_offset(field.text, te::hit_test(canvas, rect, field.text, field.multiline, field.masked, p,
                                               field.painted_caret, field.align, field.font_size));
}

namespace {

// The focused text field of a surface with its clamped caret and anchor.
struct Focused {
  SurfaceState* s;
  // Points into the surface's layout records, so a Focused serves one call and must not outlive
  // the layout pass it was read from.
  const interaction::TextEdit* field;
  Rect rect;
  draw::NodeIndex node;
  std::string text;
  std::size_t caret;
  std::size_t anchor;
};

// The stored offsets may no longer fit the current text, so both are clamped. A field without a
// stored caret starts from END_OFFSET, and one without an anchor has no selection.
std::optional<Focused> focused(AppData& data, SurfaceKey key) {
  SurfaceState& s = data.surface_mut(key);
  if (!s.focus) return std::nullopt;
  const draw::WidgetRecord* r = find_record(s, *s.focus);
  const auto* field = r ? r->interaction.as<interaction::TextEdit>() : nullptr;
  if (!field) return std::nullopt;
  Focused f{&s, field, r->rect, *s.focus, current_text(s, *s.focus), 0, 0};
  auto c = s.layout.cursors.find(f.node);
  auto a = s.layout.anchors.find(f.node);
  f.caret = clamp_offset(f.text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  f.anchor = a == s.layout.anchors.end() ? f.caret : clamp_offset(f.text, a->second);
  return f;
}

// Keeping the anchor stretches the selection to the new caret; otherwise both meet there and the
// selection is gone.
void set(Focused& f, std::size_t caret, bool keep_anchor) {
  f.s->layout.cursors[f.node] = caret;
  if (!keep_anchor) f.s->layout.anchors[f.node] = caret;
  mark_for_relayout(*f.s);
}

// The lines the field wraps its text into count for a multi-line field shown in clear (a revealed password
// too: it is painted and hit-tested wrapped) on a painted surface; otherwise lines end at "\n" alone.
render::Canvas* wrapping_canvas(const Focused& f) {
  if (!f.field->multiline_view || !f.s->canvas) return nullptr;
  return &*f.s->canvas;
}

}  // namespace

void move_left(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
  // Without shift, a selection collapses to its left edge instead of stepping: caret 5 and anchor
  // 2 give 2. A step covers a whole character, so in "aé" the caret goes from 3 to 1.
  if (shift || f->caret == f->anchor) {
    if (f->caret == 0) return;
    set(*f, f->caret - prev_char_len(f->text, f->caret), shift);
  } else {
    set(*f, std::min(f->caret, f->anchor), false);
  }
}

void move_right(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
  // Here a selection collapses to its right edge: caret 2 and anchor 5 give 5.
  if (shift || f->caret == f->anchor) {
    if (f->caret >= f->text.size()) return;
    set(*f, f->caret + next_char_len(f->text, f->caret), shift);
  } else {
    set(*f, std::max(f->caret, f->anchor), false);
  }
}

void move_home(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
  std::size_t to = 0;
  if (render::Canvas* canvas = wrapping_canvas(*f)) {
    to = widget::text_edit::line_start(*canvas, f->rect, f->text, f->caret);
  } else if (f->caret > 0) {
    // The search starts one byte before the caret, so a caret already at a line start stays: in
    // "ab\ncd", both 3 and 4 lead to 3. The check for a caret above 0 keeps the subtraction from
    // wrapping around.
    const std::size_t nl = f->text.rfind('\n', f->caret - 1);
    to = nl == std::string::npos ? 0 : nl + 1;
  }
  set(*f, clamp_offset(f->text, to), shift);
}

void move_end(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
  std::size_t to = f->text.size();
  if (render::Canvas* canvas = wrapping_canvas(*f)) {
    to = widget::text_edit::line_end(*canvas, f->rect, f->text, f->caret);
  } else if (const std::size_t nl = f->text.find('\n', f->caret); nl != std::string::npos) {
    // The caret stops before the newline: in "ab\ncd", 1 leads to 2, and 2 stays.
    to = nl;
  }
  set(*f, clamp_offset(f->text, to), shift);
}

bool move_vertical(AppData& data, SurfaceKey key, bool up, bool shift) {
  auto f = focused(data, key);
  if (!f) return false;
  render::Canvas* canvas = wrapping_canvas(*f);
  if (!canvas) return false;
  namespace te = widget::text_edit;
  const auto to = up ? te::cursor_up(*canvas, f->rect, f->text, f->caret)
                     : te::cursor_down(*canvas, f->rect, f->text, f->caret);
  // No line to go to in that direction: caret and selection stay as they are, and the result says
  // so.
  if (!to) return false;
  set(*f, clamp_offset(f->text, *to), shift);
  return true;
}

void select_all(AppData& data, SurfaceKey key) {
  auto f = focused(data, key);
  if (!f) return;
  // Written directly, since `set` can place the anchor only at the caret.
  f->s->layout.cursors[f->node] = f->text.size();
  f->s->layout.anchors[f->node] = 0;
  mark_for_relayout(*f->s);
}

}  // namespace ovk::event_loop::text_editing
