/*
 * Turns the recogniser's results into effects on the application and the surfaces. Each outcome is
 * visited once: it calls the application or queues a message in `pending`, then sets redraw flags.
 * view_flag and overlays_flag are set for the whole context, while dirty and needs_relayout belong
 * to one surface, so an outcome often needs both kinds. Drag positions are first shifted by
 * surface_origin, so that a drag begun on an overlay is reported relative to the main surface.
 */
#include "input/dispatch/outcomes.hpp"

#include <algorithm>
#include <type_traits>

#include "input/context.hpp"
#include "input/overlay_hooks.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::input::dispatch {
namespace {

// Inherits the call operator of every lambda given, so std::visit picks the handler by overload
// resolution. An alternative without a matching handler does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out: clang before 17 does not deduce an aggregate's template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Also clears frame_pending, which mark() leaves as it is.
void mark_main_now(Context& data) {
  mark(data, SurfaceKey::main());
  data.main.frame_pending = false;
}

// Differs from mark_overlays in that it clears frame_pending on the overlays too and raises both
// context flags.
void mark_everything(Context& data) {
  data.view_flag = true;
  data.overlays_flag = true;
  mark_main_now(data);
  for (auto& [id, s] : data.overlays) {
    s.dirty = s.needs_relayout = true;
    s.frame_pending = false;
  }
}

}  // namespace

void mark(Context& data, SurfaceKey key) {
  event_loop::SurfaceState& s = data.surface_mut(key);
  s.dirty = true;
  s.needs_relayout = true;
}

void mark_overlays(Context& data) {
  for (auto& [id, s] : data.overlays) s.dirty = s.needs_relayout = true;
}

// Sizes are in buffer pixels, to match the recogniser's coordinates: 800 logical px at scale 2
// give 1600. Multiplication saturates rather than wrapping to a small size. Fractions not set here
// keep the defaults of GestureConfig.
gesture::GestureConfig gesture_config(Context& data, SurfaceKey key) {
  const event_loop::SurfaceState& s = data.surface(key);
  gesture::GestureConfig c;
  c.top_zone_fraction = data.app->top_zone_fraction();
  // The lower bound first, then the upper: a NaN threshold ends at the lower bound.
  c.horizontal_fraction = std::min(std::max(0.1f, data.app->swipe_threshold()), 0.9f);
  const auto scale = static_cast<std::uint32_t>(s.effective_scale());
  c.width = render::saturating_mul_u32(s.logical_width, scale);
  c.height = render::saturating_mul_u32(s.logical_height, scale);
  return c;
}

bool dragging_anywhere(const Context& data) {
  if (data.main.input.gesture.dragging) return true;
  return std::any_of(data.overlays.begin(), data.overlays.end(),
                     [](const auto& kv) { return kv.second.input.gesture.dragging; });
}

// Falls back to (0, 0) as well when the overlay is gone or no anchors are known.
Point surface_origin(const Context& data, SurfaceKey key) {
  if (key.is_main()) return {};
  auto it = data.overlays.find(key.id);
  if (it == data.overlays.end()) return {};
  const event_loop::SurfaceState& s = it->second;
  if (std::holds_alternative<event_loop::WindowRole>(s.role)) return {};
  // Anchors stored on the surface take precedence over those its layer role was declared with.
  std::optional<Anchors> anchors = s.anchors;
  if (!anchors) {
    if (const auto* decl = std::get_if<event_loop::LayerSpec>(&s.role)) anchors = decl->anchors;
  }
  if (!anchors) return {};
  return anchored_origin(*anchors, static_cast<float>(data.main.logical_width),
                         static_cast<float>(data.main.logical_height), static_cast<float>(s.logical_width),
                         static_cast<float>(s.logical_height));
}

// On each axis left or top wins over the opposite anchor, and no anchor centres the surface. With
// mw = 1920 and ow = 400, x is 0 for left, 1520 for right only and 760 for neither. A surface
// larger than the output gets a negative origin when centred or anchored right or bottom.
Point anchored_origin(const Anchors& anchors, float mw, float mh, float ow, float oh) {
  Point p;
  p.x = anchors.left ? 0.0f : anchors.right ? mw - ow : (mw - ow) / 2;
  p.y = anchors.top ? 0.0f : anchors.bottom ? mh - oh : (mh - oh) / 2;
  return p;
}

void dispatch_motion_outcome(Context& data, SurfaceKey key, const gesture::MotionOutcome& outcome) {
  namespace m = gesture::motion;
  App& app = *data.app;
  std::visit(Overloaded{
                 [](const m::Nothing&) {},
                 [&](const m::DragMove& d) {
                   const Point o = surface_origin(data, key);
                   app.drag_motion(d.x + o.x, d.y + o.y);
                   // A dragged item may be over another surface than the one that holds the
                   // contact, so the main surface and all overlays are redrawn as well.
                   data.view_flag = data.overlays_flag = true;
                   mark(data, key);
                   mark(data, SurfaceKey::main());
                   mark_overlays(data);
                 },
                 [&](const m::Emit& e) {
                   // A slider without a change handler yields an Emit with no message; the surface
                   // is still redrawn.
                   if (e.message) data.pending.push_back(*e.message);
                   mark(data, key);
                 },
                 [&](const m::Redraw&) { mark(data, key); },
                 [&](const m::Pull& p) {
                   app.pull_progress(p.progress);
                   data.overlays_flag = true;
                   mark_overlays(data);
                 },
                 [&](const m::Pan& p) {
                   app.vertical_pan(p.up, p.down);
                   // Horizontal progress is absent until the contact has locked to that axis, so
                   // the application is not called for it before then.
                   if (p.horizontal) app.horizontal_pan(*p.horizontal);
                   // The application decides whether the main view is rebuilt during a pan; the
                   // overlays are refreshed either way.
                   if (app.main_view_settled()) {
                     data.view_flag = true;
                     if (key.is_main()) mark(data, key);
                   }
                   data.overlays_flag = true;
                   mark_overlays(data);
                 },
             },
             outcome);
}

// Takes the outcomes by value so that their messages can be moved into the queue. They are applied
// in order, and one release can yield several.
void dispatch_release_outcomes(Context& data, SurfaceKey key, std::vector<gesture::ReleaseOutcome> outcomes) {
  namespace r = gesture::release;
  App& app = *data.app;
  for (gesture::ReleaseOutcome& outcome : outcomes) {
    std::visit(Overloaded{
                   [&](const r::DragDrop& d) {
      const Point o = surface_origin(data, key);
      app.drop_item(d.x + o.x, d.y + o.y);
      // dragging_anywhere looks at every surface, so the flag has to go from all of them; one left
      // set would turn the next motion into a drag move again.
      data.main.input.gesture.clear_hold_and_drag();
      for (auto& [id, s] : data.overlays) s.input.gesture.clear_hold_and_drag();
      data.view_flag = data.overlays_flag = true;
      mark_main_now(data);
      mark_overlays(data);
                   },
                   [&](const auto& o)
                     requires(std::is_same_v<std::decay_t<decltype(o)>, r::SwipeLeft> ||
                              std::is_same_v<std::decay_t<decltype(o)>, r::SwipeRight> ||
                              std::is_same_v<std::decay_t<decltype(o)>, r::PanEnd>)
                   {
                     if constexpr (std::is_same_v<std::decay_t<decltype(o)>, r::PanEnd>) {
                       // A pan that fell short goes back to rest as zero progress, not as a
                       // released gesture.
                       app.horizontal_pan(0.0f);
  }
  else {
    app.gesture_released(o);
  }
  data.view_flag = data.overlays_flag = true;
  mark_main_now(data);
}
, [&](const auto& o) requires(std::is_same_v<std::decay_t<decltype(o)>, r::SwipeUp> ||
                              std::is_same_v<std::decay_t<decltype(o)>, r::EdgeSwipeDown> ||
                              std::is_same_v<std::decay_t<decltype(o)>, r::PullRelease>) {
  // These three may change any surface, so all of them are marked, not only the main one.
  app.gesture_released(o);
  mark_everything(data);
}
,
    [&](const r::SwipeCancel& o) {
      app.gesture_released(o);
      data.view_flag = data.overlays_flag = true;
    },
    [&](r::Message& m) { data.pending.push_back(std::move(m.message)); }, [&](const r::OutsideRelease& o) {
      if (key.is_main()) {
        app.gesture_released(o);
      } else if (auto m = data.dismiss_message_of(key.id)) {
        // A release outside the widgets of an overlay queues that overlay's dismiss message; an
        // overlay without one ignores the release.
        data.pending.push_back(std::move(*m));
      }
    },
}  // namespace ovk::input::dispatch
,
               outcome);
}
}

}  // namespace ovk::input::dispatch
