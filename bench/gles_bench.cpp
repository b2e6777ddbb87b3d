// GPU canvas: the software canvas benchmark's phone-sized paint, drawn on OpenGL ES (a surfaceless
// context; on this machine Mesa's software rasteriser) and finished before the clock stops.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../toolkit/tests/gles/gl_context.hpp"
#include "ovk/render/gles_canvas.hpp"

namespace {

constexpr std::uint32_t kWidth = 1080, kHeight = 2340;

void paint(ovk::render::GlesCanvas& c, const std::vector<std::string>& texts) {
  c.fill(ovk::Color{0.95f, 0.95f, 0.97f, 1});
  for (int i = 0; i < 200; ++i) {
    const float x = float(24 + (i % 4) * 260), y = float(24 + (i / 4) * 46);
    c.fill_rounded_rect({x, y, 240, 40}, ovk::Color{0.2f + 0.003f * float(i), 0.4f, 0.8f, 0.85f},
                        ovk::CornerRadii::all(16));
  }
  for (int i = 0; i < 50; ++i) {
    c.draw_text(texts[std::size_t(i)], ovk::Color{0.1f, 0.1f, 0.12f, 1}, nullptr, 40, float(60 + i * 46), 16);
  }
}

void BM_GlesPaint(benchmark::State& state) {
  auto* gl = ovk::testing::SurfacelessGl::get();
  if (!gl) {
    state.SkipWithError("no OpenGL ES context");
    return;
  }
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i)
    texts.push_back("Settings item " + std::to_string(i) + " \u2014 Wi-Fi, Bluetooth");
  ovk::render::GlesCanvas c(gl->fns(), gl->gles3(), kWidth, kHeight);
  paint(c, texts);  // the glyphs are rasterised once, as on a real surface
  for (auto _ : state) {
    paint(c, texts);
    gl->fns()->Finish();
  }
}
BENCHMARK(BM_GlesPaint)->Unit(benchmark::kMillisecond);

void BM_GlesFullCanvasFill(benchmark::State& state) {
  auto* gl = ovk::testing::SurfacelessGl::get();
  if (!gl) {
    state.SkipWithError("no OpenGL ES context");
    return;
  }
  ovk::render::GlesCanvas c(gl->fns(), gl->gles3(), kWidth, kHeight);
  for (auto _ : state) {
    c.fill_rounded_rect({0, 0, float(kWidth), float(kHeight)}, ovk::Color{1, 1, 1, 1}, ovk::CornerRadii{});
    gl->fns()->Finish();
  }
}
BENCHMARK(BM_GlesFullCanvasFill)->Unit(benchmark::kMillisecond);

}  // namespace
