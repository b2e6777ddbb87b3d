/* Preloaded into a headless sway for end-to-end tests: once the backend has started, its headless backend
 * gets a keyboard, a pointer and a touch device, so the seat advertises them and `swaymsg seat seat0 cursor`
 * reaches clients. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>

#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/backend/multi.h>
#include <wlr/types/wlr_input_device.h>

static void add_devices(struct wlr_backend* backend, void* data) {
  /* The multi backend starts its children through this same entry, and sway keeps a second headless
   * backend for its fallback output: one set of devices on the first headless backend is enough. */
  static bool added = false;
  (void)data;
  if (added || !wlr_backend_is_headless(backend)) return;
  added = true;
  wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_KEYBOARD);
  wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_POINTER);
  wlr_headless_add_input_device(backend, WLR_INPUT_DEVICE_TOUCH);
  fputs("input_preload: added keyboard, pointer and touch\n", stderr);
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
