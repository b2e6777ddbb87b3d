/*
 * Lets the input tests run the loop's data without a compositor and read back what the application
 * was told. The fixture gives an InputApp to the loop data and keeps a plain pointer to it, so a
 * test sets the answers the application returns and compares the calls it logged. Messages show in
 * two places: applied ones as update(...) in calls, queued ones through pending(). Surfaces start
 * configured with their paint flags cleared, so a flag found set later comes from the steps the
 * test ran.
 */
#pragma once
// An application that records the gesture operations input calls, and a loop state around it without a
// compositor.
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "event_loop/app_data.hpp"
#include "records.hpp"

namespace ovk::test {

struct InputApp : App {
  std::vector<std::string> calls;
  std::vector<OverlaySpec> overlay_list;
  bool settled = true;
  float threshold = 0.25f;
  float top_zone = 0.05f;
  std::optional<DragPosition> dragging_at;
  bool drop_ok = true;
  std::optional<std::chrono::steady_clock::time_point> deadline;

  // Joins the parts with no separator and default stream formatting, so a float 5 is logged as 5;
  // the tests compare these strings exactly.
  template <class... A>
  void log(A&&... parts) {
    std::ostringstream o;
    (o << ... << parts);
    calls.push_back(o.str());
  }

  const char* app_id() override { return "input"; }
  void on_start(MessageSender) override {}
  void update(Message m) override { log("update(", describe(m), ")"); }
  // Counted instead of logged, so a rebuild of the view does not disturb comparisons of calls.
  int views = 0;
  Element view() override {
    ++views;
    return Element{};
  }
  std::vector<OverlaySpec> overlays() override { return overlay_list; }
  std::int32_t drag_motion(float x, float y) override {
    log("drag_motion(", x, ",", y, ")");
    return 0;
  }
  void drop_item(float x, float y) override { log("drop_item(", x, ",", y, ")"); }
  void horizontal_pan(float offset) override { log("horizontal_pan(", offset, ")"); }
  float swipe_threshold() override { return threshold; }
  float top_zone_fraction() override { return top_zone; }
  void pull_progress(float p) override { log("pull_progress(", p, ")"); }
  void vertical_pan(std::optional<float> up, std::optional<float> down) override {
    log("vertical_pan(", opt(up), ",", opt(down), ")");
  }
  bool main_view_settled() override { return settled; }
  void gesture_released(const input::gesture::ReleaseOutcome& o) override {
    log("gesture_released(", describe(o), ")");
  }
  std::optional<DragPosition> drag_position() override { return dragging_at; }
  bool can_drop(float, float) override { return drop_ok; }
  std::optional<std::chrono::steady_clock::time_point> next_deadline() override { return deadline; }
};

struct InputFixture {
  InputFixture() {
    auto a = std::make_unique<InputApp>();
    // Taken before the move, which empties a.
    app = a.get();
    data.app = std::move(a);
    data.pacer = event_loop::initial_last_frame();
    configure(data.main, 400, 800);
    clear_flags();
  }
  static void configure(event_loop::SurfaceState& s, std::uint32_t w, std::uint32_t h) {
    event_loop::on_configure(s, nullptr, w, h);
    s.dirty = false;
    s.needs_relayout = false;
  }
  event_loop::SurfaceState& add_overlay(OverlayId id, std::uint32_t w, std::uint32_t h, Anchors anchors) {
    event_loop::SurfaceState& s = data.overlays[id];
    s.role = event_loop::LayerSpec{};
    s.anchors = anchors;
    configure(s, w, h);
    return s;
  }
  void clear_flags() {
    data.view_flag = data.overlays_flag = false;
    data.main.dirty = data.main.needs_relayout = false;
    for (auto& [id, s] : data.overlays) s.dirty = s.needs_relayout = false;
  }
  // Leaves the queue as it is, so a second call sees the earlier messages again.
  std::vector<std::string> pending() const {
    std::vector<std::string> out;
    for (const Message& m : data.pending) out.push_back(describe(m));
    return out;
  }
  event_loop::AppData data;
  InputApp* app = nullptr;
};

}  // namespace ovk::test
