#pragma once
// One full repaint of a view, as the runtime gives a surface, on either canvas, and its pixels:
// premultiplied RGBA, rows top to bottom. The GPU canvas presents as well.
#include <cstdint>
#include <vector>

#include "draw/gles.hpp"
#include "draw/software.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::testing {

inline std::vector<std::uint8_t> full_repaint(render::Canvas& canvas, const Element& view, std::uint32_t width,
                                              std::uint32_t height) {
  draw::SurfaceLayout last;
  if (canvas.gles()) {
    static_cast<void>(draw::gles::paint_full(canvas, {}, view, last, width, height, 1, {}, false));
    return canvas.gles()->read_pixels();
  }
  canvas.reset_clip();
  canvas.clear_transparent();
  static_cast<void>(draw::software::paint_contents(canvas, {}, view, last, width, height, 1, {}, false));
  const auto px = canvas.software()->pixels();
  return {px.begin(), px.end()};
}

}  // namespace ovk::testing
