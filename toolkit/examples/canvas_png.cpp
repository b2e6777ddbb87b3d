// Paints a few canvas operations in software and writes them to a PNG file, so the pixels can be looked
// at: ovk-canvas_png [out.png]
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "ovk/render/canvas.hpp"

namespace {

// Draws one fixed scene on a 480 by 300 software canvas, copies the pixels out, turns the copy
// from premultiplied into straight alpha and encodes it as an 8-bit RGBA PNG. The two deleters let
// unique_ptr release the file and the encoder on every return path. The exit code is 1 when
// opening the file or encoding fails, and the path is printed only on success.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// A small image to draw: a two-colour checkerboard with a translucent column.
std::vector<std::uint8_t> checkerboard(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      // The last four columns get alpha 96, so for a width of 32 these are x = 28 to 31. The
      // subtraction is unsigned and needs w to be at least 4.
      const std::uint8_t a = x >= w - 4 ? 96 : 255;
      px.insert(px.end(), {std::uint8_t(dark ? 40 : 240), std::uint8_t(dark ? 90 : 200),
                           std::uint8_t(dark ? 160 : 60), a});
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "canvas.png";
  constexpr std::uint32_t kW = 480, kH = 300;
  ovk::render::Canvas canvas(ovk::render::SoftwareCanvas(kW, kH));
  canvas.fill(ovk::Color{0.96f, 0.96f, 0.94f, 1});
  canvas.fill_rounded_rect({24, 24, 200, 120}, ovk::Color{0.20f, 0.45f, 0.85f, 1}, ovk::CornerRadii::all(24));
  canvas.stroke_rounded_rect({248, 24, 208, 120}, ovk::Color{0.85f, 0.25f, 0.20f, 1}, {40, 8, 40, 8}, 4);
  canvas.stroke_line(ovk::Color{0.1f, 0.1f, 0.1f, 0.8f}, 24, 170, 456, 190, 3);
  auto image = checkerboard(32, 32);
  canvas.draw_image(image, 32, 32, {24, 204, 64, 64}, 1.0f);
  canvas.draw_text("Canvas: rounded, stroked, text", ovk::Color{0.1f, 0.1f, 0.15f, 1}, nullptr, 108, 246, 22);

  // PNG holds straight alpha; the canvas holds premultiplied.
  std::vector<std::uint8_t> rgba(canvas.software()->pixels().begin(), canvas.software()->pixels().end());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    // Dividing by alpha undoes the premultiplying, and adding a / 2 rounds to nearest: 64 at alpha
    // 128 gives (16320 + 64) / 128 = 128. The cap keeps a channel that exceeds its alpha from
    // overflowing the byte.
    for (int k = 0; k < 3; ++k) rgba[i + k] = std::uint8_t(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out, "wb"));
  if (!file) {
    std::perror(out);
    return 1;
  }
  // Declared after the file and so destroyed before it: the encoder never outlives the FILE it
  // writes to.
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_ihdr ihdr{};
  ihdr.width = kW;
  ihdr.height = kH;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int err = spng_set_png_file(ctx.get(), file.get());
  if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
  if (!err) err = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err) {
    std::fprintf(stderr, "canvas_png: %s\n", spng_strerror(err));
    return 1;
  }
  std::printf("%s\n", out);
  return 0;
}
