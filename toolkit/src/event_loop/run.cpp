#include "event_loop/run.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "event_loop/a11y_turn.hpp"
#include "event_loop/connection_error.hpp"
#include "event_loop/focus.hpp"
#include "event_loop/outgoing.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/startup.hpp"
#include "event_loop/subsurface.hpp"
#include "event_loop/tooltip.hpp"
#include "event_loop/toplevels.hpp"
#include "input/cursor.hpp"
#include "input/hold.hpp"
#include "input/pointer/motion.hpp"
#include "platform/pixel_memory.hpp"
#include "render/prepared_image.hpp"
#include "utf8.hpp"

namespace ovk {
std::expected<void, RunError> run(std::unique_ptr<App> app) {
  return event_loop::run([&app] { return std::move(app); });
}
std::expected<void, RunError> connect_then_run(const std::function<std::unique_ptr<App>()>& make) {
  return event_loop::run(make);
}
}  // namespace ovk

namespace ovk::event_loop {
namespace {

using Clock = std::chrono::steady_clock;

// The wait of a turn: flush, wait, run every ready source. False when the connection ended the loop.
bool dispatch(AppData& data, bool& wayland_ready, std::optional<Clock::duration> limit) {
  wl_display* d = data.display;
  // Events already queued go first; their handlers may make requests, and the wait starts with every
  // request sent, so the handlers of the events it brings have the whole buffer.
  for (;;) {
    if (!outgoing::make_room(data)) return false;
    if (wl_display_prepare_read(d) == 0) break;
    if (wl_display_dispatch_pending(d) < 0) {
      connection_failed(data, errno);
      return false;
    }
  }
  // A stop signal that came while the compositor was slow: the turn before has run whole.
  if (data.exit) {
    wl_display_cancel_read(d);
    return false;
  }
  wayland_ready = false;
  if (auto r = data.loop->dispatch(limit); !r) {
    wl_display_cancel_read(d);
    loop_failed(data, r.error().message());
    return false;
  }
  if (wayland_ready) {
    if (wl_display_read_events(d) < 0) {
      connection_failed(data, errno);
      return false;
    }
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) {
    connection_failed(data, errno);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> take_activation_token() {
  const char* v = std::getenv("XDG_ACTIVATION_TOKEN");
  if (!v || !utf8::valid(v) || !*v) return std::nullopt;
  std::string token = v;
  unsetenv("XDG_ACTIVATION_TOKEN");
  return token;
}

bool work_left(const AppData& data) {
  if (!data.pending.empty() || !data.drag_positions.empty()) return true;
  if (data.main.paint_due()) return true;
  for (const auto& [id, s] : data.overlays)
    if (s.paint_due()) return true;
  for (const auto& s : data.secondaries)
    if (s.state.paint_due()) return true;
  return false;
}

std::optional<Clock::duration> wait_limit(const AppData& data, Clock::time_point now) {
  // What the steps after the paint left (the messages of accessibility requests, a focus moved or a view
  // scrolled by one, a focus request honoured, a hover found again over a new tree) is done by the next
  // turn at once: sleeping would leave it for whatever wakes the loop next.
  if (work_left(data)) return Clock::duration::zero();
  std::optional<Clock::time_point> deadline = input::hold::hold_deadline(data);
  if (const auto& tip = data.pointer.pending_tooltip) {
    if (!deadline || tip->show_at < *deadline) deadline = tip->show_at;
  }
  if (data.idle_trim_at && (!deadline || *data.idle_trim_at < *deadline)) deadline = data.idle_trim_at;
  if (data.app) {
    if (auto t = data.app->next_deadline(); t && (!deadline || *t < *deadline)) deadline = t;
  }
  if (!deadline) return std::nullopt;
  return *deadline > now ? *deadline - now : Clock::duration::zero();
}

namespace {

// Activation tokens the application asked for: requested from the compositor, a few at a time, or
// answered at once with an empty token where it offers no activation.
void request_activation_tokens(AppData& data) {
  App& app = *data.app;
  for (std::string& key : app.activation_requests()) {
    if (!data.globals.activation) {
      if (auto m = app.activation_token_message(key, "")) data.pending.push_back(std::move(*m));
      continue;
    }
    data.waiting_tokens.push(std::move(key));
  }
  request_waiting_tokens(data);
}

// Text that reader threads received: the latest clipboard text is kept; dropped text is not used yet.
void take_received_text(AppData& data) {
  for (std::string& text : data.clipboard_channel.receiver.drain()) data.clipboard_text = std::move(text);
  data.dropped_channel.receiver.drain();
}

// Every pending message goes to App::update, and the surfaces the messages name are marked dirty.
void deliver_messages(AppData& data) {
  App& app = *data.app;
  std::vector<Message> queue;
  queue.swap(data.pending);
  RedrawTargets targets = std::vector<SurfaceKey>{};
  for (Message& m : queue) {
    targets = app::merge_redraw_targets(std::move(targets), app.redraw_targets(m));
    app.update(std::move(m));
  }
  if (!queue.empty()) {
    data.mark_dirty(std::move(targets));
    input::cursor::update_cursor_shape(data, data.pointer.surface);
  }
}

// Drag positions gathered since the last turn go to the application, and everything is laid out again.
void deliver_drag_positions(AppData& data) {
  if (data.drag_positions.empty()) return;
  std::vector<DragPosition> drags;
  drags.swap(data.drag_positions);
  for (const DragPosition& p : drags) data.app->drag_motion(p.x, p.y);
  data.view_flag = true;
  data.overlays_flag = true;
  data.main.dirty = true;
  data.main.needs_relayout = true;
}

bool any_surface_paintable(AppData& data) {
  bool any = data.main.paintable();
  for (auto& [id, s] : data.overlays) any = any || s.paintable();
  for (auto& s : data.secondaries) any = any || s.state.paintable();
  return any;
}

// The view and overlay trees, rebuilt where they are stale. A slider drag rebuilds both in every paint
// turn.
void rebuild_views(AppData& data) {
  App& app = *data.app;
  bool slider = data.main.input.gesture.slider.has_value();
  for (auto& [id, s] : data.overlays) slider = slider || s.input.gesture.slider.has_value();
  if (slider) data.view_flag = data.overlays_flag = true;
  input::pointer::motion::views_rebuilt(data, data.view_flag, data.overlays_flag);
  if (data.view_flag) {
    data.view_cache = app.view();
    data.view_flag = false;
  }
  if (data.overlays_flag) {
    data.overlays_cache = app.overlays();
    if (auto tip = data.tooltip_overlay()) data.overlays_cache->push_back(std::move(*tip));
    data.overlays_flag = false;
  }
}

// Rebuilds the stale trees, paints, and brings hover and the accessibility tree up to date with what was
// painted. The accessibility tree follows the keyboard-focus surface once there is one, the main surface
// until then.
void paint(AppData& data) {
  rebuild_views(data);
  if (data.frame()) data.app->on_first_frame();
  data.idle_trim_at = Clock::now() + kIdleTrimDelay;
  input::pointer::motion::refresh_hover(data);
  a11y_turn::update_a11y_tree(data, data.keyboard_focus);
}

void run_turns(AppData& data, bool& wayland_ready) {
  while (!data.exit) {
    if (!dispatch(data, wayland_ready, wait_limit(data, Clock::now()))) break;
    // What the events' handlers asked for goes out before the turn's own requests.
    if (!outgoing::make_room(data)) break;
    turn_after_dispatch(data);
  }
}

}  // namespace

void trim_idle_memory(AppData& data) {
  if (data.main.pool) data.main.pool->trim();
  for (auto& [id, s] : data.overlays)
    if (s.pool) s.pool->trim();
  for (auto& sec : data.secondaries)
    if (sec.state.pool) sec.state.pool->trim();
  for (auto& [id, sub] : data.subsurfaces)
    if (sub.pool) sub.pool->trim();
  render::release_prepared_images();
  platform::release_free_memory();
}

void turn_after_dispatch(AppData& data) {
  if (data.idle_trim_at && Clock::now() >= *data.idle_trim_at) {
    data.idle_trim_at.reset();
    trim_idle_memory(data);
  }
  input::hold::drag_tick(data, Clock::now());
  promote_pending_tooltip(data);
  for (Message& m : data.app->poll()) data.pending.push_back(std::move(m));
  request_activation_tokens(data);
  take_received_text(data);
  deliver_messages(data);
  deliver_drag_positions(data);
  data.clear_edit_buffers();
  reconcile_overlays(data);
  const bool painted = any_surface_paintable(data);
  if (painted) paint(data);
  a11y_turn::publish_if_wanted(data, painted);
  update_subsurfaces(data);
  a11y_turn::handle_a11y_actions(data);
  honour_focus_request(data);
  data.settle_text_input();
}

std::expected<void, RunError> run(const std::function<std::unique_ptr<App>()>& make) {
  // Taken before any thread exists: changing the environment while threads run is unsafe.
  std::optional<std::string> startup_token = take_activation_token();
  // A write to a closed socket must not kill the process; children get the default back when started.
  signal(SIGPIPE, SIG_IGN);
  wl_log_set_handler_client(wayland_log);

  auto display = connect_display();
  if (!display) return std::unexpected(display.error());
  Registry registry;
  struct RegistryCloser {
    Registry& r;
    ~RegistryCloser() {
      if (r.registry) wl_registry_destroy(r.registry);
    }
  } registry_closer{registry};
  if (auto r = read_globals(display->get(), registry); !r) return r;

  auto loop_or = open_loop();
  if (!loop_or) return std::unexpected(loop_or.error());
  std::unique_ptr<platform::EventLoop> loop = std::move(*loop_or);

  // The loop state exists from here so that listeners can point at it.
  auto data = new_loop_state(display->get(), registry, *loop, std::move(startup_token));
  struct Release {
    std::unique_ptr<AppData>& d;
    Registry& r;
    ~Release() {
      r.data = nullptr;
      if (!d) return;
      for (auto& [cb, key] : d->frame_callbacks) wl_callback_destroy(cb);
      d->frame_callbacks.clear();
      d.reset();
    }
  } release{data, registry};

  bool wayland_ready = false;
  if (auto r = watch_display_and_signals(*loop, *data, wayland_ready); !r) return r;
  if (auto r = bind_required_globals(*data, registry); !r) return r;
  bind_optional_globals(*data, registry);
  start_renderer(*data);
  // The application is built while the GPU back-end comes up: neither waits for the other.
  std::unique_ptr<App> app = make();
  if (!app) return std::unexpected(RunError{RunError::Kind::EventLoopSetup, "no application to run", ""});
  if (auto r = create_main_surface(*data, registry, std::move(app)); !r) return r;
  bind_seats_and_outputs(*data, registry);
  if (auto r = install_sources(*data, *loop); !r) return r;
  run_turns(*data, wayland_ready);
  if (data->failure) return std::unexpected(std::move(*data->failure));
  return {};
}

}  // namespace ovk::event_loop
