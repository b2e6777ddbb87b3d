// The home screen on the software canvas: a full-screen wallpaper, a grid of 24 labelled icons, page
// dots and a dock of five, laid out and painted as one frame; and a swipe frame with two pages in
// flight. Each iteration builds the view, runs the layout and paint pass and leaves the pixels ready
// for presentation, as the frame painter does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "draw/software.hpp"
#include "ovk/element.hpp"
#include "ovk/image.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/theme.hpp"
#include "ovk/wallpaper.hpp"

namespace {

constexpr std::uint32_t kWallpaperWidth = 1080, kWallpaperHeight = 2340;
constexpr float kIcon = 140;

// An opaque photo-like picture: smooth gradients with some texture, as a decoded JPEG gives.
ovk::ImageRef make_wallpaper() {
  auto img = std::make_shared<ovk::Image>();
  img->width = kWallpaperWidth;
  img->height = kWallpaperHeight;
  img->rgba.resize(std::size_t(kWallpaperWidth) * kWallpaperHeight * 4);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < kWallpaperHeight; ++y) {
    for (std::uint32_t x = 0; x < kWallpaperWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const std::uint8_t noise = std::uint8_t(seed >> 28);
      std::uint8_t* p = img->rgba.data() + (std::size_t(y) * kWallpaperWidth + x) * 4;
      p[0] = std::uint8_t(20 + x * 120 / kWallpaperWidth + noise);
      p[1] = std::uint8_t(40 + y * 100 / kWallpaperHeight + noise);
      p[2] = std::uint8_t(160 - y * 60 / kWallpaperHeight + noise);
      p[3] = 255;
    }
  }
  return img;
}

// A rounded-square app icon with anti-aliased transparent corners, `size` pixels on a side.
ovk::ImageRef make_icon(std::uint32_t size, std::uint32_t hue) {
  auto img = std::make_shared<ovk::Image>();
  img->width = img->height = size;
  img->rgba.resize(std::size_t(size) * size * 4);
  const float r = float(size) * 0.22f, half = float(size) / 2;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const float dx = std::max(std::abs(float(x) + 0.5f - half) - (half - r), 0.0f);
      const float dy = std::max(std::abs(float(y) + 0.5f - half) - (half - r), 0.0f);
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      std::uint8_t* p = img->rgba.data() + (std::size_t(y) * size + x) * 4;
      p[0] = std::uint8_t((hue * 37 + x) & 0xFF);
      p[1] = std::uint8_t((hue * 91 + y) & 0xFF);
      p[2] = std::uint8_t((hue * 53 + 128) & 0xFF);
      p[3] = std::uint8_t(cover * 255);
    }
  }
  return img;
}

struct Assets {
  ovk::wallpaper::Wallpaper wallpaper = ovk::wallpaper::Wallpaper::from_image(make_wallpaper());
  std::vector<ovk::ImageRef> icons;  // the grid's, drawn 1:1
  std::vector<ovk::ImageRef> dock;   // larger sources scaled down to the icon size
  ovk::PaintRef dot = std::make_shared<const ovk::theme::Paint>(
      ovk::theme::Paint{ovk::theme::Paint::Solid{ovk::Color{1, 1, 1, 0.9f}}});
  ovk::PaintRef dim_dot = std::make_shared<const ovk::theme::Paint>(
      ovk::theme::Paint{ovk::theme::Paint::Solid{ovk::Color{1, 1, 1, 0.4f}}});
  ovk::PaintRef dock_plate = std::make_shared<const ovk::theme::Paint>(
      ovk::theme::Paint{ovk::theme::Paint::Solid{ovk::Color{0.1f, 0.1f, 0.12f, 0.45f}}});

  Assets() {
    for (std::uint32_t i = 0; i < 24; ++i) icons.push_back(make_icon(std::uint32_t(kIcon), i));
    for (std::uint32_t i = 0; i < 5; ++i) dock.push_back(make_icon(192, 100 + i));
  }
};

const Assets& assets() {
  static const Assets a;
  return a;
}

ovk::Element icon_image(const ovk::ImageRef& pixels) {
  ovk::element::Image im;
  im.pixels = pixels;
  im.size = ovk::LengthSize{ovk::Length::px(kIcon), ovk::Length::px(kIcon)};
  return im;
}

ovk::Element page(std::uint32_t index) {
  const Assets& a = assets();
  auto grid = ovk::element::WrapGrid::make(4, ovk::Length::px(48));
  grid.padding = ovk::Length::px(40);
  for (std::uint32_t i = 0; i < 24; ++i) {
    ovk::element::Text label;
    label.text = "App " + std::to_string(index * 24 + i + 1);
    label.color = ovk::Color{1, 1, 1, 1};
    label.size = ovk::Length::px(14);
    label.ellipsis = true;
    ovk::element::Column cell;
    cell.spacing = ovk::Length::px(12);
    cell.push(icon_image(a.icons[i])).push(std::move(label));
    grid.push(std::move(cell));
  }
  return grid;
}

ovk::Element dots(std::uint32_t current) {
  const Assets& a = assets();
  ovk::element::Row row;
  row.spacing = ovk::Length::px(16);
  row.shrink = false;
  for (std::uint32_t i = 0; i < 3; ++i) {
    ovk::element::Container dot;
    dot.background = i == current ? a.dot : a.dim_dot;
    dot.radii = ovk::CornerRadii::all(8);
    ovk::element::Spacer size;
    size.width = ovk::Length::px(16);
    size.height = ovk::Length::px(16);
    dot.child = ovk::Element(size);
    row.push(std::move(dot));
  }
  return row;
}

ovk::Element dock() {
  const Assets& a = assets();
  ovk::element::Row row;
  row.spacing = ovk::Length::px(56);
  row.shrink = false;
  for (const ovk::ImageRef& icon : a.dock) row.push(icon_image(icon));
  ovk::element::Container plate;
  plate.background = a.dock_plate;
  plate.radii = ovk::CornerRadii::all(48);
  plate.padding_top = plate.padding_bottom = ovk::Length::px(28);
  plate.padding_left = plate.padding_right = ovk::Length::px(36);
  plate.child = ovk::Element(std::move(row));
  return plate;
}

// The home screen at `width` × `height`; with `swipe` the first page has moved `swipe` of the width
// to the left and the second follows it in.
ovk::Element home(std::uint32_t width, std::uint32_t height, float swipe) {
  const Assets& a = assets();
  const float w = float(width), h = float(height);
  ovk::element::Stack root;
  ovk::element::Image wall;
  wall.pixels = a.wallpaper.for_viewport(width, height);
  wall.size = ovk::LengthSize{ovk::Length::px(w), ovk::Length::px(h)};
  root.push_placed(std::move(wall), ovk::StackPlacement{.absolute = true, .rect = {0, 0, w, h}});
  const float pages_h = h * 0.72f;
  if (swipe == 0) {
    root.push_placed(page(0), ovk::StackPlacement{.absolute = true, .rect = {0, 120, w, pages_h}});
  } else {
    const float offset = -swipe * w;
    root.push_placed(page(0), ovk::StackPlacement{.absolute = true, .rect = {offset, 120, w, pages_h}});
    root.push_placed(page(1), ovk::StackPlacement{.absolute = true, .rect = {offset + w, 120, w, pages_h}});
  }
  root.push(dots(0), ovk::HAlign::Center, ovk::VAlign::End);
  root.children.back().placement.offset = ovk::StackOffset{0, -420};
  root.push(dock(), ovk::HAlign::Center, ovk::VAlign::End);
  root.children.back().placement.margin = 40;
  return root;
}

// The steady state: the surface's canvas and its layout live on from frame to frame.
void run_frames(benchmark::State& state, std::uint32_t width, std::uint32_t height, float scale,
                float swipe) {
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(width, height)};
  canvas.set_device_scale(scale);
  ovk::draw::SurfaceLayout layout;
  auto frame = [&] {
    canvas.fill(ovk::Color{0, 0, 0, 1});
    const ovk::Element view = home(width, height, swipe);
    auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
    ovk::draw::layout::paint_element(view, canvas, ovk::Rect{0, 0, float(width), float(height)}, ctx, 0);
    std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  };
  frame();  // glyphs, shaping and image preparation are first-frame costs
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
    benchmark::ClobberMemory();
  }
}

void BM_HomeFrame(benchmark::State& state) {
  const bool large = state.range(0) == 1080;
  run_frames(state, large ? 1080 : 720, large ? 2340 : 1440, large ? 2.5f : 2.0f, 0);
}
BENCHMARK(BM_HomeFrame)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

// Two pages on screen, 40 % of the way through the swipe.
void BM_HomeSwipeFrame(benchmark::State& state) {
  const bool large = state.range(0) == 1080;
  run_frames(state, large ? 1080 : 720, large ? 2340 : 1440, large ? 2.5f : 2.0f, 0.4f);
}
BENCHMARK(BM_HomeSwipeFrame)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

// A damage-limited repaint of the home page, as a press on one icon asks for: the whole layout pass
// runs, but every drawing operation is clipped to one icon cell (or to a quarter of the page), so its
// cost follows the damaged area rather than the surface's.
void BM_HomeDamageFrame(benchmark::State& state) {
  const std::uint32_t width = 1080, height = 2340;
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(width, height)};
  canvas.set_device_scale(2.5f);
  ovk::draw::SurfaceLayout layout;
  const ovk::Element first = home(width, height, 0);
  auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  ovk::draw::layout::paint_element(first, canvas, ovk::Rect{0, 0, float(width), float(height)}, ctx, 0);
  std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  const ovk::Rect cell{40, 160, 200, 200}, quarter{0, 0, 540, 1170};
  const ovk::Rect damage[] = {state.range(0) == 0 ? cell : quarter};
  const ovk::draw::software::Chrome chrome;
  for (auto _ : state) {
    const ovk::Element view = home(width, height, 0);
    auto painted = ovk::draw::software::paint_damage(canvas, chrome, view, layout, ovk::Color{0, 0, 0, 0},
                                                     damage, width, height, 1, {});
    std::move(painted.ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
    benchmark::ClobberMemory();
  }
  state.counters["damage_px"] = double(damage[0].width * damage[0].height);
}
BENCHMARK(BM_HomeDamageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first frame of a new surface: a fresh canvas and layout, an image never drawn before.
void BM_HomeFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto wallpaper = ovk::wallpaper::Wallpaper::from_image(make_wallpaper());
    const Assets& a = assets();
    state.ResumeTiming();
    ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(1080, 2340)};
    canvas.set_device_scale(2.5f);
    canvas.fill(ovk::Color{0, 0, 0, 1});
    ovk::element::Image wall;
    wall.pixels = wallpaper.for_viewport(1080, 2340);
    wall.size = ovk::LengthSize{ovk::Length::px(1080), ovk::Length::px(2340)};
    ovk::element::Stack root;
    root.push_placed(std::move(wall), ovk::StackPlacement{.absolute = true, .rect = {0, 0, 1080, 2340}});
    root.push(icon_image(a.dock[0]), ovk::HAlign::Center, ovk::VAlign::Center);
    ovk::draw::SurfaceLayout layout;
    auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
    ovk::draw::layout::paint_element(ovk::Element(std::move(root)), canvas, ovk::Rect{0, 0, 1080, 2340}, ctx,
                                     0);
    std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
  }
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
