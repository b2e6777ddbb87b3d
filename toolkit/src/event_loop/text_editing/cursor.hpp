#pragma once
// Caret movement inside a focused text field, and the field geometry it needs: a snapshot of the field and
// the two questions only the field painter can answer (where the text wraps, which offset lies under a
// point). The painter plugs its answers into `TextFieldMetrics`; until it does, lines break only at "\n"
// and pointing places no caret.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ovk/element/types.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::text_editing {

// An owned copy of what a text field shows, for hit tests and line layout.
struct TextFieldSnapshot {
  std::string text;
  Rect rect;
  bool multiline = false;
  bool password = false;
  TextAlign align = TextAlign::Start;
  std::optional<Length> font_size;
  std::optional<std::uint64_t> caret;  // the runtime's entries, unclamped
  std::optional<std::uint64_t> anchor;
};

// One wrapped line: bytes [start, end) shown on it (a breaking "\n" is not part of it), and the caret
// stops on it, (byte offset, x) for every character boundary from start to end.
struct WrappedLine {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::pair<std::size_t, float>> stops;
};

using LineBreaker = std::function<std::vector<WrappedLine>(render::Canvas&, const TextFieldSnapshot&)>;
// The byte offset nearest to a point, on a character boundary, at most the text length.
using HitTest = std::function<std::size_t(render::Canvas&, const TextFieldSnapshot&, float x, float y)>;

struct TextFieldMetrics {
  LineBreaker lines;  // empty: hard lines only, x counted in characters
  HitTest hit_test;   // empty: pointing does not move the caret
};

// Lines broken at "\n" only, one x unit per character.
[[nodiscard]] std::vector<WrappedLine> hard_lines(std::string_view text);

// Over a laid-out text: the start / end of the line that holds the caret, and the offset on the previous /
// next line nearest to the caret's x (none on the first / last line).
[[nodiscard]] std::size_t line_start(const std::vector<WrappedLine>& lines, std::size_t caret);
[[nodiscard]] std::size_t line_end(const std::vector<WrappedLine>& lines, std::size_t caret);
[[nodiscard]] std::optional<std::size_t> cursor_up(const std::vector<WrappedLine>& lines, std::size_t caret);
[[nodiscard]] std::optional<std::size_t> cursor_down(const std::vector<WrappedLine>& lines,
                                                     std::size_t caret);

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
