#include "draw/software.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "event_loop/context_menu.hpp"
#include "title_bar.hpp"

namespace ovk::draw::software {

layout::LayoutCtx paint_contents(event_loop::SurfaceState& s, render::Canvas& canvas, const Element& view,
                                 std::uint32_t width, std::uint32_t height, std::int32_t scale,
                                 const damage::Tracked& now, bool debug_layout) {
  const auto sf = static_cast<float>(scale);
  const float bar = s.title_bar_height * sf;
  s.close_button = draw_title_bar(canvas, s.title, width, bar, sf);
  const Rect content{0, bar, static_cast<float>(width), std::max(static_cast<float>(height) - bar, 0.0f)};
  auto ctx = layout::LayoutCtx::create(s.layout, now.focus, now.hovered, now.pressed, debug_layout);
  layout::paint_element(view, canvas, content, ctx, 0);
  if (debug_layout) layout::draw_debug_outlines(canvas, ctx.records);
  // Over the widgets, in full and damage-limited repaints alike; only the fallback notice goes above it,
  // so a menu opened near the top never hides that the theme failed to load.
  if (s.context_menu) event_loop::context_menu::draw_context_menu(canvas, *s.context_menu);
  draw_fallback_notice(canvas, width, sf);
  return ctx;
}

bool repaint_damage(event_loop::SurfaceState& s, wl_compositor* compositor, const Element& view,
                    Color background, const std::optional<std::vector<Rect>>& input_region,
                    std::uint32_t format, bool swap_red_blue, std::vector<Rect> damage, std::uint32_t width,
                    std::uint32_t height, std::int32_t scale, const damage::Tracked& now,
                    const FrameHook& frame_hook) {
  wl_surface* ws = s.surface();
  if (!s.pool || !ws) return true;
  auto buffer = s.pool->take(width, height, width * 4, format);
  if (!buffer) return false;
  if (!s.canvas) {
    std::fputs("partial path requires existing canvas\n", stderr);
    std::abort();
  }
  render::Canvas& canvas = *s.canvas;
  canvas.set_clip(damage);
  if (background.a > 0)
    canvas.fill(background);
  else if (auto* soft = canvas.software())
    soft->clear_rects(damage);

  // Partial repaints never outline: the outlines would be cut to the damage.
  auto ctx = paint_contents(s, canvas, view, width, height, scale, now, false);
  canvas.reset_clip();
  std::move(ctx).commit(s.layout, now.focus, now.hovered, now.pressed);
  s.needs_relayout = false;

  canvas.software()->copy_to_buffer(buffer->bytes, swap_red_blue);
  wl_surface_attach(ws, buffer->buffer, 0, 0);
  for (const Rect& r : damage) {
    const damage::BufferDamage d = damage::to_buffer_damage(r);
    wl_surface_damage_buffer(ws, d.x, d.y, d.width, d.height);
  }
  event_loop::build_region(ws, compositor, input_region, scale);
  if (frame_hook) frame_hook(ws);
  wl_surface_commit(ws);
  s.frame_pending = true;
  return true;
}

}  // namespace ovk::draw::software
