// The SVG rasteriser is loaded on the first SVG drawn, not at start: it brings in about fifty shared
// libraries, and most processes draw no SVG before their first frame (or at all). The toolkit calls
// the library's functions by their own names; these definitions load it and forward each call.
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <mutex>

namespace {

struct Library {
  RsvgHandle* (*new_from_data)(const guint8*, gsize, GError**) = nullptr;
  void (*set_dpi)(RsvgHandle*, double) = nullptr;
  gboolean (*size_in_pixels)(RsvgHandle*, gdouble*, gdouble*) = nullptr;
  void (*dimensions)(RsvgHandle*, gboolean*, RsvgLength*, gboolean*, RsvgLength*, gboolean*,
                     RsvgRectangle*) = nullptr;
  gboolean (*render_document)(RsvgHandle*, cairo_t*, const RsvgRectangle*, GError**) = nullptr;
  bool loaded = false;
};

template <typename F>
bool resolve(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

// Loaded once per process and never unloaded: its handles may outlive any caller.
const Library& library() {
  static Library lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "[ovk] SVG images unavailable: %s\n", dlerror());
      return;
    }
    lib.loaded = resolve(h, "rsvg_handle_new_from_data", lib.new_from_data) &&
                 resolve(h, "rsvg_handle_set_dpi", lib.set_dpi) &&
                 resolve(h, "rsvg_handle_get_intrinsic_size_in_pixels", lib.size_in_pixels) &&
                 resolve(h, "rsvg_handle_get_intrinsic_dimensions", lib.dimensions) &&
                 resolve(h, "rsvg_handle_render_document", lib.render_document);
    if (!lib.loaded) std::fprintf(stderr, "[ovk] SVG images unavailable: the SVG library lacks a function\n");
  });
  return lib;
}

}  // namespace

// Without the library every SVG fails to parse, as a malformed one does; nothing else is reached then.
extern "C" RsvgHandle* rsvg_handle_new_from_data(const guint8* data, gsize data_len, GError** error) {
  const Library& lib = library();
  return lib.loaded ? lib.new_from_data(data, data_len, error) : nullptr;
}

extern "C" void rsvg_handle_set_dpi(RsvgHandle* handle, double dpi) {
  const Library& lib = library();
  if (lib.loaded) lib.set_dpi(handle, dpi);
}

extern "C" gboolean rsvg_handle_get_intrinsic_size_in_pixels(RsvgHandle* handle, gdouble* out_width,
                                                             gdouble* out_height) {
  const Library& lib = library();
  return lib.loaded ? lib.size_in_pixels(handle, out_width, out_height) : FALSE;
}

extern "C" void rsvg_handle_get_intrinsic_dimensions(RsvgHandle* handle, gboolean* out_has_width,
                                                     RsvgLength* out_width, gboolean* out_has_height,
                                                     RsvgLength* out_height, gboolean* out_has_viewbox,
                                                     RsvgRectangle* out_viewbox) {
  const Library& lib = library();
  if (lib.loaded) {
    lib.dimensions(handle, out_has_width, out_width, out_has_height, out_height, out_has_viewbox, out_viewbox);
    return;
  }
  if (out_has_width) *out_has_width = FALSE;
  if (out_has_height) *out_has_height = FALSE;
  if (out_has_viewbox) *out_has_viewbox = FALSE;
}

extern "C" gboolean rsvg_handle_render_document(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle* viewport,
                                                GError** error) {
  const Library& lib = library();
  return lib.loaded ? lib.render_document(handle, cr, viewport, error) : FALSE;
}
