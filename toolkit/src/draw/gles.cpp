#include "draw/gles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "draw/layout.hpp"
#include "draw/software.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::draw::gles {

std::vector<egl_context::EglRect> to_egl_rects(std::span<const Rect> damage, std::uint32_t height) {
  using render::saturate_cast;
  std::vector<egl_context::EglRect> out;
  out.reserve(damage.size());
  const double H = height;
  for (const Rect& r : damage) {
    const double x = std::floor(double(r.x)), y = std::floor(double(r.y));
    const double w = std::ceil(double(r.width)), h = std::ceil(double(r.height));
    out.push_back({saturate_cast<std::int32_t>(x), std::max(saturate_cast<std::int32_t>(H - (y + h)), 0),
                   std::max(saturate_cast<std::int32_t>(w), 0), std::max(saturate_cast<std::int32_t>(h), 0)});
  }
  return out;
}

namespace {

// The surface's GPU canvas at the buffer size, made or resized as needed.
render::Canvas& gles_canvas(event_loop::SurfaceState& s, const egl_context::EglContext& egl, std::uint32_t w,
                            std::uint32_t h, std::int32_t scale) {
  if (!s.canvas || !s.canvas->gles()) {
    s.canvas.emplace(render::GlesCanvas(egl.gl(), egl.gles3(), w, h));
    s.canvas->set_device_scale(static_cast<float>(scale));
  } else if (s.canvas->width() != w || s.canvas->height() != h) {
    s.canvas->resize(w, h);
    s.canvas->set_device_scale(static_cast<float>(scale));
  }
  s.canvas->gles()->set_egl_context(&egl);
  return *s.canvas;
}

}  // namespace

bool repaint_full(event_loop::SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                  bool debug_layout, std::uint32_t W, std::uint32_t H, std::int32_t scale,
                  const damage::Tracked& now, const FrameHook& hook) {
  if (!s.egl_surface) return false;
  if (auto r = egl.make_current(*s.egl_surface); !r) {
    std::fprintf(stderr, "[ovk] %s\n", r.error().c_str());
    return false;
  }
  render::Canvas& canvas = gles_canvas(s, egl, W, H, scale);
  canvas.reset_clip();
  canvas.clear_transparent();
  auto ctx = software::paint_contents(s, canvas, view, W, H, scale, now, debug_layout);
  canvas.gles()->present();
  std::move(ctx).commit(s.layout, now.focus, now.hovered, now.pressed);
  s.needs_relayout = false;
  if (wl_surface* ws = s.surface()) hook(ws);
  const egl_context::EglRect whole{0, 0, render::saturate_cast<std::int32_t>(double(W)),
                                   render::saturate_cast<std::int32_t>(double(H))};
  if (auto r = egl.swap_buffers_with_damage(*s.egl_surface, std::span(&whole, 1)); !r)
    std::fprintf(stderr, "[ovk] %s\n", r.error().c_str());
  s.frame_pending = true;
  return true;
}

void paint_damage(event_loop::SurfaceState& s, const Element& view, Color background,
                  std::span<const Rect> damage, std::uint32_t W, std::uint32_t H, std::int32_t scale,
                  const damage::Tracked& now) {
  render::Canvas& canvas = *s.canvas;
  canvas.set_clip(damage);
  if (background.a > 0) {
    canvas.fill(background);
  } else {
    canvas.gles()->clear_rects(damage);
  }
  // Damage-limited repaints draw no debug outlines.
  auto ctx = software::paint_contents(s, canvas, view, W, H, scale, now, false);
  canvas.reset_clip();
  canvas.gles()->present();
  std::move(ctx).commit(s.layout, now.focus, now.hovered, now.pressed);
  s.needs_relayout = false;
}

void repaint_damage(event_loop::SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                    Color background, std::vector<Rect> damage, std::uint32_t W, std::uint32_t H,
                    std::int32_t scale, const damage::Tracked& now, const FrameHook& hook) {
  if (!s.egl_surface) return;
  if (!egl.make_current(*s.egl_surface)) return;
  if (!s.canvas) {
    std::fputs("partial path requires existing canvas\n", stderr);
    std::abort();
  }
  gles_canvas(s, egl, W, H, scale);
  paint_damage(s, view, background, damage, W, H, scale, now);
  if (wl_surface* ws = s.surface()) hook(ws);
  const auto rects = to_egl_rects(damage, H);
  (void)egl.swap_buffers_with_damage(*s.egl_surface, rects);
  s.frame_pending = true;
}

}  // namespace ovk::draw::gles
