/*
 * Paints a surface and presents the frame, either by committing a shared-memory buffer or by an
 * EGL swap. Both paths bring the surface's canvas to the buffer size, let the painters of draw/
 * draw on it, commit the resulting layout pass into the surface, and run the hook before
 * presenting. They then set `frame_pending`, which holds back further paints until it is cleared.
 * Damage-only repaints build on a canvas from an earlier paint and abort without one. On shared
 * memory, the surface's history tells what an older buffer missed.
 */
#include "event_loop/surface_paint.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gles.hpp"
#include "event_loop/context_menu.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"
#include "ovk/theme/fonts.hpp"

namespace ovk::event_loop {
namespace {

// A damage-only repaint draws over what an earlier paint left, so having no canvas means the
// caller chose the wrong path.
[[noreturn]] void no_canvas() {
  std::fputs("partial path requires existing canvas\n", stderr);
  std::abort();
}

// A new canvas draws at the surface's scale, with the faces the active theme ships.
void set_up(render::Canvas& canvas, std::int32_t scale) {
  canvas.set_device_scale(static_cast<float>(scale));
  if (auto fonts = theme::theme_fonts()) canvas.set_font_registry(std::move(fonts));
}

// The surface's GPU canvas at the buffer size, made or resized as needed.
render::Canvas& gles_canvas(SurfaceState& s, const egl_context::EglContext& egl, std::uint32_t w,
                            std::uint32_t h, std::int32_t scale) {
  // A software canvas counts as missing here: it is replaced, and the new one needs its scale and
  // fonts set again.
  if (!s.canvas || !s.canvas->gles()) {
    s.canvas.emplace(render::GlesCanvas(egl.gl(), egl.gles3(), w, h));
    set_up(*s.canvas, scale);
  } else if (s.canvas->width() != w || s.canvas->height() != h) {
    s.canvas->resize(w, h);
    s.canvas->set_device_scale(static_cast<float>(scale));
  }
  s.canvas->gles()->set_egl_context(&egl);
  return *s.canvas;
}

// The surface's CPU canvas at the buffer size, made or resized as needed.
render::SoftwareCanvas& software_canvas(SurfaceState& s, std::uint32_t w, std::uint32_t h, std::int32_t scale) {
  // The mirror of `gles_canvas`: a GPU canvas left on the surface is replaced, not resized.
  if (!s.canvas || !s.canvas->software()) {
    s.canvas.emplace(render::SoftwareCanvas(w, h));
    set_up(*s.canvas, scale);
  } else if (s.canvas->width() != w || s.canvas->height() != h) {
    s.canvas->resize(w, h);
    s.canvas->set_device_scale(static_cast<float>(scale));
  }
  return *s.canvas->software();
}

// Ends a paint: the pass becomes the surface's layout, and `now` becomes the painted focus, hover
// and press that the next full repaint compares against. Whoever needs the previous records or
// painted states must read them before this call.
void commit(SurfaceState& s, draw::software::Painted painted, const draw::damage::Tracked& now) {
  s.close_button = painted.close_button;
  std::move(painted.ctx).commit(s.layout, now.focus, now.hovered, now.pressed);
  s.needs_relayout = false;
}

// Brings a buffer up to the newest frame where it lacks it; false when nothing holds that frame.
bool restore_newest(const platform::SlotPool::Buffer& buffer, const draw::damage::History& history,
                    std::uint32_t width, std::uint32_t height) {
  // An age of 1 means the buffer already holds the newest frame.
  if (buffer.age == 1) return true;
  // Differing sizes cover a missing newest frame as well as one with other dimensions; neither can
  // be copied byte for byte.
  if (buffer.newest.size() != buffer.bytes.size()) return false;
  // Without a list of rectangles the history cannot narrow down what is missing, so the whole
  // frame is copied.
  if (auto lacking = history.lacking(buffer.age)) {
    draw::software::copy_rects(buffer.newest, buffer.bytes, width, height, *lacking);
  } else {
    std::memcpy(buffer.bytes.data(), buffer.newest.data(), buffer.bytes.size());
  }
  return true;
}

}  // namespace

// The lambda holds a reference to the menu inside the optional, so the chrome must be used up
// before the menu closes or the state moves. The callers here pass it straight to a painter.
draw::software::Chrome chrome_of(const SurfaceState& s) {
  draw::software::Chrome chrome{s.title, s.title_bar_height, {}};
  if (s.context_menu) {
    chrome.over_widgets = [&menu = *s.context_menu](render::Canvas& c) {
      context_menu::draw_context_menu(c, menu);
    };
  }
  return chrome;
}

draw::layout::LayoutCtx paint_contents(SurfaceState& s, render::Canvas& canvas, const Element& view,
                                       std::uint32_t width, std::uint32_t height, std::int32_t scale,
                                       const draw::damage::Tracked& now, bool debug_layout) {
  auto painted =
      draw::software::paint_contents(canvas, chrome_of(s), view, s.layout, width, height, scale, now, debug_layout);
  s.close_button = painted.close_button;
  return std::move(painted.ctx);
}

bool repaint_shm(SurfaceState& s, wl_compositor* compositor, const Element& view, Color background,
                 const std::optional<std::vector<Rect>>& input_region, std::uint32_t format, bool swap_red_blue,
                 std::vector<Rect> damage, std::uint32_t W, std::uint32_t H, std::int32_t scale,
                 const draw::damage::Tracked& now, bool debug_layout, const FrameHook& frame_hook) {
  wl_surface* ws = s.surface();
  // With nothing to paint on, the answer is still true: false is kept for the case where a buffer
  // release is worth waiting for.
  if (!ws || !s.pool) return true;
  // The stride is four bytes per pixel, so a surface 800 pixels wide takes 3200 bytes a row.
  auto buffer = s.pool->take(W, H, W * 4, format);
  // The compositor still holds every buffer: the surface stays dirty and is painted after a release.
  if (!buffer) return false;
  bool partial = !damage.empty();
  // Checked before `software_canvas`, which would make an empty canvas and hide that there is no
  // earlier frame to build on.
  if (partial && !s.canvas) no_canvas();
  const bool full_redraw = s.needs_relayout;
  render::SoftwareCanvas& soft = software_canvas(s, W, H, scale);
  // Without a channel swap the canvas's bytes are the buffer's format: it draws there, and each frame's
  // pixels are written once, in the memory the compositor reads.
  const bool direct = !swap_red_blue;
  if (direct) {
    // The newest frame has to be in the buffer before the damage is drawn over it. If it cannot be
    // brought over, the repaint becomes a full one and the given damage is dropped. With a channel
    // swap this step is not needed, as the canvas keeps the last frame in its own pixels.
    if (partial && !restore_newest(*buffer, s.history, W, H)) partial = false;
    // Pointed anew at each frame's buffer, since the pool may hand out a different one every time.
    soft.draw_into(buffer->bytes, buffer->zeroed);
  }
  render::Canvas& canvas = *s.canvas;

  std::vector<Rect> reported;
  if (partial) {
    commit(s, draw::software::paint_damage(canvas, chrome_of(s), view, s.layout, background, damage, W, H, scale, now),
           now);
    // Copied for the compositor before the history takes the vector.
    reported = damage;
    s.history.add(std::move(damage));
  } else {
    // The canvas is kept between frames, so a clip still set on it would confine the background
    // and leave old pixels outside.
    canvas.reset_clip();
    if (background.a > 0)
      canvas.fill(background);
    else
      canvas.clear_transparent();
    // Copied now because `commit` below overwrites these with the states in `now`.
    const draw::damage::Tracked painted_before{s.layout.painted_focus, s.layout.painted_hovered,
                                               s.layout.painted_pressed};
    auto painted = draw::software::paint_contents(canvas, chrome_of(s), view, s.layout, W, H, scale, now, debug_layout);
    // Everything is redrawn, but the compositor is told only what this comparison yields. It needs
    // the old records, so it runs before `commit` replaces them.
    reported = draw::damage::full_repaint_damage(full_redraw, s.layout.records, painted.ctx.records,
                                                 painted_before, now, W, H);
    commit(s, std::move(painted), now);
    // Everything was drawn: an older buffer lacks all of it.
    s.history.add(std::nullopt);
  }

  if (!direct) soft.copy_to_buffer(buffer->bytes, swap_red_blue);
  wl_surface_attach(ws, buffer->buffer, 0, 0);
  // An empty list stands for the whole surface here, not for an unchanged one.
  if (reported.empty()) {
    wl_surface_damage_buffer(ws, 0, 0, render::saturate_cast<std::int32_t>(static_cast<float>(W)),
                             render::saturate_cast<std::int32_t>(static_cast<float>(H)));
  }
  for (const Rect& r : reported) {
    const draw::damage::BufferDamage d = draw::damage::to_buffer_damage(r);
    wl_surface_damage_buffer(ws, d.x, d.y, d.width, d.height);
  }
  // Buffer, damage, input region and frame callback are pending state that the commit applies
  // together; anything requested after it would wait for the next commit.
  build_region(ws, compositor, input_region, scale);
  if (frame_hook) frame_hook(ws);
  wl_surface_commit(ws);
  s.frame_pending = true;
  return true;
}

bool repaint_gles_full(SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                       bool debug_layout, std::uint32_t W, std::uint32_t H, std::int32_t scale,
                       const draw::damage::Tracked& now, const FrameHook& hook) {
  if (!s.egl_surface) return false;
  // A surface whose context cannot be made current is painted at its next mark; nothing is reported.
  if (!egl.make_current(*s.egl_surface)) return false;
  // Comes after `make_current`, because making or resizing the canvas works on GL objects.
  render::Canvas& canvas = gles_canvas(s, egl, W, H, scale);
  commit(s, draw::gles::paint_full(canvas, chrome_of(s), view, s.layout, W, H, scale, now, debug_layout), now);
  // The swap commits the wl_surface itself, so the hook's requests must be made before it.
  if (wl_surface* ws = s.surface()) hook(ws);
  const egl_context::EglRect whole{0, 0, render::saturate_cast<std::int32_t>(double(W)),
                                   render::saturate_cast<std::int32_t>(double(H))};
  if (auto r = egl.swap_buffers_with_damage(*s.egl_surface, std::span(&whole, 1)); !r)
    std::fprintf(stderr, "[ovk] %s\n", r.error().c_str());
  s.frame_pending = true;
  return true;
}

// Expects the context to be current already and presents nothing; the swap is left to the caller.
void paint_gles_damage(SurfaceState& s, const Element& view, Color background, std::span<const Rect> damage,
                       std::uint32_t W, std::uint32_t H, std::int32_t scale, const draw::damage::Tracked& now) {
  if (!s.canvas) no_canvas();
  commit(s, draw::gles::paint_damage(*s.canvas, chrome_of(s), view, s.layout, background, damage, W, H, scale, now),
         now);
}

void repaint_gles_damage(SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                         Color background, std::vector<Rect> damage, std::uint32_t W, std::uint32_t H,
                         std::int32_t scale, const draw::damage::Tracked& now, const FrameHook& hook) {
  // On either early return nothing is drawn or swapped, and `frame_pending` is not set.
  if (!s.egl_surface) return;
  if (!egl.make_current(*s.egl_surface)) return;
  if (!s.canvas) no_canvas();
  // Called for its effects: it fits the kept canvas to the buffer size and hands it the EGL
  // context.
  gles_canvas(s, egl, W, H, scale);
  paint_gles_damage(s, view, background, damage, W, H, scale, now);
  if (wl_surface* ws = s.surface()) hook(ws);
  // EGL counts damage rectangles from the bottom left, hence the height: in a buffer 600 high, a
  // rectangle at y 10 with height 20 starts at 570.
  const auto rects = draw::gles::to_egl_rects(damage, H);
  (void)egl.swap_buffers_with_damage(*s.egl_surface, rects);
  s.frame_pending = true;
}

}  // namespace ovk::event_loop
