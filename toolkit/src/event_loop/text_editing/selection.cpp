/*
 * Finds the word around a byte offset, and turns a point in a text field into a caret, a word
 * selection or a longer selection. The three pointing operations share point_at, which copies the
 * field into a snapshot, has offset_at turn the point into a byte offset, and stores the result in
 * the surface's cursors and anchors. The text itself stays as it is, so no change message is
 * queued, only a relayout.
 */
#include "event_loop/text_editing/selection.hpp"

#include <unicode/uchar.h>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/cursor.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::event_loop::text_editing {
namespace {

// Unicode Alphabetic (so combining vowel signs such as Devanagari's stay with their word) or Numeric, and
// '_'.
bool is_word_char(char32_t c) {
  if (c == U'_') return true;
  if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  // Decimal digits lack the Alphabetic property, so numbers are asked for by category: U+0663, an
  // Arabic-Indic digit, gets in here.
  switch (u_charType(cp)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t offset) {
  if (text.empty()) return {0, 0};
  // Both walks step by whole characters, so they must start on a boundary. In "ab cd", offset 4
  // gives {3, 5}; offset 2, just after the b, still gives {0, 2}.
  const std::size_t pos = clamp_offset(text, offset);
  std::size_t start = pos;
  while (start > 0) {
    const std::size_t n = prev_char_len(text, start);
    if (!is_word_char(decode_at(text, start - n))) break;
    start -= n;
  }
  std::size_t end = pos;
  while (end < text.size() && is_word_char(decode_at(text, end))) end += next_char_len(text, end);
  return {start, end};
}

}  // namespace ovk::event_loop::text_editing

namespace ovk::event_loop {

std::optional<text_editing::TextFieldSnapshot> AppData::text_field_snapshot(SurfaceKey key,
                                                                            draw::NodeIndex node) const {
  const SurfaceState& s = surface(key);
  const draw::WidgetRecord* r = text_editing::find_record(s, node);
  const auto* t = r ? r->interaction.as<interaction::TextEdit>() : nullptr;
  if (!t) return std::nullopt;
  text_editing::TextFieldSnapshot snap;
  // An edit buffer wins over the record's text, so offsets found through the snapshot fit what was
  // typed since the last layout.
  snap.text = text_editing::current_text(s, node);
  snap.rect = r->rect;
  snap.multiline = t->multiline_view;
  snap.password = t->password;
  snap.align = t->align;
  snap.font_size = t->size;
  snap.masked = t->masked;
  snap.reveal_toggle = t->toggle.has_value();
  snap.painted_caret = r->painted_caret;
  // A missing entry stays empty instead of becoming 0, because the editing code reads an absent
  // caret as the end of the text.
  if (auto c = s.layout.cursors.find(node); c != s.layout.cursors.end()) snap.caret = c->second;
  if (auto a = s.layout.anchors.find(node); a != s.layout.anchors.end()) snap.anchor = a->second;
  return snap;
}

namespace {

enum class PointAction { Place, Word, Extend };

void point_at(AppData& data, SurfaceKey key, draw::NodeIndex node, float x, float y, PointAction action) {
  SurfaceState& s = data.surface_mut(key);
  const auto* field = text_editing::find_text_field(s, node);
  // A field that keeps its caret at the end cannot have it placed by pointing.
  if (field && field->select_on_focus) return;
  auto snap = data.text_field_snapshot(key, node);
  if (!snap || !s.canvas) return;
  const std::size_t offset = text_editing::offset_at(*s.canvas, *snap, Point{x, y});
  switch (action) {
    case PointAction::Place:
      s.layout.cursors[node] = offset;
      s.layout.anchors[node] = offset;
      break;
    case PointAction::Word: {
      // Between two non-word characters both ends are equal, which leaves a plain caret there and
      // selects nothing.
      const auto [start, end] = text_editing::word_bounds_at(snap->text, offset);
      s.layout.anchors[node] = start;
      s.layout.cursors[node] = end;
      break;
    }
    case PointAction::Extend:
      // The anchor stays where it was. Without an anchor entry, selected_text takes the caret for
      // it and finds no selection.
      s.layout.cursors[node] = offset;
      break;
  }
  text_editing::mark_for_relayout(s);
}

}  // namespace

void AppData::place_caret_at(SurfaceKey key, draw::NodeIndex node, float x, float y) {
  point_at(*this, key, node, x, y, PointAction::Place);
}
void AppData::select_word_at(SurfaceKey key, draw::NodeIndex node, float x, float y) {
  point_at(*this, key, node, x, y, PointAction::Word);
}
void AppData::extend_selection_to(SurfaceKey key, draw::NodeIndex node, float x, float y) {
  point_at(*this, key, node, x, y, PointAction::Extend);
}

}  // namespace ovk::event_loop
