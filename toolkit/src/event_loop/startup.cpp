/*
 * Takes the program from no connection to a loop state with its globals, main surface and event
 * sources in place. AppData is the hub: it borrows the display, registry and loop, owns the
 * proxies and the application, and is reached by raw pointer from the callbacks, so it must keep
 * its address while the loop can run them. The registry's list of globals is filled first, and
 * each later bind looks its interface up there. Failures travel back as RunError, while optional
 * globals that do not bind just leave their handle empty. The GPU context is made on a worker and
 * collected through a future.
 */
#include "event_loop/startup.hpp"

#include <pthread.h>
#include <sys/epoll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "event_loop/a11y_turn.hpp"
#include "egl_context.hpp"
#include "event_loop/channel_source.hpp"
#include "event_loop/frame.hpp"
#include "event_loop/handlers.hpp"
#include "event_loop/outputs.hpp"
#include "event_loop/sources.hpp"
#include "event_loop/text_scale.hpp"
#include "event_loop/toplevels.hpp"
#include "os_error.hpp"
#include "utf8.hpp"

namespace ovk::event_loop {
namespace {

using Clock = std::chrono::steady_clock;

RunError setup_error(std::string text) {
  return RunError{RunError::Kind::EventLoopSetup, std::move(text), ""};
}
RunError missing(const std::string& protocol, std::string why) {
  return RunError{RunError::Kind::MissingProtocol, std::move(why), protocol};
}

// The decoration manager is tried only once xdg_wm_base is bound, since it decorates xdg toplevels
// and has no use without them.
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

std::expected<DisplayPtr, RunError> connect_display() {
  wl_display* display = wl_display_connect(nullptr);
  if (display) return DisplayPtr(display);
  // Saved at once, because the calls that build the message may change errno.
  const int err = errno;
  // libwayland looks at WAYLAND_SOCKET before WAYLAND_DISPLAY, so when it is set the message
  // blames the descriptor and does not name a display.
  const char* sock = std::getenv("WAYLAND_SOCKET");
  std::string why =
      sock ? "WAYLAND_SOCKET holds no valid descriptor (" + os_error_text(err) + ")"
           : "no compositor found at " +
                 std::string(std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0") +
                 " (" + os_error_text(err) + ")";
  return std::unexpected(RunError{RunError::Kind::Connect, why, ""});
}

std::expected<void, RunError> read_globals(wl_display* display, Registry& registry) {
  registry.registry = wl_display_get_registry(display);
  add_registry_listener(registry);
  // The compositor announces its globals before it answers the roundtrip's sync request, so the
  // list is filled when this returns. The listener has to be in place before it.
  if (wl_display_roundtrip(display) < 0) {
    return std::unexpected(RunError{RunError::Kind::Registry, os_error_text(errno), ""});
  }
  return {};
}

std::expected<std::unique_ptr<platform::EventLoop>, RunError> open_loop() {
  auto loop = platform::EventLoop::try_new();
  if (!loop) return std::unexpected(setup_error("EventLoop::try_new: " + loop.error()));
  return std::move(*loop);
}

std::unique_ptr<AppData> new_loop_state(wl_display* display, Registry& registry, platform::EventLoop& loop,
                                        std::optional<std::string> startup_token) {
  auto data = std::make_unique<AppData>();
  // These three are borrowed, not owned: the display, registry and loop must outlive the returned
  // state.
  data->display = display;
  data->registry = &registry;
  data->loop = &loop;
  data->pacer = initial_last_frame();
  data->startup_token = std::move(startup_token);
  // Being set is what counts, not the value: "0" turns the switch on as well as "1" does.
  if (const char* v = std::getenv("OVK_DEBUG_LAYOUT"); v && utf8::valid(v)) data->debug_layout = true;
  (void)perf_warn();
  auto clip = platform::make_channel<std::string>();
  auto dropped = platform::make_channel<std::string>();
  // This function has no error to return, so a channel that cannot be made ends the process here.
  if (!clip || !dropped) {
    std::fputs("ovk: clipboard channel: cannot create its wake-up object\n", stderr);
    std::abort();
  }
  data->clipboard_channel = std::move(*clip);
  data->dropped_channel = std::move(*dropped);
  return data;
}

std::expected<void, RunError> watch_display_and_signals(platform::EventLoop& loop, AppData& data,
                                                        bool& wayland_ready) {
  // The callback only raises a flag and reads nothing from the connection. It holds the caller's
  // bool by reference, so that variable must live as long as the source.
  if (auto r = loop.insert_fd(wl_display_get_fd(data.display), EPOLLIN,
                              [&wayland_ready](std::uint32_t) { wayland_ready = true; });
      !r) {
    return std::unexpected(setup_error("WaylandSource::insert: " + r.error()));
  }
  auto pipe = install_signal_pipe();
  if (!pipe) return std::unexpected(setup_error(pipe.error()));
  AppData* d = &data;
  data.signal_fd = pipe->read_fd;
  // The descriptor is captured by value because `pipe` is a local that is gone when the callback
  // runs.
  if (auto r = loop.insert_fd(pipe->read_fd, EPOLLIN,
                              [d, fd = pipe->read_fd](std::uint32_t) { on_signal_pipe(*d, fd); });
      !r) {
    return std::unexpected(setup_error("signal pipe insert_source: " + r.error()));
  }
  return {};
}

std::expected<void, RunError> bind_required_globals(AppData& data, const Registry& registry) {
  auto comp = bind_global(registry, &wl_compositor_interface, 1, 6);
  if (!comp) return std::unexpected(missing("wl_compositor", comp.error()));
  data.globals.compositor.reset(static_cast<wl_compositor*>(comp->proxy));
  data.globals.compositor_version = comp->version;
  auto shm = bind_global(registry, &wl_shm_interface, 1, 1);
  if (!shm) return std::unexpected(missing("wl_shm", shm.error()));
  data.globals.shm.reset(static_cast<wl_shm*>(shm->proxy));
  // wl_shm announces its pixel formats in answer to the bind. The listener must be attached before
  // the next dispatch, or those events are dropped.
  handlers::attach_shm_listener(data);
  return {};
}

void bind_optional_globals(AppData& data, const Registry& registry) {
  if (auto b = bind_global(registry, &wl_subcompositor_interface, 1, 1)) {
    data.globals.subcompositor.reset(static_cast<wl_subcompositor*>(b->proxy));
  }
  if (auto b = bind_global(registry, &zwlr_layer_shell_v1_interface, 1, 4)) {
    // The bound version is kept beside the proxy, as for wl_compositor, because it may be lower
    // than the highest one asked for here.
    data.globals.layer_shell.reset(static_cast<zwlr_layer_shell_v1*>(b->proxy));
    data.globals.layer_shell_version = b->version;
  }
  bind_wm_base(data, registry);
  if (auto b = bind_global(registry, &zwp_text_input_manager_v3_interface, 1, 1)) {
    data.globals.text_input_manager.reset(static_cast<zwp_text_input_manager_v3*>(b->proxy));
  }
  if (auto b = bind_global(registry, &wl_data_device_manager_interface, 1, 3)) {
    data.globals.data_device_manager.reset(static_cast<wl_data_device_manager*>(b->proxy));
  }
  if (auto b = bind_global(registry, &xdg_activation_v1_interface, 1, 1)) {
    data.globals.activation.reset(static_cast<xdg_activation_v1*>(b->proxy));
  }
  if (auto b = bind_global(registry, &ext_foreign_toplevel_list_v1_interface, 1, 1)) {
    data.globals.toplevel_list.reset(static_cast<ext_foreign_toplevel_list_v1*>(b->proxy));
    attach_toplevel_list(data);
  }
}

void start_renderer(AppData& data) {
  wl_display* display = data.display;
  // The worker captures only the display pointer, so it shares no AppData field with the loop
  // thread; its result comes back through the future. The future of std::async waits for the
  // worker when destroyed, so the display must not be closed before that.
  data.egl_pending = std::async(std::launch::async, [display] {
    (void)pthread_setname_np(pthread_self(), "ovk-egl-init");
    return egl_context::EglContext::create(display);
  });
}

void settle_renderer(Connection& data) {
  // get() blocks until the worker is done and leaves the future invalid. Later calls therefore
  // return here at once, which lets each subsurface paint call this function.
  if (!data.egl_pending.valid()) return;
  if (auto egl = data.egl_pending.get(); !egl) {
    egl_context::log_software_backend(egl.error());
    data.software_only = true;
  } else {
    data.software_only = false;
    data.egl = std::make_shared<const egl_context::EglContext>(std::move(*egl));
  }
}

// Picks one of three outcomes. With a window config the main surface is a window with that title
// and a 36-high title bar; with neither config nor layer shell it is a window titled "ovk" without
// a bar; otherwise the default layer role stands and no xdg object is made. The application moves
// into the state only at the end, so on an error data.app stays as it was.
std::expected<void, RunError> create_main_surface(AppData& data, const Registry& registry,
                                                  std::unique_ptr<App> app) {
  std::optional<WindowConfig> config = app->window_config();
  data.app_id = app->app_id();
  std::string title;
  float title_bar = 0;
  SurfaceRole role = default_main_layer_spec();
  bool window = false;
  if (config) {
    // A mismatch is only reported: the window is created with data.app_id, and the config's value
    // is not used further.
    if (config->app_id != data.app_id) {
      std::fprintf(stderr, "ovk: window_config app_id %s differs from App::app_id %s; App::app_id wins\n",
                   config->app_id.c_str(), data.app_id.c_str());
    }
    title = config->title;
    title_bar = 36;
    window = true;
  } else if (!data.globals.layer_shell) {
    std::fputs("ovk: wlr-layer-shell not available, falling back to xdg window\n", stderr);
    title = "ovk";
    window = true;
  }
  if (window) {
    if (!data.globals.wm_base) {
      // The first bind kept no error text, so it is tried again just to learn the reason. Should
      // it succeed this time, the step still fails, with "NotPresent".
      auto again = bind_global(registry, &xdg_wm_base_interface, 1, 6);
      return std::unexpected(missing("xdg_wm_base", again ? std::string("NotPresent") : again.error()));
    }
    role = create_xdg_window(data.globals.compositor.get(), data.globals.wm_base.get(),
                             data.globals.decoration.get(), title, data.app_id);
    handlers::attach_window_listeners(data, std::get<WindowRole>(role), SurfaceKey::main());
    if (!config) title.clear();  // the fallback window draws no title bar
  }
  data.main = SurfaceState::create(std::move(role), title, title_bar);
  data.app = std::move(app);
  return {};
}

// Bound after the main window exists, so that its first configure still comes before the outputs
// describe themselves. The output manager comes first: every output, those of start-up too, is described
// with its xdg-output.
void bind_seats_and_outputs(AppData& data, Registry& registry) {
  registry.data = &data;
  // Both loops walk a copy of the list, so a change to registry.globals during a bind cannot
  // invalidate the iteration.
  for (const GlobalInfo& g : std::vector<GlobalInfo>(registry.globals)) {
    if (g.interface == wl_seat_interface.name) handlers::bind_seat(data, g);
  }
  if (auto b = bind_global(registry, &zxdg_output_manager_v1_interface, 1, 3)) {
    data.globals.output_manager.reset(static_cast<zxdg_output_manager_v1*>(b->proxy));
  }
  for (const GlobalInfo& g : std::vector<GlobalInfo>(registry.globals)) {
    if (g.interface == wl_output_interface.name) handlers::bind_output(data, g);
  }
  if (auto b = bind_global(registry, &wp_cursor_shape_manager_v1_interface, 1, 2)) {
    data.globals.cursor_shape_manager.reset(static_cast<wp_cursor_shape_manager_v1*>(b->proxy));
  }
}

std::expected<void, RunError> install_sources(AppData& data, platform::EventLoop& loop) {
  // The callbacks below capture this pointer by value; capturing the reference parameter's name
  // would say less clearly that they outlive this call.
  AppData* d = &data;
  data.a11y = a11y::A11yBridge::create();
  // Requests wake the loop and are carried out at the turn's own step. The bridge cannot fail: without
  // this source requests still wait for the next turn.
  (void)loop.insert_fd(data.a11y->request_fd(), EPOLLIN,
                       [d](std::uint32_t) { a11y::queue_woken_requests(*d->a11y); });

  auto sender = watched_channel<Message>(loop, "message",
                                         [d](platform::Receiver<Message>& rx) { on_app_message(*d, rx); });
  if (!sender) return std::unexpected(setup_error("channel insert_source: " + sender.error()));
  // The application gets its sender only after the receiving end is watched, so a message sent
  // from within on_start is already covered. The steps below can still fail after on_start has
  // run.
  data.app->on_start(MessageSender(std::move(*sender)));

  // The source comes first and the watcher second: the watcher is handed what start_text_scale
  // returned, and is not spawned when that failed.
  auto text_scale = start_text_scale(data);
  if (!text_scale) return std::unexpected(setup_error("text-scale insert_source: " + text_scale.error()));
  spawn_text_scale_watcher(std::move(*text_scale));

  // The first poll comes 30 seconds after start-up, not at once. The callback gives a new deadline
  // each time, never an empty one.
  if (auto r = loop.insert_timer(
          Clock::now() + kPollInterval,
          [d](Clock::time_point now) -> std::optional<Clock::time_point> { return on_poll_timer(*d, now); });
      !r) {
    return std::unexpected(setup_error("poll timer insert_source: " + r.error()));
  }
  return {};
}

}  // namespace ovk::event_loop
