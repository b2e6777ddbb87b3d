/*
 * Carries out one assistive-technology request on a laid-out surface. Focus and the four scroll
 * steps need no widget record and are answered first; the other actions find the node's record and
 * turn its interaction into a message, or move a scroll offset. Offsets change in the layout at
 * once, but messages, focus and the new layout pass are only reported in the ActionOutcome, for
 * the caller to carry out.
 */
#include "a11y/actions.hpp"

#include <algorithm>
#include <cmath>

#include "ovk/element/interaction.hpp"

namespace ovk::a11y {
namespace {

// The region kind that is never scrolled from outside.
constexpr std::uint8_t kFixedRegion = 3;

bool scrollable(const draw::ScrollRegion& r) {
  return static_cast<std::uint8_t>(r.axis) != kFixedRegion;
}

// Returns a reference, so that callers change the layout's own offset and not a copy.
std::pair<float, float>& offset_of(draw::SurfaceLayout& layout, const draw::ScrollRegion& r) {
  return layout.scroll_offsets[r.node];
}

// Bounds only the lower end; an offset beyond the end of the content is not cut here.
void clamp_offset(std::pair<float, float>& o) {
  o.first = std::max(o.first, 0.0f);
  o.second = std::max(o.second, 0.0f);
}

// Moves the last region in the list, whichever widget the request named. The result is true even
// when the clamp leaves the offset where it was: from 30, a step of -80 gives -50 and ends at 0.
bool scroll_by(draw::SurfaceLayout& layout, float dx, float dy) {
  if (layout.scroll_regions.empty() || !scrollable(layout.scroll_regions.back())) return false;
  auto& o = offset_of(layout, layout.scroll_regions.back());
  o.first += dx;
  o.second += dy;
  clamp_offset(o);
  return true;
}

bool contains(const Rect& r, float x, float y) {
  return x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom();
}

bool scroll_into_view(draw::SurfaceLayout& layout, const Rect& w) {
  const draw::ScrollRegion* region = nullptr;
  for (const draw::ScrollRegion& r : layout.scroll_regions) {
    // No break, so the last matching region wins. The point lies one pixel inside the widget
    // because contains() counts the edges: a widget that starts exactly where a region ends would
    // otherwise match it.
    if (contains(r.rect, w.x + 1, w.y + 1)) region = &r;
  }
  if (!region || !scrollable(*region)) return false;
  const Rect v = region->rect;
  auto& o = offset_of(layout, *region);
  if (v.y > w.y) {
    o.second -= v.y - w.y;
  } else if (w.bottom() > v.bottom()) {
    // Moves by just the overhang: a widget ending at 450 in a region ending at 400 adds 50.
    o.second += w.bottom() - v.bottom();
  }
  if (v.x > w.x) {
    o.first -= v.x - w.x;
  } else if (w.right() > v.right()) {
    o.first += w.right() - v.right();
  }
  clamp_offset(o);
  return true;
}

// Sliders run from 0 to 1, so a step up from 0.98 sends 1 and not 1.03. `on_change` must be set;
// apply_action sees to that.
std::optional<Message> slide(const interaction::Slider& s, float value) {
  return s.on_change(std::clamp(value, 0.0f, 1.0f));
}

}  // namespace

ActionOutcome apply_action(const ActionRequest& request, draw::NodeIndex index, draw::SurfaceLayout& layout) {
  ActionOutcome out;
  switch (request.action) {
    case Action::Focus:
      out.focus = index;
      return out;
    case Action::ScrollDown:
      out.relayout = scroll_by(layout, 0, kScrollStep);
      return out;
    case Action::ScrollUp:
      out.relayout = scroll_by(layout, 0, -kScrollStep);
      return out;
    case Action::ScrollLeft:
      out.relayout = scroll_by(layout, -kScrollStep, 0);
      return out;
    case Action::ScrollRight:
      out.relayout = scroll_by(layout, kScrollStep, 0);
      return out;
    default:
      break;
  }
  auto record = std::find_if(layout.records.begin(), layout.records.end(),
                             [&](const draw::WidgetRecord& r) { return r.node == index; });
  // A node without a record gets the empty outcome: no message, no focus, no relayout.
  if (record == layout.records.end()) return out;
  const Interaction& i = record->interaction;
  const auto* slider = i.as<interaction::Slider>();
  // A slider without a handler counts as no slider, so the cases below need one test only.
  if (slider && !slider->on_change) slider = nullptr;
  switch (request.action) {
    case Action::Click:
      out.message = Interaction::press_message(i);
      break;
    case Action::Increment:
      if (slider) out.message = slide(*slider, slider->value + kSliderStep);
      break;
    case Action::Decrement:
      if (slider) out.message = slide(*slider, slider->value - kSliderStep);
      break;
    case Action::SetValue:
      // Text goes only to text fields and numbers only to sliders; any other pairing does nothing.
      // The number must be finite because std::clamp would hand a NaN straight through to the
      // handler.
      if (const auto* text = std::get_if<std::string>(&request.data); text && i.as<interaction::TextEdit>()) {
        out.message = Interaction::change_message(i, *text);
      } else if (const auto* number = std::get_if<double>(&request.data);
                 number && slider && std::isfinite(*number)) {
        out.message = slide(*slider, static_cast<float>(*number));
      }
      break;
    case Action::ScrollIntoView:
      out.relayout = scroll_into_view(layout, record->rect);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace ovk::a11y
