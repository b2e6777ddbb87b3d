#pragma once
// The pointer image where the compositor offers no cursor shapes: a cursor from the user's Xcursor theme
// (XCURSOR_THEME, XCURSOR_SIZE), drawn on a surface of our own and set at the pointer's enter serial.
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "input/fwd.hpp"
#include "ovk/element/types.hpp"
#include "platform/wl.hpp"

namespace ovk::input::pointer::cursor_image {

inline constexpr int kDefaultSize = 24;

// The theme a user asked for: its name ("default" when unset) and its size in logical pixels.
struct ThemeChoice {
  std::string name;
  int size = kDefaultSize;
};
// From the values of XCURSOR_THEME and XCURSOR_SIZE (either may be null); a size that is no positive
// number falls back to the default.
[[nodiscard]] ThemeChoice choose_theme(const char* theme, const char* size);

// Whether a theme of that name is installed on the Xcursor search path (XCURSOR_PATH's value, or the
// usual folders below `home` and /usr/share when it is null).
[[nodiscard]] bool theme_installed(const std::string& name, const char* xcursor_path, const char* home);

// Xcursor image names for a shape, the standard name first, then the older names themes still use.
[[nodiscard]] std::span<const char* const> image_names(CursorShape shape);

struct ThemeDeleter {
  void operator()(wl_cursor_theme* t) const { wl_cursor_theme_destroy(t); }
};

// Kept in the pointer's part while a pointer exists.
struct ThemedCursor {
  std::unique_ptr<wl_cursor_theme, ThemeDeleter> theme;
  int loaded_scale = 0;  // the surface scale `theme` was loaded for
  platform::SurfacePtr surface;
  bool unavailable = false;  // no such theme installed: the pointer image is left alone
};

// Shows `shape` on `device` over a surface of buffer scale `scale`, drawn on a surface made from
// `compositor` out of buffers of `shm`; false when no image could be set (no device or globals, no theme,
// or the theme lacks every name for the shape and the default arrow).
bool show(PointerState& pointer, wl_pointer* device, wl_compositor* compositor, wl_shm* shm,
          CursorShape shape, int scale);

}  // namespace ovk::input::pointer::cursor_image
