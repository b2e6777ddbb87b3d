#pragma once
// The steps by which run() brings the loop up, in the order it takes them: connect and read the globals,
// open the loop, make the loop state, watch the display and the signals, bind the required globals, then
// the optional ones, choose the renderer, create the main surface, bind seats and outputs, and install the
// sources that serve the application. A step that fails gives the RunError run() returns.
#include <wayland-client.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "event_loop/app_data.hpp"
#include "ovk/app.hpp"
#include "platform/event_loop.hpp"

namespace ovk::event_loop {

struct DisplayCloser {
  void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
using DisplayPtr = std::unique_ptr<wl_display, DisplayCloser>;

// The connection named by WAYLAND_SOCKET or WAYLAND_DISPLAY (wayland-0 when unset).
[[nodiscard]] std::expected<DisplayPtr, RunError> connect_display();

// Fills `registry` with what the compositor advertises; the caller destroys the registry object.
[[nodiscard]] std::expected<void, RunError> read_globals(wl_display* display, Registry& registry);

[[nodiscard]] std::expected<std::unique_ptr<platform::EventLoop>, RunError> open_loop();

// The loop state before any global is bound, with the switches it reads from the environment (read here,
// before any thread exists) and the clipboard's channels, which carry text from reader threads without
// waking the loop; a turn drains them.
[[nodiscard]] std::unique_ptr<AppData> new_loop_state(wl_display* display, Registry& registry,
                                                      platform::EventLoop& loop,
                                                      std::optional<std::string> startup_token);

// What wakes the loop whatever the application does: events from the compositor (`wayland_ready` is set
// when the connection has something to read) and the signals that end the loop. Installed as soon as the
// loop exists, so that a SIGTERM during start-up already ends it cleanly.
[[nodiscard]] std::expected<void, RunError> watch_display_and_signals(platform::EventLoop& loop,
                                                                      AppData& data, bool& wayland_ready);

// wl_compositor and wl_shm, without which nothing can be shown.
[[nodiscard]] std::expected<void, RunError> bind_required_globals(AppData& data, const Registry& registry);

// The globals the toolkit does without, a missing one turning off what it serves: subsurfaces, the layer
// shell, xdg_wm_base with decorations (needed only for a window, which create_main_surface checks), text
// input, data devices, activation and the toplevel list.
void bind_optional_globals(AppData& data, const Registry& registry);

// OpenGL ES where EGL comes up, else the software canvas everywhere. Loading the driver is most of a
// GLES start (a few hundred milliseconds on a software rasteriser), so it runs on a worker from right
// after the connection; settle_renderer waits for it at the first paint. The display is safe to use
// from both threads: the driver reads its replies on a queue of its own.
void start_renderer(AppData& data);
void settle_renderer(Connection& data);

// The application's main surface: its own window when it asks for one or when there is no layer shell
// (the xdg window is created and committed here), else a layer surface made at its first frame. The
// application joins the loop state here.
[[nodiscard]] std::expected<void, RunError> create_main_surface(AppData& data, const Registry& registry,
                                                                std::unique_ptr<App> app);

// Seats and outputs, of which there may be several, and the globals that extend them. From here on the
// registry hands globals that appear later to the loop state.
void bind_seats_and_outputs(AppData& data, Registry& registry);

// The sources that serve the application: accessibility requests, its message channel (whose sender
// App::on_start receives), the text-scale watcher and the 30-second poll timer.
[[nodiscard]] std::expected<void, RunError> install_sources(AppData& data, platform::EventLoop& loop);

}  // namespace ovk::event_loop
