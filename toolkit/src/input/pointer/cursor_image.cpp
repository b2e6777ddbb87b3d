/*
 * Sets the pointer's image from an installed cursor theme. show() gets a theme for the wanted
 * scale, tries the names of the shape in turn, then those of the arrow, and puts the found image
 * on one surface that is kept for reuse. The theme, its scale, the surface and a lasting mark of
 * failure are held in the PointerState's ThemedCursor. When show() returns false it has set no new
 * image.
 */
#include "input/pointer/cursor_image.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "input/pointer/state.hpp"

namespace ovk::input::pointer::cursor_image {
namespace {

using Names = std::span<const char* const>;

// Standard names first; the X core names after them are what older themes ship.
constexpr const char* kDefault[] = {"default", "left_ptr"};
constexpr const char* kContextMenu[] = {"context-menu", "left_ptr"};
constexpr const char* kHelp[] = {"help", "question_arrow", "left_ptr"};
constexpr const char* kPointer[] = {"pointer", "hand2", "hand1", "pointing_hand"};
// Lists like this one need no arrow at the end, since show() tries the names of kDefault after
// them.
constexpr const char* kProgress[] = {"progress", "left_ptr_watch", "watch"};
constexpr const char* kWait[] = {"wait", "watch"};
constexpr const char* kCell[] = {"cell", "plus", "crosshair"};
constexpr const char* kCrosshair[] = {"crosshair", "cross"};
constexpr const char* kText[] = {"text", "xterm", "ibeam"};
constexpr const char* kVerticalText[] = {"vertical-text", "text", "xterm"};
constexpr const char* kAlias[] = {"alias", "dnd-link", "link"};
constexpr const char* kCopy[] = {"copy", "dnd-copy"};
constexpr const char* kMove[] = {"move", "dnd-move", "fleur"};
constexpr const char* kNoDrop[] = {"no-drop", "dnd-none", "not-allowed", "crossed_circle"};
constexpr const char* kNotAllowed[] = {"not-allowed", "crossed_circle", "forbidden"};
constexpr const char* kGrab[] = {"grab", "openhand", "hand1"};
constexpr const char* kGrabbing[] = {"grabbing", "closedhand", "fleur"};
// The older names of the edge shapes give the side of the window: right for east, top for north.
constexpr const char* kEResize[] = {"e-resize", "right_side"};
constexpr const char* kNResize[] = {"n-resize", "top_side"};
constexpr const char* kNeResize[] = {"ne-resize", "top_right_corner"};
constexpr const char* kNwResize[] = {"nw-resize", "top_left_corner"};
constexpr const char* kSResize[] = {"s-resize", "bottom_side"};
constexpr const char* kSeResize[] = {"se-resize", "bottom_right_corner"};
constexpr const char* kSwResize[] = {"sw-resize", "bottom_left_corner"};
constexpr const char* kWResize[] = {"w-resize", "left_side"};
constexpr const char* kEwResize[] = {"ew-resize", "sb_h_double_arrow", "h_double_arrow"};
constexpr const char* kNsResize[] = {"ns-resize", "sb_v_double_arrow", "v_double_arrow"};
constexpr const char* kNeswResize[] = {"nesw-resize", "fd_double_arrow", "size_bdiag"};
constexpr const char* kNwseResize[] = {"nwse-resize", "bd_double_arrow", "size_fdiag"};
constexpr const char* kColResize[] = {"col-resize", "sb_h_double_arrow"};
constexpr const char* kRowResize[] = {"row-resize", "sb_v_double_arrow"};
constexpr const char* kAllScroll[] = {"all-scroll", "fleur"};
constexpr const char* kZoomIn[] = {"zoom-in", "zoom_in"};
constexpr const char* kZoomOut[] = {"zoom-out", "zoom_out"};

// In the order of CursorShape.
constexpr Names kNames[] = {
    kDefault,    kContextMenu, kHelp,         kPointer,   kProgress, kWait,     kCell,
    kCrosshair,  kText,        kVerticalText, kAlias,     kCopy,     kMove,     kNoDrop,
    kNotAllowed, kGrab,        kGrabbing,     kEResize,   kNResize,  kNeResize, kNwResize,
    kSResize,    kSeResize,    kSwResize,     kWResize,   kEwResize, kNsResize, kNeswResize,
    kNwseResize, kColResize,   kRowResize,    kAllScroll, kZoomIn,   kZoomOut,
};
// Catches a shape added without its list of names, but not a wrong order, which would show the
// wrong image.
static_assert(std::size(kNames) == kCursorShapeCount);

// The error_code overload reports a path that cannot be examined as false instead of throwing.
bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}
bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// A theme wl_cursor_theme_load can use: loaded anew when the scale changes, none when not installed.
wl_cursor_theme* theme_for(ThemedCursor& tc, wl_shm* shm, int scale) {
  // After one lasting failure, later calls return here without reading the environment or
  // searching the disk again.
  if (tc.unavailable) return nullptr;
  if (tc.theme && tc.loaded_scale == scale) return tc.theme.get();
  const ThemeChoice choice = choose_theme(std::getenv("XCURSOR_THEME"), std::getenv("XCURSOR_SIZE"));
  if (!theme_installed(choice.name, std::getenv("XCURSOR_PATH"), std::getenv("HOME"))) {
    // Said once: the compositor's image stays, and every later shape change would say it again.
    std::fprintf(stderr,
                 "[ovk] cursor theme \"%s\" not installed — the pointer keeps the compositor's image\n",
                 choice.name.c_str());
    tc.unavailable = true;
    return nullptr;
  }
  // A missing shm is not marked as a lasting failure, so a later call that has one can still load
  // the theme.
  if (!shm) return nullptr;
  // The theme is asked for in buffer pixels: size 24 at scale 2 loads images of about 48 px, which
  // take up 24 on screen.
  tc.theme.reset(wl_cursor_theme_load(choice.name.c_str(), choice.size * scale, shm));
  tc.loaded_scale = scale;
  if (!tc.theme) {
    std::fprintf(stderr,
                 "[ovk] cursor theme \"%s\" could not be loaded — the pointer keeps the compositor's image\n",
                 choice.name.c_str());
    tc.unavailable = true;
  }
  return tc.theme.get();
}

}  // namespace

ThemeChoice choose_theme(const char* theme, const char* size) {
  ThemeChoice c;
  c.name = theme && *theme ? theme : "default";
  if (size && *size) {
    const std::string_view s(size);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be a number from 1 to 512: "32" is taken, while "32px", "0" and "600"
    // leave the default size in place.
    if (ec == std::errc{} && end == s.data() + s.size() && v > 0 && v <= 512) c.size = v;
  }
  return c;
}

bool theme_installed(const std::string& name, const char* xcursor_path, const char* home) {
  // A name that walks out of the search folders is no theme.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  std::string path;
  // XCURSOR_PATH replaces the built-in list rather than adding to it.
  if (xcursor_path) {
    path = xcursor_path;
  } else {
    const std::string h = home ? home : "";
    // With a home of /home/u the search starts in /home/u/.local/share/icons and /home/u/.icons.
    // Without one, both are left out, so that no folder is looked up from the root by mistake.
    path = (h.empty() ? "" : h + "/.local/share/icons:" + h + "/.icons:") +
           "/usr/share/icons:/usr/share/pixmaps:/usr/X11R6/lib/X11/icons";
  }
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // Cuts off one folder per turn: "a:b" gives a and leaves b, then gives b and leaves nothing,
    // which ends the loop.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::filesystem::path theme = std::filesystem::path(dir) / name;
    // A theme has cursors of its own or inherits them (index.theme).
    if (is_dir(theme / "cursors") || is_file(theme / "index.theme")) return true;
  }
  return false;
}

// The enum's value is the index into kNames, and a value beyond the table gets the arrow. The
// returned span refers to static arrays, so it stays valid.
Names image_names(CursorShape shape) {
  const auto i = static_cast<std::size_t>(shape);
  return i < std::size(kNames) ? kNames[i] : Names(kDefault);
}

bool show(PointerState& pointer, wl_pointer* device, wl_compositor* compositor, wl_shm* shm,
          CursorShape shape, int scale) {
  if (!device || !compositor) return false;
  // A scale below 1 would break the theme size and the remainder test further down, which divides
  // by it.
  scale = std::max(scale, 1);
  ThemedCursor& tc = pointer.themed_cursor;
  wl_cursor_theme* theme = theme_for(tc, shm, scale);
  if (!theme) return false;
  wl_cursor* cursor = nullptr;
  for (const char* name : image_names(shape)) {
    if ((cursor = wl_cursor_theme_get_cursor(theme, name))) break;
  }
  // A theme without the shape still has an arrow; better than the image of the last widget.
  for (const char* name : kDefault) {
    if (!cursor) cursor = wl_cursor_theme_get_cursor(theme, name);
  }
  if (!cursor || cursor->image_count == 0) return false;
  // Only the first frame is used, so an animated cursor stands still.
  wl_cursor_image* image = cursor->images[0];
  // The buffer belongs to the theme, so it must not be destroyed here.
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return false;
  // The surface is made at the first use and then kept; later shapes only attach another buffer to
  // it.
  if (!tc.surface) tc.surface.reset(wl_compositor_create_surface(compositor));
  if (!tc.surface) return false;
  // A buffer scale the image size is no multiple of is a protocol error: show it unscaled instead.
  int s = image->width % static_cast<std::uint32_t>(scale) == 0 &&
                  image->height % static_cast<std::uint32_t>(scale) == 0
              ? scale
              : 1;
  wl_surface* surface = tc.surface.get();
  wl_surface_attach(surface, buffer, 0, 0);
  // A wl_surface too old for this request shows the buffer at scale 1, so s has to follow or the
  // hotspot below would be divided wrongly.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
    wl_surface_set_buffer_scale(surface, s);
  else
    s = 1;
  // Damage counts in surface units, so the image's full pixel size covers the whole surface at
  // scale 1 and more than enough at higher ones.
  wl_surface_damage(surface, 0, 0, static_cast<std::int32_t>(image->width),
                    static_cast<std::int32_t>(image->height));
  // The commit makes the attached buffer, its scale and the damage take effect together.
  wl_surface_commit(surface);
  // The compositor ignores the request unless the serial is that of the latest enter. The hotspot
  // is in surface units, hence the division: pixel 8 of an image shown at scale 2 becomes 4.
  wl_pointer_set_cursor(device, pointer.enter_serial, surface,
                        static_cast<std::int32_t>(image->hotspot_x) / s,
                        static_cast<std::int32_t>(image->hotspot_y) / s);
  return true;
}

}  // namespace ovk::input::pointer::cursor_image
