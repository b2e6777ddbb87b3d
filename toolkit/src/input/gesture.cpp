/*
 * Follows one contact from begin through update to finish or cancel, with all progress kept in
 * GestureState. begin records what lies under the press; each update is then a drag, a slider
 * change, a scroll or a pan, tested in that order. finish tests the same kinds in a similar order
 * and falls through to a tap only when none has claimed the contact. Widgets are remembered by
 * node index and looked up again in the records passed to each call, since a layout may have
 * replaced them meanwhile.
 */
#include "input/gesture.hpp"

#include <algorithm>
#include <cmath>

namespace ovk::input::gesture {
namespace {

constexpr float kHoldSlop = 6.0f;  // movement that cancels a hold
constexpr float kAxisSlop = 8.0f;  // movement before a contact picks an axis, scrolls or counts as moved

bool contains(const Rect& r, float x, float y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// Clamps here, so slider_value may return values outside 0 to 1 when the contact runs past the
// track. An empty handler gives no message.
std::optional<Message> slider_message(const SliderFn& fn, float value) {
  if (!fn) return std::nullopt;
  return fn(std::clamp(value, 0.0f, 1.0f));
}

bool fits(ScrollAxis axis, bool horizontal) {
  if (axis == ScrollAxis::Both) return true;
  return horizontal ? axis == ScrollAxis::Horizontal : axis == ScrollAxis::Vertical;
}

// Reached when no scroll region lies under the press. The anchor stays at the press point, so the
// distances are totals, not steps.
MotionOutcome pan(GestureState& s, const GestureConfig& c, float x, float y) {
  if (!s.anchor) return motion::Nothing{};
  const float dx = x - s.anchor->x;
  const float up = s.anchor->y - y;
  // The axis is picked once, when either distance passes the slop, and holds until the next begin.
  // Equal distances choose vertical.
  if (s.axis_lock == AxisLock::None && std::max(std::fabs(dx), std::fabs(up)) > kAxisSlop) {
    s.axis_lock = std::fabs(up) < std::fabs(dx) ? AxisLock::Horizontal : AxisLock::Vertical;
  }
  motion::Pan out;
  const auto h = static_cast<float>(c.height);
  const auto w = static_cast<float>(c.width);
  if (c.height != 0 && s.axis_lock != AxisLock::Horizontal) {
    if (up > 0) {
      if (up > kAxisSlop) s.vertical_moved = true;
      // Progress is relative to the swipe distance: with height 1000 and fraction 0.25, moving up
      // 125 px gives 0.5, and values above 1 are possible.
      out.up = std::max(up / (h * c.swipe_up_fraction), 0.0f);
    } else if (h * c.top_zone_fraction >= s.anchor->y) {
      if (-up > kAxisSlop) s.vertical_moved = true;
      out.down = std::max(-up / (h * c.edge_pull_fraction), 0.0f);
    }
  }
  if (s.axis_lock == AxisLock::Horizontal && c.width != 0) {
    s.horizontal_pan = true;
    out.horizontal = dx / (w * c.horizontal_fraction);
  }
  if (!out.up && !out.down && !out.horizontal) return motion::Nothing{};
  return out;
}

// Unlike pan, moves the anchor to the contact on each accepted call, so dx and dy are steps since
// the last one. The first accepted step still includes the distance spent in the slop.
MotionOutcome scroll(GestureState& s, ScrollOffsets& offsets, const GestureConfig& c, float x, float y) {
  if (!s.anchor) return motion::Nothing{};
  const float dx = x - s.anchor->x;
  const float dy = y - s.anchor->y;
  if (!s.scrolling) {
    if (!(std::fabs(dx) > kAxisSlop) && !(std::fabs(dy) > kAxisSlop)) return motion::Nothing{};
    const bool horizontal = std::fabs(dx) > std::fabs(dy);
    auto it = std::find_if(s.regions.begin(), s.regions.end(),
                           [&](const auto& r) { return fits(r.second, horizontal); });
    // begin chose the first region under the press; the first real movement switches to the first
    // one that can scroll along its direction. If none fits, the earlier choice stays.
    if (it != s.regions.end()) s.active_region = ActiveRegion{it->first, it->second};
    s.scrolling = true;
  }
  // The axis is present here because update sends contacts without a region to pan.
  const ScrollAxis axis = *s.active_region.axis;
  auto& off = offsets[s.active_region.node];
  if (axis == ScrollAxis::Horizontal || axis == ScrollAxis::Both) off.first = std::max(off.first - dx, 0.0f);
  if (axis == ScrollAxis::Vertical || axis == ScrollAxis::Both) {
    // Moving down first uses up the offset and turns the rest into pull: offset 30 and dy = 50
    // leave offset 0 and pull 20.
    if (dy >= 0) {
      const float take = std::min(off.second, dy);
      off.second -= take;
      s.pull += dy - take;
    } else {
      // Moving up pays back the pull before it scrolls: pull 20 and dy = -30 leave pull 0 and add
      // 10 to the offset. The offset has no upper bound here.
      const float take = std::min(s.pull, -dy);
      s.pull -= take;
      off.second += -dy - take;
    }
  }
  const float step = axis == ScrollAxis::Both         ? std::hypot(dx, dy)
                     : axis == ScrollAxis::Horizontal ? std::fabs(dx)
                                                      : std::fabs(dy);
  if (step > kAxisSlop) s.scrolled = true;
  s.anchor = Point{x, y};
  if (axis == ScrollAxis::Horizontal) return motion::Redraw{};
  if (s.pull > 0 && s.scrolled) {
    // The pull is reported as a share of the surface height; a zero height reports 0 instead of
    // dividing.
    return motion::Pull{c.height == 0 ? 0.0f : s.pull / static_cast<float>(c.height)};
  }
  return motion::Redraw{};
}

// Acts only if the contact lifts on the widget it pressed. A release over nothing counts as
// outside only when the press also hit nothing, so sliding off a widget does neither.
void tap(std::optional<NodeIndex> pressed, const Records& records, float x, float y,
         std::vector<ReleaseOutcome>& out) {
  const draw::WidgetRecord* hit = hit_test(records, x, y);
  if (!hit) {
    if (!pressed) out.emplace_back(release::OutsideRelease{});
    return;
  }
  if (!pressed || hit->node != *pressed) return;
  // Cannot be null, as `hit` is itself a record with this node.
  const draw::WidgetRecord* rec = record_for(records, *pressed);
  if (const auto* sl = rec->interaction.as<interaction::Slider>()) {
    if (sl->on_change) {
      if (auto m = slider_message(sl->on_change, slider_value(*rec, *sl, x, y))) {
        out.emplace_back(release::Message{std::move(*m)});
      }
    }
    return;
  }
  // Repeating buttons send nothing on release.
  if (const auto* b = rec->interaction.as<interaction::Button>(); b && b->repeat) return;
  if (auto m = Interaction::press_message(rec->interaction))
    out.emplace_back(release::Message{std::move(*m)});
}

}  // namespace

// Keeps pressed, slider and anchor, so a contact still down goes on counting as in contact.
void GestureState::clear_hold_and_drag() {
  hold_started.reset();
  hold_point.reset();
  hold_message.reset();
  drag_message.reset();
  text_field.reset();
  dragging = false;
  pointer_press = false;
}

const draw::WidgetRecord* hit_test(const Records& records, float x, float y) {
  // Later records lie on top, hence the reverse scan.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (contains(it->rect, x, y)) return &*it;
  }
  return nullptr;
}

const draw::WidgetRecord* record_for(const Records& records, NodeIndex node) {
  for (const auto& r : records) {
    if (r.node == node) return &r;
  }
  return nullptr;
}

// With x = 0, width 220 and thumb 20, a contact at 110 gives (110 - 10) / 200 = 0.5. The divisor
// is at least 1, so a track no longer than its thumb does not divide by zero.
float slider_value(const draw::WidgetRecord& r, const interaction::Slider& s, float x, float y) {
  if (s.vertical) return 1.0f - (y - r.rect.y) / std::max(r.rect.height, 1.0f);
  return (x - (r.rect.x + s.thumb / 2)) / std::max(r.rect.width - s.thumb, 1.0f);
}

// Sets every field of the state afresh, so nothing of the previous contact carries over.
// pointer_press ends up false, so a caller that wants it set must do so after this call.
BeginResult begin(GestureState& s, const Records& records, const Regions& regions, float x, float y,
                  Clock::time_point now) {
  std::optional<NodeIndex> pressed;
  if (const auto* hit = hit_test(records, x, y)) pressed = hit->node;
  const draw::WidgetRecord* rec = pressed ? record_for(records, *pressed) : nullptr;
  std::optional<Message> long_press, drag_start;
  if (rec) {
    if (const auto* b = rec->interaction.as<interaction::Button>()) {
      long_press = b->long_press;
      drag_start = b->drag_start;
    }
  }
  s.anchor = Point{x, y};
  s.regions.clear();
  // Every region under the press is kept, not only the first, since scroll may need another one
  // once the direction is known.
  for (const auto& r : regions) {
    if (contains(r.rect, x, y)) s.regions.emplace_back(r.node, r.axis);
  }
  s.active_region =
      s.regions.empty() ? ActiveRegion{} : ActiveRegion{s.regions.front().first, s.regions.front().second};
  s.pull = 0;
  s.scrolling = s.scrolled = s.horizontal_pan = s.vertical_moved = s.dragging = s.pointer_press = false;
  s.axis_lock = AxisLock::None;
  s.pressed = pressed;
  s.text_field.reset();
  if (rec && rec->interaction.as<interaction::TextEdit>()) s.text_field = pressed;
  // The hold timer starts only when a hold would have something to do; other widgets leave it
  // empty.
  if (s.text_field || long_press || drag_start) {
    s.hold_started = now;
    s.hold_point = Point{x, y};
  } else {
    s.hold_started.reset();
    s.hold_point.reset();
  }
  s.hold_message = std::move(long_press);
  s.drag_message = std::move(drag_start);
  s.slider.reset();
  BeginResult out{pressed, std::nullopt};
  if (rec) {
    if (const auto* sl = rec->interaction.as<interaction::Slider>()) {
      s.slider = pressed;
      // A slider takes the pressed position at once, without waiting for movement.
      out.slider_message = slider_message(sl->on_change, slider_value(*rec, *sl, x, y));
    }
  }
  return out;
}

MotionOutcome update(GestureState& s, const Records& records, ScrollOffsets& offsets, const GestureConfig& c,
                     float x, float y, bool dragging_anywhere) {
  // Comes first, so during a drag no slider, scroll or pan sees the movement, whichever surface
  // the drag started on.
  if (dragging_anywhere || s.dragging) return motion::DragMove{x, y};
  // A pointer pressed in a text field and moved past the slop is selecting: its hold would open the menu
  // over the selection. Other pointer holds stay, as a pointer starts an item's drag by moving further.
  const bool hold_cancels = !s.pointer_press || s.text_field;
  if (hold_cancels && s.hold_point && std::hypot(x - s.hold_point->x, y - s.hold_point->y) > kHoldSlop) {
    s.hold_started.reset();
    s.hold_point.reset();
    s.hold_message.reset();
    s.drag_message.reset();
    s.text_field.reset();
  }
  if (s.slider) {
    const draw::WidgetRecord* rec = record_for(records, *s.slider);
    if (!rec) return motion::Nothing{};
    const auto* sl = rec->interaction.as<interaction::Slider>();
    // The node now belongs to another kind of widget; the empty Emit asks for a redraw without a
    // message.
    if (!sl) return motion::Emit{};
    return motion::Emit{slider_message(sl->on_change, slider_value(*rec, *sl, x, y))};
  }
  if (!s.active_region.axis) return pan(s, c, x, y);
  return scroll(s, offsets, c, x, y);
}

// The numbered steps depend on their order: each one returns once it has claimed the contact.
// Fields are taken with std::exchange, so the state is already cleared while the local copies
// decide the outcome.
std::vector<ReleaseOutcome> finish(GestureState& s, const Records& records, const GestureConfig& c,
                                   bool dragging_anywhere, float x, float y) {
  std::vector<ReleaseOutcome> out;
  const std::optional<NodeIndex> pressed = std::exchange(s.pressed, std::nullopt);
  const std::optional<NodeIndex> slider = std::exchange(s.slider, std::nullopt);
  s.hold_started.reset();
  s.hold_point.reset();
  s.hold_message.reset();
  s.drag_message.reset();
  s.text_field.reset();
  const bool horizontal_pan = std::exchange(s.horizontal_pan, false);
  const bool vertical_moved = std::exchange(s.vertical_moved, false);
  const bool dragging = std::exchange(s.dragging, false);
  s.pointer_press = false;
  const auto h = static_cast<float>(c.height);

  // 2: a drag ends as a drop wherever the contact lifts.
  if (dragging_anywhere || dragging) {
    s.anchor.reset();
    // The drop is reported even if only another surface's state is dragging, as dragging_anywhere
    // covers them all.
    out.emplace_back(release::DragDrop{x, y});
    return out;
  }
  // 3: a slider reports its final value.
  if (slider) {
    s.scrolled = false;
    s.anchor.reset();
    const draw::WidgetRecord* rec = record_for(records, *slider);
    const auto* sl = rec ? rec->interaction.as<interaction::Slider>() : nullptr;
    if (sl && sl->on_release) {
      if (auto m = slider_message(sl->on_release, slider_value(*rec, *sl, x, y))) {
        out.emplace_back(release::Message{std::move(*m)});
      }
    }
    return out;
  }
  // 4: a scroll region that moved ends its pull.
  const ActiveRegion region = std::exchange(s.active_region, ActiveRegion{});
  if (region.axis && s.scrolled) {
    s.scrolled = false;
    s.anchor.reset();
    const float pull = std::exchange(s.pull, 0.0f);
    // The flag tells whether the pull went far enough: with height 1000 and fraction 0.25, 250 px
    // commits and 249 falls back. A scroll without pull yields no outcome, and no tap either.
    if (pull > 0) out.emplace_back(release::PullRelease{pull >= h * c.pull_commit_fraction});
    return out;
  }
  s.scrolled = false;
  // 5: horizontal pans end as a swipe or fall back to their resting place.
  bool to_tap = false;
  if (horizontal_pan) {
    if (!s.anchor) return out;
    const float dx = x - s.anchor->x;
    // With width 1000 and fraction 0.25, dx = -300 is a swipe left, while dx = -200 only ends the
    // pan.
    if (c.width != 0 && std::fabs(dx) >= static_cast<float>(c.width) * c.horizontal_fraction) {
      s.anchor.reset();
      if (dx < 0) {
        out.emplace_back(release::SwipeLeft{});
      } else {
        out.emplace_back(release::SwipeRight{});
      }
      return out;
    }
    out.emplace_back(release::PanEnd{});
    // A pan that began on a widget stops here. One that began on empty ground goes on to the
    // vertical test and so adds a second outcome after PanEnd.
    if (pressed && !vertical_moved) {
      s.anchor.reset();
      return out;
    }
  } else if (pressed && !vertical_moved) {
    s.anchor.reset();
    to_tap = true;
  }
  // 6: vertical swipes.
  if (!to_tap) {
    if (const std::optional<Point> anchor = std::exchange(s.anchor, std::nullopt)) {
      const float up = anchor->y - y;
      if (up >= h * c.swipe_up_fraction) {
        out.emplace_back(release::SwipeUp{});
        return out;
      }
      if (h * c.top_zone_fraction >= anchor->y && -up >= h * c.edge_pull_fraction) {
        out.emplace_back(release::EdgeSwipeDown{});
        return out;
      }
      // A still press on empty ground also passes here, so it can yield SwipeCancel followed by
      // OutsideRelease from tap.
      out.emplace_back(release::SwipeCancel{});
    }
    if (horizontal_pan || vertical_moved) return out;
  }
  // 7: a tap on the widget that was pressed.
  tap(pressed, records, x, y, out);
  return out;
}

std::vector<ReleaseOutcome> cancel(GestureState& s, const Records& records, const GestureConfig& c,
                                   bool dragging_anywhere, float x, float y) {
  // finish has to run before the reset, as it reads the progress from the state.
  std::vector<ReleaseOutcome> out = finish(s, records, c, dragging_anywhere, x, y);
  std::erase_if(out, [](const ReleaseOutcome& o) {
    return std::holds_alternative<release::Message>(o) || std::holds_alternative<release::OutsideRelease>(o);
  });
  // finish leaves some fields behind when it returns early, such as the active region after a drag
  // or slider; this clears them too.
  s = GestureState{};
  return out;
}

}  // namespace ovk::input::gesture
