// What accessibility costs a painted turn of the settled launcher over the home screen, 300 applications
// at 720 x 1440 on the software canvas: the turn's tree update as the loop runs it after a paint. With
// assistive technology off the adapter is inactive and builds nothing; with it on the tree is built from
// the two surfaces' records and passive nodes and published to the bus side, told apart from the tree
// before and its events queued (the bus thread sends them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "a11y/atspi_objects.hpp"
#include "a11y/bridge.hpp"
#include "draw/software.hpp"
#include "event_loop/a11y_turn.hpp"
#include "event_loop/app_data.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "state.hpp"

namespace {

constexpr std::uint32_t kWidth = 720, kHeight = 1440;
constexpr std::size_t kApps = 300;

// Publishes into the bus side's objects while "active", as the AT-SPI adapter does once assistive
// technology turns accessibility on; the queued events are dropped, the bus thread's part.
struct PublishingAdapter : ovk::a11y::Adapter {
  explicit PublishingAdapter(Handlers h) : objects(std::move(h.action)) {}
  void update_if_active(const std::function<ovk::a11y::TreeUpdate()>& build) override {
    if (!active) return;
    objects.publish(build(), true);
    benchmark::DoNotOptimize(objects.take_events());
  }
  void set_root_window_bounds(ovk::a11y::Bounds, ovk::a11y::Bounds) override {}
  void update_window_focus_state(bool) override {}
  ovk::a11y::AtspiObjects objects;
  bool active = false;
};

// One surface's frame painted, so its layout holds the records and passive nodes of that frame.
void paint(const ovk::Element& view, ovk::event_loop::SurfaceState& surface, std::uint32_t w, std::uint32_t h) {
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(w, h)};
  const ovk::draw::software::Chrome chrome;
  auto painted = ovk::draw::software::paint_contents(canvas, chrome, view, surface.layout, w, h, 1, {}, false);
  std::move(painted.ctx).commit(surface.layout, std::nullopt, std::nullopt, std::nullopt);
  surface.logical_width = w;
  surface.logical_height = h;
}

// The loop's state after a frame of the shell with its launcher open: the home screen on the main
// surface and the launcher overlay above it, as the shell declares them.
struct LauncherFrame {
  LauncherFrame() {
    ovk::render::set_ui_scale(1.0f);
    // Nothing is started: the shell would otherwise set the desktop's colour scheme.
    auto platform = halvoris::platform::Platform::process();
    platform.spawn = [](const halvoris::process::Command&)
        -> std::expected<std::uint32_t, halvoris::process::SpawnError> { return 1u; };
    shell = halvoris::Halvoris::create({}, halvoris::state::Options{std::move(platform), false});
    shell->resized(kWidth, kHeight);
    shell->launcher.apps.clear();
    for (std::size_t i = 0; i < kApps; ++i) {
      halvoris::launcher::AppEntry e;
      e.id = "app" + std::to_string(i) + ".desktop";
      e.name = "Application " + std::to_string(i);
      e.exec = "app" + std::to_string(i);
      shell->launcher.apps.push_back(std::move(e));
    }
    paint(shell->view(), data.main, kWidth, kHeight);
    shell->launcher.settled_open = true;
    shell->launcher.progress = 1.0f;
    for (const ovk::OverlaySpec& overlay : shell->overlays()) {
      auto& s = data.overlays[overlay.id];
      s.anchors = overlay.anchors;
      s.layer = 3;
      s.input_region = overlay.input_region;
      s.accessible_name = overlay.accessible_name;
      paint(overlay.view, s, kWidth, static_cast<std::uint32_t>(overlay.height.value));
    }
    data.app_id = "halvoris";
    data.a11y = ovk::a11y::A11yBridge::create_with([this](ovk::a11y::Adapter::Handlers h) {
      auto a = std::make_unique<PublishingAdapter>(std::move(h));
      adapter = a.get();
      return a;
    });
  }
  std::unique_ptr<halvoris::Halvoris> shell;
  ovk::event_loop::AppData data;
  PublishingAdapter* adapter = nullptr;
};

// Assistive technology off: the update a painted turn makes.
void BM_A11yTreeOff(benchmark::State& state) {
  LauncherFrame f;
  for (auto _ : state) ovk::event_loop::a11y_turn::update_a11y_tree(f.data, std::nullopt);
}
BENCHMARK(BM_A11yTreeOff);

// Assistive technology on: the tree of the frame built and published. Every turn's tree is new to the
// bus side, whose last one is the same frame's: the comparison finds nothing changed, as in a repaint.
void BM_A11yTreeOn(benchmark::State& state) {
  LauncherFrame f;
  f.adapter->active = true;
  ovk::event_loop::a11y_turn::update_a11y_tree(f.data, std::nullopt);
  for (auto _ : state) ovk::event_loop::a11y_turn::update_a11y_tree(f.data, std::nullopt);
  std::uint8_t focus = 0;
  const auto surfaces = ovk::event_loop::a11y_turn::a11y_snapshots(f.data, std::nullopt, focus);
  state.counters["nodes"] = static_cast<double>(ovk::a11y::build_a11y_tree(surfaces, focus, "halvoris").nodes.size());
}
BENCHMARK(BM_A11yTreeOn)->Unit(benchmark::kMicrosecond);

}  // namespace
