/*
 * Turns a tooltip whose delay has passed into an overlay declaration. Promotion changes the
 * pointer state and raises the redraw flags; a later call to AppData::tooltip_overlay reads that
 * state, works out the scales, has tooltip_chip place the chip, and wraps the result in an overlay
 * anchored on four sides. Two scales meet here: the widget's rectangle uses the scale of its own
 * surface, while the chip is laid out at the scale of the tooltip surface.
 */
#include "event_loop/tooltip.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gles_render/helpers.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/pointer/tooltip.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::event_loop {
namespace {

// Counts UTF-8 scalars by skipping continuation bytes (10xxxxxx): "é" is C3 A9, so only C3 counts
// and the result is 1.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

float nan_or(float v, float fallback) {
  return std::isnan(v) ? fallback : v;
}

}  // namespace

// Hashes the name plus a closing 0xFF byte once and keeps the low 32 bits. The declaration and the
// lookup in `overlays` must both use this id.
OverlayId tooltip_overlay_id() {
  static const OverlayId id = [] {
    gles_render::SipHasher13 h;
    const std::string_view name = "ovk-tooltip";
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    const std::uint8_t end = 0xFF;
    h.write(std::span(&end, 1));
    return static_cast<OverlayId>(h.finish() & 0xFFFFFFFFu);
  }();
  return id;
}

// When nothing was promoted the flags stay untouched, so repeated calls cause no relayout.
void promote_pending_tooltip(AppData& data) {
  if (!input::pointer::tooltip::promote(data.pointer, data.clock.now())) return;
  data.overlays_flag = true;
  data.main.dirty = true;
  data.main.needs_relayout = true;
}

ChipGeometry tooltip_chip(std::string_view text, Rect a, float u, float j, float ts, Point o, float wm,
                          float hm) {
  ChipGeometry g;
  const float n = static_cast<float>(scalar_count(text));
  // The width is an estimate, not a measurement: with u = ts = 1, ten characters give 24 + 75 =
  // 99, two give 39 and are raised to 40, fifty give 399 and are cut to 320.
  g.width = std::clamp(24 * u + n * 7.5f * ts * u, 40 * u, 320 * u);
  g.height = 12 * u + 16 * ts * u;
  const float m = 4 * u;
  const float right = nan_or(std::max(m, wm * u - g.width - m), m);
  // Dividing by j makes the anchor logical, and multiplying by u brings it to the chip's pixels;
  // the chip is then centred on the anchor.
  float x = (a.width / j * u - g.width) * 0.5f + (o.x + a.x / j) * u;
  g.x = std::min(right, std::max(m, x));
  const float top = (o.y + a.y / j) * u;
  const float gap = 6 * u;
  float y = top - g.height - gap;
  // Without room above, the chip flips below the widget. With u = 1, top 10 and height 28, y is 10
  // - 28 - 6 = -24, under the margin of 4.
  if (y < m) y = top + a.height / j * u + gap;
  // If it overruns the bottom it is pulled up, even over the widget, but not past the top margin.
  if (y + g.height > hm * u - m) y = nan_or(std::max(m, hm * u - g.height - m), m);
  g.y = y;
  return g;
}

std::optional<OverlaySpec> AppData::tooltip_overlay() const {
  const auto& tip = pointer.active_tooltip;
  if (!tip) return std::nullopt;
  const SurfaceState* own = nullptr;
  // Before the tooltip surface exists, the main surface's scale stands in for its own.
  if (auto it = overlays.find(tooltip_overlay_id()); it != overlays.end()) own = &it->second;
  const float u = static_cast<float>(own ? own->effective_scale() : main.effective_scale());
  // The widget's overlay may have gone since promotion; this check comes before the lookups by key
  // below.
  if (!tip->key.is_main() && !overlays.contains(tip->key.id)) return std::nullopt;
  const float j = static_cast<float>(surface(tip->key).effective_scale());
  const Point origin = tip->key.is_main() ? Point{0, 0} : input::dispatch::surface_origin(*this, tip->key);
  const ChipGeometry g =
      tooltip_chip(tip->text, tip->rect, u, j, render::text_scale(), origin,
                   static_cast<float>(main.logical_width), static_cast<float>(main.logical_height));

  const theme::CorePalette pal = theme::palette();
  element::Text label;
  label.text = tip->text;
  label.color = pal.bg_page;
  label.size = Length::px(13);
  element::Container chip;
  chip.background = std::make_shared<const theme::Paint>(
      theme::Paint{theme::Paint::Solid{pal.text_primary.with_alpha(0.95f)}});
  chip.child = Element{std::move(label)};
  chip.radii = CornerRadii::all(8 * u);
  // These paddings are the 12 * u and 24 * u that tooltip_chip adds to height and width; change
  // them together.
  chip.padding_top = chip.padding_bottom = Length::px(6 * u);
  chip.padding_left = chip.padding_right = Length::px(12 * u);
  element::Stack stack;
  StackChild child{Element{std::move(chip)}, StackPlacement{}};
  child.placement.offset = StackOffset{g.x, g.y};
  stack.children.push_back(std::move(child));

  OverlaySpec decl;
  decl.input_region = std::vector<Rect>{};
  decl.view = Element{std::move(stack)};
  decl.width = Length::px(0);
  decl.height = Length::px(0);
  decl.anchors = Anchors{true, true, true, true};
  decl.id = tooltip_overlay_id();
  decl.exclusive_zone = -1;
  decl.keyboard_exclusive = false;
  decl.kind = OverlayKind::Overlay;
  return decl;
}

}  // namespace ovk::event_loop
