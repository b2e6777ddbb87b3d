#include "event_loop/run.hpp"

#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "a11y/turn.hpp"
#include "egl_context.hpp"
#include "event_loop/focus.hpp"
#include "event_loop/frame.hpp"
#include "event_loop/handlers.hpp"
#include "event_loop/outputs.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/sources.hpp"
#include "event_loop/subsurface.hpp"
#include "event_loop/text_scale.hpp"
#include "event_loop/tooltip.hpp"
#include "event_loop/toplevels.hpp"
#include "input/cursor.hpp"
#include "input/hold.hpp"
#include "input/pointer/motion.hpp"
#include "utf8.hpp"

namespace ovk {
std::expected<void, RunError> run(std::unique_ptr<App> app) {
  return event_loop::run(std::move(app));
}
}  // namespace ovk

namespace ovk::event_loop {
namespace {

using Clock = std::chrono::steady_clock;

RunError setup_error(std::string text) {
  return RunError{RunError::Kind::EventLoopSetup, std::move(text), ""};
}
RunError missing(const std::string& protocol, std::string why) {
  return RunError{RunError::Kind::MissingProtocol, std::move(why), protocol};
}

// libwayland reports the compositor's protocol-error text only through its log; keep the last line.
std::mutex g_log_mutex;
std::string g_last_wayland_log;
void wayland_log(const char* fmt, va_list ap) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::lock_guard lock(g_log_mutex);
  g_last_wayland_log = buf;
}

std::string protocol_error_message() {
  std::lock_guard lock(g_log_mutex);
  std::string s = g_last_wayland_log;
  // "<iface>@<id>: error <code>: <message>\n"
  if (auto p = s.find(": error "); p != std::string::npos) {
    if (auto q = s.find(": ", p + 8); q != std::string::npos) s = s.substr(q + 2);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string os_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Classifies a failed dispatch. True: the loop ends cleanly. Anything unexpected stops the program.
void handle_dispatch_error(AppData& data, int err) {
  if (wl_display_get_error(data.display) == EPROTO) {
    const wl_interface* iface = nullptr;
    std::uint32_t id = 0;
    std::uint32_t code = wl_display_get_protocol_error(data.display, &iface, &id);
    std::fprintf(stderr, "ovk: wayland protocol error — interface=%s object_id=%u code=%u: %s\n",
                 iface ? iface->name : "unknown", id, code, protocol_error_message().c_str());
    data.exit = true;
    return;
  }
  if (err == ECONNRESET || err == EPIPE) {
    std::fprintf(stderr, "ovk: wayland connection lost (%s); exiting\n", os_error(err).c_str());
    data.exit = true;
    return;
  }
  std::fprintf(stderr, "dispatch: %s\n", os_error(err).c_str());
  std::abort();
}

// Step 3 of a turn: flush, wait, run every ready source. False when the connection ended the loop.
bool dispatch(AppData& data, bool& wayland_ready, std::optional<Clock::duration> limit) {
  wl_display* d = data.display;
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) {
      handle_dispatch_error(data, errno);
      return false;
    }
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    const int err = errno;
    wl_display_cancel_read(d);
    handle_dispatch_error(data, err);
    return false;
  }
  wayland_ready = false;
  if (auto r = data.loop->dispatch(limit); !r) {
    wl_display_cancel_read(d);
    std::fprintf(stderr, "dispatch: %s\n", r.error().message().c_str());
    std::abort();
  }
  if (wayland_ready) {
    if (wl_display_read_events(d) < 0) {
      handle_dispatch_error(data, errno);
      return false;
    }
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) {
    handle_dispatch_error(data, errno);
    return false;
  }
  return true;
}

template <class T>
std::optional<BoundGlobal> bind_optional(const Registry& reg, const wl_interface* iface, std::uint32_t lo,
                                         std::uint32_t hi) {
  auto b = bind_global(reg, iface, lo, hi);
  if (!b) return std::nullopt;
  return *b;
}

void bind_wm_base(AppData& data, const Registry& reg) {
  if (auto b = bind_global(reg, &xdg_wm_base_interface, 1, 6)) {
    data.globals.wm_base.reset(static_cast<xdg_wm_base*>(b->proxy));
    handlers::attach_wm_base_listener(data);
    if (auto dec = bind_global(reg, &zxdg_decoration_manager_v1_interface, 1, 1)) {
      data.globals.decoration.reset(static_cast<zxdg_decoration_manager_v1*>(dec->proxy));
    }
  }
}

}  // namespace

std::optional<std::string> take_activation_token() {
  const char* v = std::getenv("XDG_ACTIVATION_TOKEN");
  if (!v || !utf8::valid(v) || !*v) return std::nullopt;
  std::string token = v;
  unsetenv("XDG_ACTIVATION_TOKEN");
  return token;
}

std::optional<Clock::duration> wait_limit(const AppData& data, Clock::time_point now) {
  std::optional<Clock::time_point> deadline = input::hold::hold_deadline(data);
  if (const auto& tip = data.input.pending_tooltip) {
    if (!deadline || tip->show_at < *deadline) deadline = tip->show_at;
  }
  if (!deadline) return std::nullopt;
  return *deadline > now ? *deadline - now : Clock::duration::zero();
}

void turn_after_dispatch(AppData& data) {
  App& app = *data.app;
  // 4
  input::hold::drag_tick(data, Clock::now());
  // 5
  promote_pending_tooltip(data);
  // 6
  for (Message& m : app.poll()) data.pending.push_back(std::move(m));
  // 7
  for (std::string& key : app.activation_requests()) {
    if (!data.globals.activation) {
      if (auto m = app.activation_token_message(key, "")) data.pending.push_back(std::move(*m));
      continue;
    }
    request_activation_token(data, key);
  }
  // 8
  for (std::string& text : data.clipboard_channel.receiver.drain()) data.clipboard_text = std::move(text);
  data.dropped_channel.receiver.drain();
  // 9
  std::vector<Message> queue;
  queue.swap(data.pending);
  RedrawTargets targets = std::vector<SurfaceKey>{};
  for (Message& m : queue) {
    targets = app::merge_redraw_targets(std::move(targets), app.redraw_targets(m));
    app.update(std::move(m));
  }
  if (!queue.empty()) {
    data.mark_dirty(std::move(targets));
    input::cursor::update_cursor_shape(data, data.input.pointer_surface);
  }
  // 10
  if (!data.drag_positions.empty()) {
    std::vector<DragPosition> drags;
    drags.swap(data.drag_positions);
    for (const DragPosition& p : drags) app.drag_motion(p.x, p.y);
    data.view_flag = true;
    data.overlays_flag = true;
    data.main.dirty = true;
    data.main.needs_relayout = true;
  }
  // 11
  data.clear_edit_buffers();
  // 12
  reconcile_overlays(data);
  // 13
  bool any = data.main.paintable();
  for (auto& [id, s] : data.overlays) any = any || s.paintable();
  for (auto& s : data.secondaries) any = any || s.state.paintable();
  if (any) {
    // 14: a slider drag rebuilds both trees in every paint turn.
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
    // 15
    if (data.frame()) app.on_first_frame();
    input::pointer::motion::refresh_hover(data);
    // 16 (the keyboard-focus surface joins with keyboard focus; until then it is the main surface)
    a11y::update_a11y_tree(data, data.keyboard_focus);
  }
  // 17
  update_subsurfaces(data);
  // 18
  a11y::handle_a11y_actions(data);
  // 19
  honour_focus_request(data);
}

std::expected<void, RunError> run(std::unique_ptr<App> app) {
  // Taken before any thread exists: changing the environment while threads run is unsafe.
  std::optional<std::string> startup_token = take_activation_token();
  // A write to a closed socket must not kill the process; children get the default back when started.
  signal(SIGPIPE, SIG_IGN);
  wl_log_set_handler_client(wayland_log);

  // 1
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    const int err = errno;
    const char* sock = std::getenv("WAYLAND_SOCKET");
    std::string why = sock ? "WAYLAND_SOCKET holds no valid descriptor (" + os_error(err) + ")"
                           : "no compositor found at " +
                                 std::string(std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY")
                                                                            : "wayland-0") +
                                 " (" + os_error(err) + ")";
    return std::unexpected(RunError{RunError::Kind::Connect, why, ""});
  }
  struct DisplayCloser {
    wl_display* d;
    ~DisplayCloser() { wl_display_disconnect(d); }
  } display_closer{display};

  // 2
  Registry registry;
  registry.registry = wl_display_get_registry(display);
  struct RegistryCloser {
    Registry& r;
    ~RegistryCloser() {
      if (r.registry) wl_registry_destroy(r.registry);
    }
  } registry_closer{registry};
  add_registry_listener(registry);
  if (wl_display_roundtrip(display) < 0) {
    return std::unexpected(RunError{RunError::Kind::Registry, os_error(errno), ""});
  }

  // 3
  auto loop_or = platform::EventLoop::try_new();
  if (!loop_or) return std::unexpected(setup_error("EventLoop::try_new: " + loop_or.error()));
  std::unique_ptr<platform::EventLoop> loop = std::move(*loop_or);

  // The loop state exists from here so that listeners can point at it; the application joins at step 20.
  auto data = std::make_unique<AppData>();
  data->display = display;
  data->registry = &registry;
  data->loop = loop.get();
  data->pacer = initial_last_frame();
  data->startup_token = std::move(startup_token);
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

  // 4
  bool wayland_ready = false;
  if (auto r =
          loop->insert_fd(wl_display_get_fd(display), EPOLLIN, [&](std::uint32_t) { wayland_ready = true; });
      !r) {
    return std::unexpected(setup_error("WaylandSource::insert: " + r.error()));
  }

  // 5
  auto pipe = install_signal_pipe();
  if (!pipe) return std::unexpected(setup_error(pipe.error()));
  AppData* d = data.get();
  if (auto r = loop->insert_fd(pipe->read_fd, EPOLLIN,
                               [d, fd = pipe->read_fd](std::uint32_t) { on_signal_pipe(*d, fd); });
      !r) {
    return std::unexpected(setup_error("signal pipe insert_source: " + r.error()));
  }

  // 6
  auto comp = bind_global(registry, &wl_compositor_interface, 1, 6);
  if (!comp) return std::unexpected(missing("wl_compositor", comp.error()));
  data->globals.compositor.reset(static_cast<wl_compositor*>(comp->proxy));
  data->globals.compositor_version = comp->version;
  auto shm = bind_global(registry, &wl_shm_interface, 1, 1);
  if (!shm) return std::unexpected(missing("wl_shm", shm.error()));
  data->globals.shm.reset(static_cast<wl_shm*>(shm->proxy));
  // 7
  handlers::attach_shm_listener(*data);
  // 8
  if (auto b = bind_global(registry, &wl_subcompositor_interface, 1, 1)) {
    data->globals.subcompositor.reset(static_cast<wl_subcompositor*>(b->proxy));
  }
  // 9
  if (auto egl = egl_context::EglContext::create(display); !egl) {
    egl_context::log_software_backend(egl.error());
    data->software_only = true;
  } else {
    data->software_only = false;
    data->egl = std::make_shared<const egl_context::EglContext>(std::move(*egl));
  }
  // 10
  if (auto b = bind_global(registry, &zwlr_layer_shell_v1_interface, 1, 4)) {
    data->globals.layer_shell.reset(static_cast<zwlr_layer_shell_v1*>(b->proxy));
    data->globals.layer_shell_version = b->version;
  }
  // 11
  std::optional<WindowConfig> config = app->window_config();
  data->app_id = app->app_id();
  // 12
  std::string title;
  float title_bar = 0;
  SurfaceRole role = default_main_layer_spec();
  bool window = false;
  if (config) {
    if (config->app_id != data->app_id) {
      std::fprintf(stderr, "ovk: window_config app_id %s differs from App::app_id %s; App::app_id wins\n",
                   config->app_id.c_str(), data->app_id.c_str());
    }
    title = config->title;
    title_bar = 36;
    window = true;
  } else if (!data->globals.layer_shell) {
    std::fputs("ovk: wlr-layer-shell not available, falling back to xdg window\n", stderr);
    title = "ovk";
    window = true;
  }
  if (window) {
    bind_wm_base(*data, registry);
    if (!data->globals.wm_base) {
      auto again = bind_global(registry, &xdg_wm_base_interface, 1, 6);
      return std::unexpected(missing("xdg_wm_base", again ? std::string("NotPresent") : again.error()));
    }
    role =
        create_xdg_window(data->globals.compositor.get(), data->globals.wm_base.get(), title, data->app_id);
    handlers::attach_window_listeners(*data, std::get<WindowRole>(role));
    if (!config) title.clear();  // the fallback window draws no title bar
  }
  // 13
  if (!data->globals.wm_base) bind_wm_base(*data, registry);
  // 14
  if (auto b = bind_global(registry, &zwp_text_input_manager_v3_interface, 1, 1)) {
    data->globals.text_input_manager.reset(static_cast<zwp_text_input_manager_v3*>(b->proxy));
  }
  if (auto b = bind_global(registry, &wl_data_device_manager_interface, 1, 3)) {
    data->globals.data_device_manager.reset(static_cast<wl_data_device_manager*>(b->proxy));
  }
  auto clip = platform::make_channel<std::string>();
  auto dropped = platform::make_channel<std::string>();
  if (!clip || !dropped) {
    std::fputs("ovk: clipboard channel: cannot create its wake-up object\n", stderr);
    std::abort();
  }
  data->clipboard_channel = std::move(*clip);
  data->dropped_channel = std::move(*dropped);
  // 15
  data->a11y = a11y::A11yBridge::create();
  // Requests wake the loop and are carried out at the turn's own step. The bridge cannot fail: without
  // this source requests still wait for the next turn.
  (void)loop->insert_fd(data->a11y->request_fd(), EPOLLIN,
                        [d](std::uint32_t) { a11y::queue_woken_requests(*d->a11y); });
  if (auto b = bind_global(registry, &xdg_activation_v1_interface, 1, 1)) {
    data->globals.activation.reset(static_cast<xdg_activation_v1*>(b->proxy));
  }
  // 16: the token was taken at the very start.
  // 17
  if (auto b = bind_global(registry, &ext_foreign_toplevel_list_v1_interface, 1, 1)) {
    data->globals.toplevel_list.reset(static_cast<ext_foreign_toplevel_list_v1*>(b->proxy));
    attach_toplevel_list(*data);
  }
  // 18
  if (const char* v = std::getenv("OVK_DEBUG_LAYOUT"); v && utf8::valid(v)) data->debug_layout = true;
  // 19
  registry.data = data.get();
  for (const GlobalInfo& g : std::vector<GlobalInfo>(registry.globals)) {
    if (g.interface == wl_seat_interface.name) handlers::bind_seat(*data, g);
  }
  for (const GlobalInfo& g : std::vector<GlobalInfo>(registry.globals)) {
    if (g.interface == wl_output_interface.name) handlers::bind_output(*data, g);
  }
  if (auto b = bind_global(registry, &zxdg_output_manager_v1_interface, 1, 3)) {
    data->globals.output_manager.reset(static_cast<zxdg_output_manager_v1*>(b->proxy));
  }
  if (auto b = bind_global(registry, &wp_cursor_shape_manager_v1_interface, 1, 2)) {
    data->globals.cursor_shape_manager.reset(static_cast<wp_cursor_shape_manager_v1*>(b->proxy));
  }
  // 20
  data->main = SurfaceState::create(std::move(role), title, title_bar);
  data->app = std::move(app);

  // 21
  auto channel = platform::make_channel<Message>();
  if (!channel) {
    std::fprintf(stderr, "ovk: message channel: %s\n", channel.error().c_str());
    std::abort();
  }
  auto rx = std::make_shared<platform::Receiver<Message>>(std::move(channel->receiver));
  auto channel_id = std::make_shared<platform::EventLoop::SourceId>(0);
  auto inserted = loop->insert_fd(rx->fd(), EPOLLIN, [d, rx, channel_id, l = loop.get()](std::uint32_t) {
    on_app_message(*d, *rx);
    if (rx->closed()) l->remove(*channel_id);
  });
  if (!inserted) return std::unexpected(setup_error("channel insert_source: " + inserted.error()));
  *channel_id = *inserted;
  // 22
  data->app->on_start(MessageSender(std::move(channel->sender)));
  // 23
  auto text_scale = start_text_scale(*data);
  if (!text_scale) return std::unexpected(setup_error("text-scale insert_source: " + text_scale.error()));
  spawn_text_scale_watcher(std::move(*text_scale));
  // 24
  (void)perf_warn();
  // 25
  if (auto r = loop->insert_timer(
          Clock::now() + kPollInterval,
          [d](Clock::time_point now) -> std::optional<Clock::time_point> { return on_poll_timer(*d, now); });
      !r) {
    return std::unexpected(setup_error("poll timer insert_source: " + r.error()));
  }

  // 26
  while (!data->exit) {
    if (!dispatch(*data, wayland_ready, wait_limit(*data, Clock::now()))) break;
    turn_after_dispatch(*data);
  }
  return {};
}

}  // namespace ovk::event_loop
