#include "event_loop/text_editing/cursor.hpp"

#include <cmath>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::event_loop::text_editing {

std::vector<WrappedLine> hard_lines(std::string_view text) {
  std::vector<WrappedLine> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    WrappedLine line{start, end, {}};
    float x = 0;
    for (std::size_t p = start;;) {
      line.stops.emplace_back(p, x);
      if (p >= end) break;
      p += next_char_len(text, p);
      x += 1;
    }
    lines.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

namespace {

// The line holding the caret: the last one that starts at or before it.
std::size_t line_of(const std::vector<WrappedLine>& lines, std::size_t caret) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].start <= caret) i = k;
  }
  return i;
}

float x_of(const WrappedLine& line, std::size_t caret) {
  float x = line.stops.empty() ? 0 : line.stops.front().second;
  for (const auto& [off, sx] : line.stops) {
    if (off <= caret) x = sx;
  }
  return x;
}

std::size_t nearest(const WrappedLine& line, float x) {
  std::size_t best = line.start;
  float best_d = INFINITY;
  for (const auto& [off, sx] : line.stops) {
    const float d = std::fabs(sx - x);
    if (d < best_d) {
      best_d = d;
      best = off;
    }
  }
  return best;
}

std::optional<std::size_t> vertical(const std::vector<WrappedLine>& lines, std::size_t caret, bool up) {
  if (lines.empty()) return std::nullopt;
  const std::size_t i = line_of(lines, caret);
  if (up ? i == 0 : i + 1 >= lines.size()) return std::nullopt;
  return nearest(lines[up ? i - 1 : i + 1], x_of(lines[i], caret));
}

}  // namespace

std::size_t line_start(const std::vector<WrappedLine>& lines, std::size_t caret) {
  return lines.empty() ? 0 : lines[line_of(lines, caret)].start;
}
std::size_t line_end(const std::vector<WrappedLine>& lines, std::size_t caret) {
  return lines.empty() ? caret : lines[line_of(lines, caret)].end;
}
std::optional<std::size_t> cursor_up(const std::vector<WrappedLine>& lines, std::size_t caret) {
  return vertical(lines, caret, true);
}
std::optional<std::size_t> cursor_down(const std::vector<WrappedLine>& lines, std::size_t caret) {
  return vertical(lines, caret, false);
}

namespace {

// The focused text field of a surface with its clamped caret and anchor.
struct Focused {
  SurfaceState* s;
  const interaction::TextEdit* field;
  draw::NodeIndex node;
  std::string text;
  std::size_t caret;
  std::size_t anchor;
};

std::optional<Focused> focused(AppData& data, SurfaceKey key) {
  SurfaceState& s = data.surface_mut(key);
  const interaction::TextEdit* field = focused_text_field(s);
  if (!field) return std::nullopt;
  Focused f{&s, field, *s.focus, current_text(s, *s.focus), 0, 0};
  auto c = s.layout.cursors.find(f.node);
  auto a = s.layout.anchors.find(f.node);
  f.caret = clamp_offset(f.text, c == s.layout.cursors.end() ? END_OFFSET : c->second);
  f.anchor = a == s.layout.anchors.end() ? f.caret : clamp_offset(f.text, a->second);
  return f;
}

void set(Focused& f, std::size_t caret, bool keep_anchor) {
  f.s->layout.cursors[f.node] = caret;
  if (!keep_anchor) f.s->layout.anchors[f.node] = caret;
  mark_for_relayout(*f.s);
}

// Wrapped lines count only for a multi-line field shown in clear on a painted surface.
std::optional<std::vector<WrappedLine>> wrapped_lines(AppData& data, SurfaceKey key, const Focused& f) {
  if (!f.field->multiline_view || f.field->password || !f.s->canvas) return std::nullopt;
  if (!data.text_metrics.lines) return hard_lines(f.text);
  auto snap = data.text_field_snapshot(key, f.node);
  if (!snap) return std::nullopt;
  return data.text_metrics.lines(*f.s->canvas, *snap);
}

}  // namespace

void move_left(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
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
  if (auto lines = wrapped_lines(data, key, *f)) {
    to = line_start(*lines, f->caret);
  } else if (f->caret > 0) {
    const std::size_t nl = f->text.rfind('\n', f->caret - 1);
    to = nl == std::string::npos ? 0 : nl + 1;
  }
  set(*f, clamp_offset(f->text, to), shift);
}

void move_end(AppData& data, SurfaceKey key, bool shift) {
  auto f = focused(data, key);
  if (!f) return;
  std::size_t to = f->text.size();
  if (auto lines = wrapped_lines(data, key, *f)) {
    to = line_end(*lines, f->caret);
  } else if (const std::size_t nl = f->text.find('\n', f->caret); nl != std::string::npos) {
    to = nl;
  }
  set(*f, clamp_offset(f->text, to), shift);
}

bool move_vertical(AppData& data, SurfaceKey key, bool up, bool shift) {
  auto f = focused(data, key);
  if (!f) return false;
  auto lines = wrapped_lines(data, key, *f);
  if (!lines) return false;
  auto to = up ? cursor_up(*lines, f->caret) : cursor_down(*lines, f->caret);
  if (!to) return false;
  set(*f, clamp_offset(f->text, *to), shift);
  return true;
}

void select_all(AppData& data, SurfaceKey key) {
  auto f = focused(data, key);
  if (!f) return;
  f->s->layout.cursors[f->node] = f->text.size();
  f->s->layout.anchors[f->node] = 0;
  mark_for_relayout(*f->s);
}

}  // namespace ovk::event_loop::text_editing
