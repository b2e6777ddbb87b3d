#pragma once
// The drawing target of every painter: one set of operations over the back-ends. Painters speak only
// these operations; each back-end implements them once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/font_handle.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/font_registry.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::render {

class Canvas {
 public:
  using Backend = std::variant<SoftwareCanvas, GlesCanvas>;

 private:
  // Defined before use: the operations below deduce their return types from these.
  template <typename F>
  decltype(auto) visit(F&& f) {
    return std::visit(std::forward<F>(f), backend_);
  }
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), backend_);
  }

 public:
  explicit Canvas(SoftwareCanvas c) : backend_(std::move(c)) {}
  explicit Canvas(GlesCanvas c) : backend_(std::move(c)) {}

  // An offscreen canvas of the parent's back-end (see SoftwareCanvas::new_layer).
  [[nodiscard]] static Canvas new_layer(const Canvas& parent, std::uint32_t width, std::uint32_t height) {
    return std::visit([&](const auto& p) { return Canvas(p.new_layer(width, height)); }, parent.backend_);
  }

  void resize(std::uint32_t w, std::uint32_t h) {
    visit([&](auto& c) { c.resize(w, h); });
  }
  [[nodiscard]] std::uint32_t width() const {
    return visit([](const auto& c) { return c.width(); });
  }
  [[nodiscard]] std::uint32_t height() const {
    return visit([](const auto& c) { return c.height(); });
  }

  void set_clip(std::span<const Rect> rects) {
    visit([&](auto& c) { c.set_clip(rects); });
  }
  void reset_clip() {
    visit([](auto& c) { c.reset_clip(); });
  }
  [[nodiscard]] std::vector<Rect> clip_rects() const {
    return visit([](const auto& c) { return c.clip_rects(); });
  }
  void clear_transparent() {
    visit([](auto& c) { c.clear_transparent(); });
  }
  void fill(Color color) {
    visit([&](auto& c) { c.fill(color); });
  }
  void fill_rounded_rect(Rect rect, Color color, CornerRadii radii) {
    visit([&](auto& c) { c.fill_rounded_rect(rect, color, radii); });
  }
  void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float line_width) {
    visit([&](auto& c) { c.stroke_rounded_rect(rect, color, radii, line_width); });
  }
  void stroke_line(Color color, float x0, float y0, float x1, float y1, float line_width) {
    visit([&](auto& c) { c.stroke_line(color, x0, y0, x1, y1, line_width); });
  }
  // `font` empty means the canvas's primary font with the fallbacks.
  void draw_text(std::string_view text, Color color, const FontRef& font, float x, float baseline_y,
                 float size) {
    visit([&](auto& c) { c.draw_text(text, color, font, x, baseline_y, size); });
  }
  [[nodiscard]] float measure_text(std::string_view text, const FontRef& font, float size) {
    return visit([&](auto& c) { return c.measure_text(text, font, size); });
  }
  // Where the text's glyphs put ink when drawn at x 0 on baseline 0: in canvas pixels, y down; none when
  // it draws nothing.
  [[nodiscard]] std::optional<Rect> text_ink(std::string_view text, const FontRef& font, float size) {
    return visit([&](auto& c) { return c.text_ink(text, font, size); });
  }
  // The font of text without one of its own, whose metrics space the lines of every text.
  [[nodiscard]] FontRef primary_font() const {
    return visit([](const auto& c) { return c.primary_font(); });
  }
  [[nodiscard]] FontRef font_for(std::string_view family, std::uint16_t weight, FontStyle style) const {
    return visit([&](const auto& c) { return c.font_for(family, weight, style); });
  }
  void set_font_registry(std::shared_ptr<const FontLookup> registry) {
    visit([&](auto& c) { c.set_font_registry(registry); });
  }
  void draw_image(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, Rect dest,
                  float opacity) {
    visit([&](auto& c) { c.draw_image(rgba, w, h, dest, opacity); });
  }
  // A shared image: the software back-end keeps its premultiplied form across draws, the GPU one finds
  // its texture by the image's identity.
  void draw_image(const ImageRef& image, Rect dest, float opacity) {
    visit([&](auto& c) { c.draw_image(image, dest, opacity); });
  }
  // Both canvases are of one back-end: a layer is always made from the canvas it is blitted into.
  void blit(const Canvas& source, std::int32_t x, std::int32_t y, float fade_height) {
    std::visit(
        [&](auto& dst, const auto& src) {
          if constexpr (std::is_same_v<std::decay_t<decltype(dst)>, std::decay_t<decltype(src)>>) {
            dst.blit(src, x, y, fade_height);
          } else {
            std::fputs("[ovk] Canvas::blit: source and destination back-ends differ\n", stderr);
            std::abort();
          }
        },
        backend_, source.backend_);
  }

  [[nodiscard]] std::optional<std::pair<float, float>> viewport_override() const {
    return visit([](const auto& c) { return c.viewport_override(); });
  }
  void set_viewport_override(std::optional<std::pair<float, float>> v) {
    visit([&](auto& c) { c.set_viewport_override(v); });
  }
  [[nodiscard]] float device_scale() const {
    return visit([](const auto& c) { return c.device_scale(); });
  }
  void set_device_scale(float s) {
    visit([&](auto& c) { c.set_device_scale(s); });
  }
  [[nodiscard]] float opacity() const {
    return visit([](const auto& c) { return c.opacity(); });
  }
  void set_opacity(float o) {
    visit([&](auto& c) { c.set_opacity(o); });
  }

  // The software back-end, for what only it has (clear_rects, copy_to_buffer); null on another one.
  [[nodiscard]] SoftwareCanvas* software() { return std::get_if<SoftwareCanvas>(&backend_); }
  [[nodiscard]] const SoftwareCanvas* software() const { return std::get_if<SoftwareCanvas>(&backend_); }
  // The GPU back-end, for gradients, shadows, textures and presentation; null on another one.
  [[nodiscard]] GlesCanvas* gles() { return std::get_if<GlesCanvas>(&backend_); }
  [[nodiscard]] const GlesCanvas* gles() const { return std::get_if<GlesCanvas>(&backend_); }

 private:
  Backend backend_;
};

// Lengths resolve against a canvas's size, viewport override and device scale.
[[nodiscard]] inline LengthContext length_context(const Canvas& c) {
  return LengthContext{float(c.width()), float(c.height()), c.viewport_override(), c.device_scale()};
}

}  // namespace ovk::render
