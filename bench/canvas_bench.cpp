// Software canvas: one full paint of a phone-sized surface and its copy into a shared-memory buffer, and
// a screen of translucent icons drawn with their premultiplied copies kept or made again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ovk/image.hpp"
#include "ovk/render/software_canvas.hpp"
#include "render/prepared_image.hpp"
#include "text_shaping.hpp"

namespace {

constexpr std::uint32_t kWidth = 1080, kHeight = 2340;

std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (int i = 0; i < 50; ++i)
    out.push_back("Settings item " + std::to_string(i) + " \u2014 Wi-Fi, Bluetooth");
  return out;
}

void paint(ovk::render::SoftwareCanvas& c, const std::vector<std::string>& texts) {
  // The frame painter's clear of an opaque surface: the background replaces every pixel.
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

// The steady state of a surface repainted every frame: the canvas, its glyph cache and the shaping
// cache live on from frame to frame.
void BM_FullPaint(benchmark::State& state) {
  ovk::render::SoftwareCanvas c(kWidth, kHeight);
  c.set_device_scale(2.5f);
  const auto texts = labels();
  paint(c, texts);
  for (auto _ : state) {
    paint(c, texts);
    benchmark::DoNotOptimize(c.pixels().data());
  }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

// The same paint with shaping redone every frame (new texts each time).
void BM_FullPaintShapingCold(benchmark::State& state) {
  ovk::render::SoftwareCanvas c(kWidth, kHeight);
  c.set_device_scale(2.5f);
  const auto texts = labels();
  paint(c, texts);
  for (auto _ : state) {
    ovk::text_shaping::clear_shaping_cache();
    paint(c, texts);
    benchmark::DoNotOptimize(c.pixels().data());
  }
}
BENCHMARK(BM_FullPaintShapingCold)->Unit(benchmark::kMillisecond);

// Presentation into an ARGB8888 buffer (red and blue exchanged) or an ABGR8888 one (straight copy).
void BM_CopyToBuffer(benchmark::State& state) {
  ovk::render::SoftwareCanvas c(kWidth, kHeight);
  paint(c, labels());
  std::vector<std::uint8_t> shm(std::size_t(kWidth) * kHeight * 4);
  const bool swap = state.range(0) != 0;
  for (auto _ : state) {
    c.copy_to_buffer(shm, swap);
    benchmark::DoNotOptimize(shm.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(shm.size()));
}
BENCHMARK(BM_CopyToBuffer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The home grid of a 720 × 1440 phone (two pages and a dock: 52 icons of 94 px, with transparent corners
// as real icons have) drawn once the premultiplied copies are there (Arg 1), and at the first paint after
// an idle shell let them go (Arg 0), which makes each copy again.
void BM_IconScreen(benchmark::State& state) {
  constexpr std::uint32_t kIcon = 94, kIcons = 52;
  std::vector<ovk::ImageRef> icons;
  for (std::uint32_t n = 0; n < kIcons; ++n) {
    auto img = std::make_shared<ovk::Image>();
    img->width = img->height = kIcon;
    img->rgba.resize(std::size_t(kIcon) * kIcon * 4);
    for (std::uint32_t y = 0; y < kIcon; ++y)
      for (std::uint32_t x = 0; x < kIcon; ++x) {
        std::uint8_t* p = img->rgba.data() + (std::size_t(y) * kIcon + x) * 4;
        const bool corner = (x < 12 || x >= kIcon - 12) && (y < 12 || y >= kIcon - 12);
        p[0] = std::uint8_t(n * 37), p[1] = std::uint8_t(x * 2), p[2] = std::uint8_t(y * 2);
        p[3] = corner ? 0 : 255;
      }
    icons.push_back(std::move(img));
  }
  ovk::render::SoftwareCanvas c(720, 1440);
  const bool kept = state.range(0) != 0;
  auto draw = [&] {
    for (std::uint32_t n = 0; n < kIcons; ++n)
      c.draw_image(icons[n], {float(24 + (n % 4) * 170), float(40 + (n / 4) * 105), float(kIcon), float(kIcon)}, 1);
  };
  draw();
  for (auto _ : state) {
    if (!kept) ovk::render::release_prepared_images();
    draw();
    benchmark::DoNotOptimize(c.pixels().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IconScreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
