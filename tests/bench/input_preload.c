/* Preloaded into a headless sway for end-to-end tests: once the backend has started, its headless backend
 * gets a keyboard, a pointer and a touch device, so the seat advertises them and `swaymsg seat seat0 cursor`
 * reaches clients.
 *
 * The touch device has no command of sway's: it is driven through the socket
 * $XDG_RUNTIME_DIR/bench-touch.sock, one line a command, each answered "ok" once its event has gone
 * through the compositor's input handling (or "error ..." for a line it cannot read):
 *   down ID X Y     a finger touches (X, Y), each from 0 to 1 across the output
 *   motion ID X Y   it moves there
 *   up ID           it lifts
 *   frame           ends a group of the events above, as a touch screen does after each report */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <wayland-server-core.h>
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/backend/multi.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_touch.h>

static struct wl_display* display;
static struct wlr_input_device* touch;

/* The compositor's display, for the event loop the touch socket is served on. */
struct wl_display* wl_display_create(void) {
  static struct wl_display* (*real)(void) = NULL;
  if (!real) real = (struct wl_display * (*)(void)) dlsym(RTLD_NEXT, "wl_display_create");
  struct wl_display* d = real ? real() : NULL;
  if (!display) display = d;
  return d;
}

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

/* Carries out one command line; false when it cannot be read. */
static bool touch_command(const char* line) {
  int id = 0;
  double x = 0, y = 0;
  if (sscanf(line, "down %d %lf %lf", &id, &x, &y) == 3) {
    struct wlr_event_touch_down e = {.device = touch, .time_msec = now_ms(), .touch_id = id, .x = x, .y = y};
    wl_signal_emit(&touch->touch->events.down, &e);
  } else if (sscanf(line, "motion %d %lf %lf", &id, &x, &y) == 3) {
    struct wlr_event_touch_motion e = {.device = touch, .time_msec = now_ms(), .touch_id = id, .x = x, .y = y};
    wl_signal_emit(&touch->touch->events.motion, &e);
  } else if (sscanf(line, "up %d", &id) == 1) {
    struct wlr_event_touch_up e = {.device = touch, .time_msec = now_ms(), .touch_id = id};
    wl_signal_emit(&touch->touch->events.up, &e);
  } else if (strcmp(line, "frame") == 0) {
    wl_signal_emit(&touch->touch->events.frame, NULL);
  } else {
    return false;
  }
  return true;
}

/* One connection: its unfinished line. */
struct peer {
  int fd;
  struct wl_event_source* source;
  char line[256];
  size_t used;
};

static void drop_peer(struct peer* p) {
  wl_event_source_remove(p->source);
  close(p->fd);
  free(p);
}

static int on_peer(int fd, uint32_t mask, void* data) {
  struct peer* p = data;
  char buf[256];
  const ssize_t n = (mask & WL_EVENT_READABLE) ? read(fd, buf, sizeof buf) : 0;
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  if (n <= 0) {
    drop_peer(p);
    return 0;
  }
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] != '\n') {
      if (p->used + 1 < sizeof p->line) p->line[p->used++] = buf[i];
      continue;
    }
    p->line[p->used] = '\0';
    p->used = 0;
    const char* answer = touch_command(p->line) ? "ok\n" : "error: unknown command\n";
    /* The peer waits for each answer before its next line: a short answer never blocks. */
    if (write(fd, answer, strlen(answer)) < 0) {
      drop_peer(p);
      return 0;
    }
  }
  return 0;
}

static int on_accept(int fd, uint32_t mask, void* data) {
  (void)mask;
  (void)data;
  const int c = accept4(fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) return 0;
  struct peer* p = calloc(1, sizeof *p);
  if (!p) {
    close(c);
    return 0;
  }
  p->fd = c;
  p->source = wl_event_loop_add_fd(wl_display_get_event_loop(display), c, WL_EVENT_READABLE, on_peer, p);
  if (!p->source) {
    close(c);
    free(p);
  }
  return 0;
}

static void serve_touch_socket(void) {
  const char* dir = getenv("XDG_RUNTIME_DIR");
  if (!display || !touch || !dir) {
    fputs("input_preload: no touch socket (no display, device or runtime directory)\n", stderr);
    return;
  }
  struct sockaddr_un addr = {.sun_family = AF_UNIX};
  if (snprintf(addr.sun_path, sizeof addr.sun_path, "%s/bench-touch.sock", dir) >= (int)sizeof addr.sun_path) {
    fputs("input_preload: runtime directory path too long for the touch socket\n", stderr);
    return;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  unlink(addr.sun_path);
  if (fd < 0 || bind(fd, (struct sockaddr*)&addr, sizeof addr) < 0 || listen(fd, 4) < 0 ||
      !wl_event_loop_add_fd(wl_display_get_event_loop(display), fd, WL_EVENT_READABLE, on_accept, NULL)) {
    perror("input_preload: touch socket");
    if (fd >= 0) close(fd);
    return;
  }
  fprintf(stderr, "input_preload: touch socket %s\n", addr.sun_path);
}

static void add_devices(struct wlr_backend* backend, void* data) {
  /* The multi backend starts its children through this same entry, and sway keeps a second headless
   * backend for its fallback output: one set of devices on the first headless backend is enough. */
  static bool added = false;
  (void)data;
  if (added || !wlr_backend_is_headless(backend)) return;
  added = true;
  wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_KEYBOARD);
  wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_POINTER);
  touch = wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_TOUCH);
  fputs("input_preload: added keyboard, pointer and touch\n", stderr);
  serve_touch_socket();
}

bool wlr_backend_start(struct wlr_backend* backend) {
  static bool (*real)(struct wlr_backend*) = NULL;
  if (!real) real = (bool (*)(struct wlr_backend*))dlsym(RTLD_NEXT, "wlr_backend_start");
  if (!real || !real(backend)) return false;
  if (wlr_backend_is_multi(backend)) {
    wlr_multi_for_each_backend(backend, add_devices, NULL);
  } else {
    add_devices(backend, NULL);
  }
  return true;
}
