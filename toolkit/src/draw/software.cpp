#include "draw/software.hpp"

#include <algorithm>
#include <cstring>

#include "title_bar.hpp"

namespace ovk::draw::software {

Painted paint_contents(render::Canvas& canvas, const Chrome& chrome, const Element& view, SurfaceLayout& last,
                       std::uint32_t width, std::uint32_t height, std::int32_t scale,
                       const damage::Tracked& now, bool debug_layout) {
  const auto sf = static_cast<float>(scale);
  const float bar = chrome.title_bar_height * sf;
  const Rect close = draw_title_bar(canvas, chrome.title, width, bar, sf);
  const Rect content{0, bar, static_cast<float>(width), std::max(static_cast<float>(height) - bar, 0.0f)};
  auto ctx = layout::LayoutCtx::create(last, now.focus, now.hovered, now.pressed, debug_layout);
  ctx.check_text_overflow = layout::text_overflow_reports_on();
  layout::paint_element(view, canvas, content, ctx, 0);
  layout::report_text_overflows(ctx.text_overflows);
  if (debug_layout) layout::draw_debug_outlines(canvas, ctx.records);
  // Over the widgets, in full and damage-limited repaints alike; only the fallback notice goes above it,
  // so a menu opened near the top never hides that the theme failed to load.
  if (chrome.over_widgets) chrome.over_widgets(canvas);
  draw_fallback_notice(canvas, width, sf);
  return Painted{std::move(ctx), close};
}

Painted paint_damage(render::Canvas& canvas, const Chrome& chrome, const Element& view, SurfaceLayout& last,
                     Color background, std::span<const Rect> damage, std::uint32_t width, std::uint32_t height,
                     std::int32_t scale, const damage::Tracked& now) {
  canvas.set_clip(damage);
  if (background.a > 0) {
    canvas.fill(background);
  } else if (auto* soft = canvas.software()) {
    soft->clear_rects(damage);
  } else if (auto* gpu = canvas.gles()) {
    // The GPU clip is the damage's bounding box, and everything inside it is drawn again: clearing only
    // the rectangles would blend translucent content between them over the previous frame a second time.
    gpu->clear_transparent();
  }
  // Partial repaints never outline: the outlines would be cut to the damage.
  Painted out = paint_contents(canvas, chrome, view, last, width, height, scale, now, false);
  canvas.reset_clip();
  return out;
}

void copy_rects(std::span<const std::uint8_t> from, std::span<std::uint8_t> to, std::uint32_t width,
                std::uint32_t height, std::span<const Rect> rects) {
  const std::size_t stride = std::size_t(width) * 4;
  if (from.size() < stride * height || to.size() < stride * height) return;
  for (const Rect& raw : rects) {
    const Rect r = damage::snap(raw, width, height);
    if (!(r.width > 0 && r.height > 0)) continue;
    const auto x = std::size_t(r.x), y = std::size_t(r.y), w = std::size_t(r.width), h = std::size_t(r.height);
    for (std::size_t row = y; row < y + h; ++row) {
      std::memcpy(to.data() + row * stride + x * 4, from.data() + row * stride + x * 4, w * 4);
    }
  }
}

}  // namespace ovk::draw::software
