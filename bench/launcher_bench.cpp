// The launcher while it slides, on the software canvas at 1080 × 2340: the drawer the shell declares each
// turn (its view built from 300 applications with warm icons), and that view laid out and painted as a
// frame, which the toolkit does whenever the drawer's content changes or a full repaint is due.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "draw/layout.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "state.hpp"

namespace {

constexpr std::uint32_t kWidth = 1080, kHeight = 2340;
constexpr std::size_t kApps = 300;

ovk::ImageRef make_icon(std::uint32_t size, std::uint32_t hue) {
  auto img = std::make_shared<ovk::Image>();
  img->width = img->height = size;
  img->rgba.resize(std::size_t(size) * size * 4);
  for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
    img->rgba[i] = std::uint8_t(hue * 37);
    img->rgba[i + 1] = std::uint8_t(hue * 91);
    img->rgba[i + 2] = std::uint8_t(hue * 53 + 128);
    img->rgba[i + 3] = 255;
  }
  return img;
}

// A shell with 300 applications whose icons are already in the cache at the grid's size, mid-slide.
std::unique_ptr<halvoris::Halvoris> sliding_shell() {
  ovk::render::set_ui_scale(1.0f);
  // Nothing is started: the shell would otherwise set the desktop's colour scheme.
  auto platform = halvoris::platform::Platform::process();
  platform.spawn = [](const halvoris::process::Command&) -> std::expected<std::uint32_t, halvoris::process::SpawnError> {
    return 1u;
  };
  auto s = halvoris::Halvoris::create({}, halvoris::state::Options{std::move(platform), false});
  s->resized(kWidth, kHeight);
  s->launcher.apps.clear();
  const auto icon_px = static_cast<std::uint32_t>(std::lround(0.13f * kWidth));
  for (std::size_t i = 0; i < kApps; ++i) {
    halvoris::launcher::AppEntry e;
    e.id = "app" + std::to_string(i) + ".desktop";
    e.name = "Application " + std::to_string(i);
    e.exec = "app" + std::to_string(i);
    e.icon = "/bench/icons/" + std::to_string(i) + ".png";
    s->icon_cache.insert({*e.icon, icon_px}, make_icon(icon_px, static_cast<std::uint32_t>(i)));
    s->launcher.apps.push_back(std::move(e));
  }
  s->launcher.open_anim = halvoris::animation::Anim{1.0f, std::nullopt};
  s->launcher.progress = 0.4f;
  return s;
}

// What the loop asks for every turn while the drawer moves: the declared subsurfaces.
void BM_LauncherDrawerDeclared(benchmark::State& state) {
  auto s = sliding_shell();
  float p = 0.1f;
  for (auto _ : state) {
    p = p >= 0.9f ? 0.1f : p + 0.05f;
    s->launcher.progress = p;
    auto list = s->subsurface_view();
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_LauncherDrawerDeclared)->Unit(benchmark::kMillisecond);

// A whole drawer frame: declared, laid out and painted into its 1080 × 2312 buffer.
void BM_LauncherDrawerFrame(benchmark::State& state) {
  auto s = sliding_shell();
  const std::uint32_t h = kHeight - 28;
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(kWidth, h)};
  ovk::draw::SurfaceLayout layout;
  float p = 0.1f;
  auto frame = [&] {
    p = p >= 0.9f ? 0.1f : p + 0.05f;
    s->launcher.progress = p;
    auto list = s->subsurface_view();
    canvas.fill(ovk::Color{0, 0, 0, 0});
    auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
    ovk::draw::layout::paint_element(list.at(0).view, canvas, ovk::Rect{0, 0, float(kWidth), float(h)}, ctx, 0);
    std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  };
  frame();  // glyphs, shaping and image preparation are first-frame costs
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LauncherDrawerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
