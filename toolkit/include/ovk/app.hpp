#pragma once
// The interface through which the toolkit drives its one application, and the small types the two share.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/input/gesture.hpp"
#include "ovk/message.hpp"
#include "ovk/message_sender.hpp"
#include "ovk/overlay.hpp"
#include "ovk/surface_key.hpp"

namespace ovk {

struct WindowConfig {
  std::string title;
  std::string app_id;
};

// Why `ovk::run` ended without success. All kinds but Dispatch are failures of set-up; Dispatch is a
// connection that broke while the loop ran (the display can take no more requests).
struct RunError {
  enum class Kind { Connect, Registry, EventLoopSetup, MissingProtocol, Dispatch };
  Kind kind = Kind::Connect;
  std::string text;      // the cause, or for MissingProtocol "NotPresent" / "UnsupportedVersion"
  std::string protocol;  // MissingProtocol only
};
[[nodiscard]] std::string to_string(const RunError& e);

// One key press as keyboard handling hands it to the application.
struct KeyInput {
  std::uint32_t keysym = 0;
  std::uint32_t keycode = 0;
  std::uint32_t time = 0;
  std::optional<std::string> utf8;  // only for a fresh press
};
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool logo = false;
};

// A foreign-toplevel report. Opened stands for a toplevel's first description and for every later change;
// the id (the handle's protocol object id) tells them apart. Closed carries only the id.
struct ToplevelEvent {
  enum class Kind { Opened, Closed };
  Kind kind = Kind::Opened;
  std::string app_id;
  std::uint32_t id = 0;
  bool operator==(const ToplevelEvent&) const = default;
};

struct DragPosition {
  float x = 0;
  float y = 0;
};

// Called on the loop thread only, one operation at a time. Operations with a default body are ones an
// application may ignore; the rest every application answers.
class App {
 public:
  virtual ~App() = default;

  virtual const char* app_id() = 0;
  virtual std::optional<WindowConfig> window_config() { return std::nullopt; }
  virtual void on_start(MessageSender sender) = 0;
  virtual std::vector<Message> poll() { return {}; }
  virtual std::vector<std::string> activation_requests() { return {}; }
  virtual RedrawTargets redraw_targets(const Message&) { return std::nullopt; }
  virtual void update(Message message) = 0;
  virtual std::int32_t drag_motion(float /*x*/, float /*y*/) { return 0; }
  virtual std::vector<OverlaySpec> overlays() { return {}; }
  virtual Element view() = 0;
  virtual void on_first_frame() {}
  virtual std::vector<SubsurfaceSpec> subsurface_view() { return {}; }
  virtual std::optional<const char*> focus_request() { return std::nullopt; }

  virtual void resized(std::uint32_t /*width*/, std::uint32_t /*height*/) {}
  virtual bool is_animating() { return false; }
  // The earliest instant at which `poll` has work that no event announces (a notice that expires); the
  // loop's wait ends there. None: only events, animation frames and the 30-second timer end the wait.
  virtual std::optional<std::chrono::steady_clock::time_point> next_deadline() { return std::nullopt; }
  virtual bool defer_main_redraw() { return false; }
  virtual Element secondary_view(std::uint32_t /*width*/, std::uint32_t /*height*/) { return Element{}; }
  virtual std::string overlay_title(OverlayId) { return {}; }
  virtual std::optional<DragPosition> drag_position() { return std::nullopt; }
  virtual bool can_drop(float /*x*/, float /*y*/) { return false; }
  virtual void drop_item(float /*x*/, float /*y*/) {}
  virtual void horizontal_pan(float /*offset*/) {}
  virtual std::optional<Message> key_message(const KeyInput&, const Modifiers&) { return std::nullopt; }
  virtual std::optional<Message> activation_token_message(const std::string& /*key*/,
                                                          const std::string& /*token*/) {
    return std::nullopt;
  }
  virtual std::optional<Message> toplevel_message(const ToplevelEvent& /*event*/) { return std::nullopt; }

  // Gestures: thresholds asked at every motion and release, progress while a contact moves, and the
  // release outcomes only the application interprets.
  virtual float swipe_threshold() { return 0.25f; }
  virtual float top_zone_fraction() { return 0.05f; }
  virtual void pull_progress(float /*progress*/) {}
  virtual void vertical_pan(std::optional<float> /*up*/, std::optional<float> /*down*/) {}
  virtual bool main_view_settled() { return true; }
  virtual void gesture_released(const input::gesture::ReleaseOutcome& /*outcome*/) {}
};

// Runs the application until SIGINT, SIGTERM, a closed main window or a lost compositor.
// Returns an error only when set-up fails; once the loop runs the result is success.
[[nodiscard]] std::expected<void, RunError> run(std::unique_ptr<App> app);

// The same, with the application built by `make` once the compositor is connected and the GPU back-end
// has begun to come up on its worker: both then proceed while the application builds its state, which
// matters where that takes tens of milliseconds and the GPU driver more. `make` runs on the calling
// thread and must not return null.
[[nodiscard]] std::expected<void, RunError> connect_then_run(const std::function<std::unique_ptr<App>()>& make);

template <class A>
[[nodiscard]] std::expected<void, RunError> run(A app) {
  return run(std::unique_ptr<App>(std::make_unique<A>(std::move(app))));
}

}  // namespace ovk
