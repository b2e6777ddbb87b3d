/*
 * Works out which rectangles of a buffer changed, from the focus, hover and press last painted and
 * those of now, and remembers the damage of recent frames for buffers that missed them. The
 * meaning of "nothing" differs: an empty list from tracked_damage makes choose skip painting, an
 * empty one from full_repaint_damage names no smaller area, and an absent one in History stands
 * for unknown damage.
 */
#include "draw/damage.hpp"

#include <algorithm>
#include <cmath>

#include "ovk/render/saturate.hpp"

namespace ovk::draw::damage {

namespace {

// The pointer leads into `records` and holds while that vector is unchanged; null means the node
// has no record.
const WidgetRecord* record_of(const std::vector<WidgetRecord>& records, NodeIndex node) {
  const auto it =
      std::find_if(records.begin(), records.end(), [&](const WidgetRecord& r) { return r.node == node; });
  return it != records.end() ? &*it : nullptr;
}

// Overlaps and duplicates count in full, so the sum can exceed the area really covered, which tips
// the decision towards a full repaint.
double area(const std::vector<Rect>& rects) {
  double sum = 0;
  for (const Rect& r : rects) sum += static_cast<double>(r.width) * static_cast<double>(r.height);
  return sum;
}

double half_buffer(std::uint32_t pw, std::uint32_t ph) {
  return 0.5 * static_cast<double>(pw) * ph;
}

}  // namespace

// Rounds outwards and clips to the buffer: x 10.3 with width 5.4 ends at 15.7 and becomes 10 to
// 16. A NaN edge widens to the buffer's edge, and a rectangle wholly outside ends with no width or
// height.
Rect snap(Rect r, std::uint32_t pw, std::uint32_t ph) {
  const auto W = static_cast<float>(pw), H = static_cast<float>(ph);
  const float x0 = std::isnan(r.x) ? 0 : std::max(std::floor(r.x), 0.0f);
  const float y0 = std::isnan(r.y) ? 0 : std::max(std::floor(r.y), 0.0f);
  const float right = r.x + r.width, bottom = r.y + r.height;
  const float x1 = std::isnan(right) ? W : std::min(std::ceil(right), W);
  const float y1 = std::isnan(bottom) ? H : std::min(std::ceil(bottom), H);
  return Rect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

bool partial_allowed(bool has_canvas, std::uint32_t canvas_w, std::uint32_t canvas_h, std::uint32_t pw,
                     std::uint32_t ph, bool full_redraw, const SurfaceLayout& last) {
  // A partial paint keeps the old pixels, so it needs a canvas of the same size, and records in
  // which to look up the changed nodes.
  return has_canvas && canvas_w == pw && canvas_h == ph && !full_redraw && !last.records.empty();
}

std::vector<Rect> tracked_damage(const SurfaceLayout& last, const Tracked& now, std::uint32_t pw,
                                 std::uint32_t ph) {
  std::vector<Rect> out;
  auto add = [&](std::optional<NodeIndex> node) {
    if (!node) return;
    const WidgetRecord* r = record_of(last.records, *node);
    // Nodes that are gone, and sliders, add no damage here.
    if (!r || r->interaction.kind() == Interaction::Kind::Slider) return;
    const Rect s = snap(r->bounds, pw, ph);
    if (s.width > 0 && s.height > 0) out.push_back(s);
  };
  const std::pair<std::optional<NodeIndex>, std::optional<NodeIndex>> states[] = {
      {last.painted_focus, now.focus},
      {last.painted_hovered, now.hovered},
      {last.painted_pressed, now.pressed}};
  for (const auto& [painted, current] : states) {
    // Hover moving from node 3 to 5 damages both, one to lose the look and one to gain it; an
    // unchanged state adds nothing.
    if (painted && current && *painted == *current) continue;
    if (!painted && !current) continue;
    add(painted);
    add(current);
  }
  return out;
}

Repaint choose(const std::vector<Rect>& damage, std::uint32_t pw, std::uint32_t ph) {
  if (damage.empty()) return Repaint::Nothing;
  // Exactly half is already Full: on 100 × 100, two rectangles of 50 × 50 reach the limit of 5000.
  return area(damage) < half_buffer(pw, ph) ? Repaint::Partial : Repaint::Full;
}

std::vector<Rect> full_repaint_damage(bool full_redraw, const std::vector<WidgetRecord>& old_records,
                                      const std::vector<WidgetRecord>& new_records, const Tracked& painted,
                                      const Tracked& now, std::uint32_t pw, std::uint32_t ph) {
  // Records are compared by position in the list below, so the counts must match first.
  if (full_redraw || old_records.size() != new_records.size()) return {};
  for (std::size_t i = 0; i < old_records.size(); ++i) {
    const Rect& a = old_records[i].rect;
    const Rect& b = new_records[i].rect;
    // A NaN difference is not "at most 0.5": such a layout counts as moved.
    auto close = [](float u, float v) { return std::abs(u - v) <= 0.5f; };
    if (!close(a.x, b.x) || !close(a.y, b.y) || !close(a.width, b.width) || !close(a.height, b.height))
      return {};
  }
  const std::optional<NodeIndex> nodes[] = {painted.focus, now.focus,       painted.hovered,
                                            now.hovered,   painted.pressed, now.pressed};
  const auto W = static_cast<float>(pw), H = static_cast<float>(ph);
  std::vector<Rect> out;
  auto add = [&](const WidgetRecord* r) {
    if (!r) return;
    const Rect b = r->bounds;
    const float x0 = std::isnan(b.x) ? 0 : std::max(b.x - 1, 0.0f);
    const float y0 = std::isnan(b.y) ? 0 : std::max(b.y - 1, 0.0f);
    // Adds a pixel on either side: x 10 with width 20 becomes 9 to 31, limited to the buffer.
    out.push_back(Rect{x0, y0, std::min(W - x0, b.width + 2), std::min(H - y0, b.height + 2)});
  };
  bool any = false;
  for (const auto& node : nodes) {
    if (!node) continue;
    any = true;
    // Both layouts count, since bounds may differ between them; an unmoved node therefore enters
    // the area sum twice.
    add(record_of(old_records, *node));
    add(record_of(new_records, *node));
  }
  if (!any || out.empty()) return {};
  return area(out) <= half_buffer(pw, ph) ? out : std::vector<Rect>{};
}

BufferDamage to_buffer_damage(Rect r) {
  return BufferDamage{render::saturate_cast<std::int32_t>(r.x), render::saturate_cast<std::int32_t>(r.y),
                      render::saturate_cast<std::int32_t>(r.width),
                      render::saturate_cast<std::int32_t>(r.height)};
}

void History::add(std::optional<std::vector<Rect>> rects) {
  // Newest first, which lacking relies on when it reads from the front.
  frames_.push_front(std::move(rects));
  if (frames_.size() > kDepth) frames_.pop_back();
}

// Age 1 missed nothing and gives an empty list; age 3 joins the two newest frames. Age 0, an age
// beyond the history, or an unknown frame among those missed gives no list at all.
std::optional<std::vector<Rect>> History::lacking(std::uint32_t age) const {
  if (age == 0) return std::nullopt;
  // A buffer `age` frames back missed the frames newer than it: the first age − 1 entries.
  const std::size_t missed = std::size_t(age) - 1;
  if (missed > frames_.size()) return std::nullopt;
  std::vector<Rect> out;
  for (std::size_t i = 0; i < missed; ++i) {
    if (!frames_[i]) return std::nullopt;
    out.insert(out.end(), frames_[i]->begin(), frames_[i]->end());
  }
  return out;
}

}  // namespace ovk::draw::damage
