// The launcher while it slides, on the software canvas at 1080 × 2340: the drawer the shell declares each
// turn (its view built from 300 applications with warm icons), and that view laid out and painted as a
// frame, which the toolkit does whenever the drawer's content changes or a full repaint is due. And the
// settled launcher at 720 × 1440 as a key typed into its search field changes the query: the turn's
// update, the overlay list the loop asks for, and the overlay's repaint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "draw/software.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/theme.hpp"
#include "assets.hpp"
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

std::string numbered_name(std::size_t i) { return "Application " + std::to_string(i); }

// A shell of `width` x `height` with 300 applications whose icons are already in the cache at the
// portrait grid's size.
std::unique_ptr<halvoris::Halvoris> shell_with_apps(std::uint32_t width, std::uint32_t height,
                                                    std::string (*name_of)(std::size_t)) {
  ovk::render::set_ui_scale(1.0f);
  // Nothing is started: the shell would otherwise set the desktop's colour scheme.
  auto platform = halvoris::platform::Platform::process();
  platform.spawn = [](const halvoris::process::Command&) -> std::expected<std::uint32_t, halvoris::process::SpawnError> {
    return 1u;
  };
  auto s = halvoris::Halvoris::create({}, halvoris::state::Options{std::move(platform), false});
  s->resized(width, height);
  s->launcher.apps.clear();
  const auto icon_px = static_cast<std::uint32_t>(std::lround(0.13f * float(width)));
  for (std::size_t i = 0; i < kApps; ++i) {
    halvoris::launcher::AppEntry e;
    e.id = "app" + std::to_string(i) + ".desktop";
    e.name = name_of(i);
    e.exec = "app" + std::to_string(i);
    e.icon = "/bench/icons/" + std::to_string(i) + ".png";
    s->icon_cache.insert({*e.icon, icon_px}, make_icon(icon_px, static_cast<std::uint32_t>(i)));
    s->launcher.apps.push_back(std::move(e));
  }
  return s;
}

// The same at the drawer's size, mid-slide.
std::unique_ptr<halvoris::Halvoris> sliding_shell() {
  auto s = shell_with_apps(kWidth, kHeight, numbered_name);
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

// Names as a machine with many applications gives them: a few words in many combinations, numbered.
std::string app_name(std::size_t i) {
  static const char* kFirst[] = {"Atlas", "Beacon", "Cobalt", "Delta", "Ember", "Falcon", "Garnet", "Harbor",
                                 "Indigo", "Juniper", "Kestrel", "Lumen", "Meridian", "Nimbus", "Onyx", "Prism"};
  static const char* kSecond[] = {"Calendar", "Clock", "Editor", "Files", "Mail", "Maps", "Music", "Notes",
                                  "Photos", "Terminal", "Viewer", "Weather", "Browser", "Chat", "Video"};
  return std::string(kFirst[i % 16]) + " " + kSecond[(i / 16) % 15] + " " + std::to_string(i);
}

// The settled launcher of a shell with 300 applications whose icons are warm at the grid's size, in the
// shipped theme over its wallpaper.
std::unique_ptr<halvoris::Halvoris> open_shell(std::uint32_t width, std::uint32_t height) {
  if (auto theme = ovk::theme::load_theme_file(HALVORIS_THEME_DIR)) ovk::theme::active::set_theme(std::move(*theme));
  auto s = shell_with_apps(width, height, app_name);
  (void)s->view();  // the first view loads the theme's wallpaper for the surface
  s->launcher.settled_open = true;
  s->launcher.progress = 1.0f;
  return s;
}

// One keystroke into the search field, as the loop's turn after the key runs it: the query changes
// (the field's change message), the overlay list is asked for by the reconciliation and again for the
// stale view trees, the subsurfaces are declared, and the launcher overlay is repainted in full into
// its shared-memory canvas. The queries type "calendar" letter by letter and erase it again, so each
// keystroke's query differs from the last.
void BM_LauncherKeystroke(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t height = width * 2;
  auto s = open_shell(width, height);
  std::vector<std::string> queries;
  const std::string word = "calendar";
  for (std::size_t n = 1; n <= word.size(); ++n) queries.push_back(word.substr(0, n));
  for (std::size_t n = word.size() - 1; n >= 1; --n) queries.push_back(word.substr(0, n));
  queries.push_back("");

  const std::uint32_t h = height - 28;
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(width, h)};
  ovk::draw::SurfaceLayout layout;
  const ovk::draw::software::Chrome chrome;
  std::size_t next = 0;
  auto keystroke = [&] {
    s->handle(halvoris::message::LauncherQueryChanged{queries[next]});
    next = (next + 1) % queries.size();
    auto reconciled = s->overlays();
    benchmark::DoNotOptimize(reconciled.data());
    auto specs = s->overlays();
    auto subsurfaces = s->subsurface_view();
    benchmark::DoNotOptimize(subsurfaces.data());
    canvas.reset_clip();
    canvas.clear_transparent();
    auto painted = ovk::draw::software::paint_contents(canvas, chrome, specs.at(0).view, layout, width, h, 1, {},
                                                       false);
    std::move(painted.ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  };
  for (std::size_t i = 0; i < queries.size(); ++i) keystroke();  // glyphs and shaping of every label
  for (auto _ : state) {
    keystroke();
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LauncherKeystroke)->Arg(720)->Unit(benchmark::kMillisecond);

// The shipped lock-screen picture drawn for a 720x1440 screen (longer side 1920): what opening the
// quick-settings panel waits for when the picture was given back while the panel was closed.
void BM_LockScreenPicture(benchmark::State& state) {
  const auto path = std::string(HALVORIS_THEME_DIR) + "/branding/dark/lockscreen.svg";
  for (auto _ : state) benchmark::DoNotOptimize(halvoris::assets::load_wallpaper(path, 1920));
}
BENCHMARK(BM_LockScreenPicture)->Unit(benchmark::kMillisecond);

}  // namespace
