#pragma once
// Caret movement inside a focused text field, and where a point falls in one. Both go by the field
// widget's own geometry (its wrapped lines, scrolling and hit test) on the surface's canvas, so the caret
// lands where the field's painter draws it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ovk/element/types.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::text_editing {

// An owned copy of what a text field shows, for hit tests.
struct TextFieldSnapshot {
  std::string text;
  Rect rect;
  bool multiline = false;  // wrapped over several lines: multi-line and shown in clear
  bool password = false;   // a password field, or one with a reveal toggle
  TextAlign align = TextAlign::Start;
  std::optional<Length> font_size;
  std::optional<std::uint64_t> caret;  // the runtime's entries, unclamped
  std::optional<std::uint64_t> anchor;
  bool masked = false;         // shown as bullets now
  bool reveal_toggle = false;  // the eye at its right end takes room from the text
  // The caret the last layout pass drew the field with: its scrolling is what the screen shows.
  std::uint64_t painted_caret = 0;
};

// The byte offset under a point (surface pixels), on a character boundary, laid out as the field was
// last painted.
[[nodiscard]] std::size_t offset_at(render::Canvas& canvas, const TextFieldSnapshot& field, Point p);

// Caret keys on the focused text field of a surface; Shift keeps the anchor. Nothing without a focused
// text field. Up and Down answer false when the caret cannot move (the key then navigates lists).
void move_left(AppData& data, SurfaceKey key, bool shift);
void move_right(AppData& data, SurfaceKey key, bool shift);
void move_home(AppData& data, SurfaceKey key, bool shift);
void move_end(AppData& data, SurfaceKey key, bool shift);
bool move_vertical(AppData& data, SurfaceKey key, bool up, bool shift);
// Anchor 0, caret at the end of the text.
void select_all(AppData& data, SurfaceKey key);

}  // namespace ovk::event_loop::text_editing
