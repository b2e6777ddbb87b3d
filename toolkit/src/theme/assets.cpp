/*
 * Finds image files inside the active theme's directory and turns SVG icons into straight RGBA
 * images. Each lookup checks the requested name, takes the directory from the active theme and
 * returns the first candidate that exists, or nothing. Catalogue icons go further: the file is
 * read, rasterized and kept in a process-wide cache under its path and size, which set_theme
 * empties. Callers can recolour pixels with tint_mask, which uses only their alpha.
 */
#include "ovk/theme/assets.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "ovk/image_decode.hpp"
#include "ovk/theme/active.hpp"
#include "platform/pixel_memory.hpp"
#include "theme/read_file.hpp"

namespace ovk::theme::assets {
namespace {

namespace fs = std::filesystem;

// Accepts a name only if it stays one entry of its directory: no separator, no dot entry, and no
// NUL, at which C path functions would stop reading.
bool is_safe_component(std::string_view c) {
  return !c.empty() && c != "." && c != ".." && c.find('/') == std::string_view::npos &&
         c.find('\0') == std::string_view::npos;
}

// Checks each part between slashes, so "nav/home" passes, while "/home", "nav//home" and "nav/"
// fail on an empty part and "../home" on its first.
bool is_safe_path_name(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  while (true) {
    auto slash = name.find('/', start);
    // When no slash is left, the count npos - start is still larger than the rest of the name, so
    // substr takes all of it.
    if (!is_safe_component(name.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The error_code overload makes an unreadable or absent path count as false instead of throwing.
bool file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Directory and mode come from one handle, so they belong together even if another thread switches
// theme or mode meanwhile.
std::optional<fs::path> theme_dir(ThemeMode* mode = nullptr) {
  auto a = active::active_theme();
  if (mode) *mode = a.mode;
  return a.theme->dir;
}

const char* mode_dir(ThemeMode m) {
  return m == ThemeMode::Dark ? "dark" : "light";
}
ThemeMode other(ThemeMode m) {
  return m == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
}

// Accepts decimal digits with at most one leading plus. The range test runs after each digit, so
// the 64-bit value cannot overflow: 4294967295 is accepted and 4294967296 gives nothing.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

struct RasterSize {
  std::uint32_t w, h;
};

std::optional<RasterSize> raster_size(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".webp") return std::nullopt;
  std::string stem = file.stem().string();
  auto x = stem.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto w = parse_u32(std::string_view(stem).substr(0, x));
  auto h = parse_u32(std::string_view(stem).substr(x + 1));
  if (!w || !h) return std::nullopt;
  return RasterSize{*w, *h};
}

// The best raster of one directory: the smallest that covers the request, else the largest.
std::optional<fs::path> best_raster_in(const fs::path& dir, std::uint32_t rw, std::uint32_t rh) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  // For a request of 100 by 100, files of 64, 128 and 256 pixels square give 128. For 300 by 300
  // none covers both sides, so 256 is taken. Equal areas are settled by width, so 100x200 and
  // 200x100 do not depend on directory order.
  std::optional<std::pair<RasterSize, fs::path>> cover, largest;
  auto area = [](RasterSize s) { return static_cast<std::uint64_t>(s.w) * s.h; };
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    auto size = raster_size(it->path().filename());
    if (!size) continue;
    if (size->w >= rw && size->h >= rh) {
      bool better = !cover || area(*size) < area(cover->first) ||
                    (area(*size) == area(cover->first) &&
                     (size->w < cover->first.w || (size->w == cover->first.w && size->h < cover->first.h)));
      if (better) cover = {*size, it->path()};
    } else {
      bool better =
          !largest || area(*size) > area(largest->first) ||
          (area(*size) == area(largest->first) &&
           (size->w > largest->first.w || (size->w == largest->first.w && size->h > largest->first.h)));
      if (better) largest = {*size, it->path()};
    }
  }
  if (cover) return cover->second;
  if (largest) return largest->second;
  return std::nullopt;
}

// The key is the full file path and the pixel size, so one icon drawn at two sizes has two
// entries.
struct CatalogueCache {
  std::mutex lock;
  std::map<std::pair<std::string, std::uint32_t>, ImageRef> rasters;
};

// Created on first use; never evicts.
std::atomic<CatalogueCache*> g_cache_in_use{nullptr};

CatalogueCache& cache() {
  static CatalogueCache instance;
  // Published so that clear_catalogue_cache can tell whether a cache exists without creating one;
  // the release store pairs with its acquire load.
  g_cache_in_use.store(&instance, std::memory_order_release);
  return instance;
}

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

// Converting a float outside the target range is undefined, so the ends are handled first. The
// negated test also sends NaN to 0.
std::uint32_t saturate_u32(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<fs::path> app_icon_path(std::string_view name) {
  if (!is_safe_component(name)) return std::nullopt;
  auto dir = theme_dir();
  if (!dir) return std::nullopt;
  fs::path p = *dir / "icons/apps" / (std::string(name) + ".svg");
  return file_exists(p) ? std::optional(p) : std::nullopt;
}

std::optional<fs::path> default_app_icon_path() {
  auto dir = theme_dir();
  if (!dir) return std::nullopt;
  fs::path p = *dir / "icons/app-default.svg";
  return file_exists(p) ? std::optional(p) : std::nullopt;
}

std::optional<fs::path> branding_path(std::string_view name, std::string_view ext) {
  std::string file = std::string(name) + "." + std::string(ext);
  // The joined file name is checked too because `ext` could hold a slash. The bare name is checked
  // because an empty one would still give a valid-looking ".svg".
  if (!is_safe_component(name) || !is_safe_component(file)) return std::nullopt;
  ThemeMode mode{};
  auto dir = theme_dir(&mode);
  if (!dir) return std::nullopt;
  // The current mode's directory comes first, then the other mode's, then the shared one, so
  // artwork made for only one mode is still found.
  fs::path branding = *dir / "branding";
  for (const fs::path& p :
       {branding / mode_dir(mode) / file, branding / mode_dir(other(mode)) / file, branding / file})
    if (file_exists(p)) return p;
  return std::nullopt;
}

std::optional<fs::path> branding_raster(std::string_view stem, std::uint32_t width, std::uint32_t height) {
  if (!is_safe_component(stem)) return std::nullopt;
  ThemeMode mode{};
  auto dir = theme_dir(&mode);
  if (!dir) return std::nullopt;
  fs::path branding = *dir / "branding";
  // Directory order outranks size: any usable raster for the current mode wins over a better
  // fitting one in a later directory.
  for (const fs::path& d :
       {branding / mode_dir(mode) / stem, branding / mode_dir(other(mode)) / stem, branding / stem})
    if (auto p = best_raster_in(d, width, height)) return p;
  return std::nullopt;
}

std::optional<fs::path> catalogue_icon_path(std::string_view name) {
  if (!is_safe_path_name(name)) return std::nullopt;
  auto dir = theme_dir();
  if (!dir) return std::nullopt;
  std::string file = std::string(name) + ".svg";
  // A filled icon is preferred; the line style serves only names that have no filled file.
  for (const char* style : {"filled", "line"}) {
    fs::path p = *dir / "icons/catalogue" / style / file;
    if (file_exists(p)) return p;
  }
  return std::nullopt;
}

ImageRef catalogue_icon(std::string_view name, std::uint32_t size) {
  auto path = catalogue_icon_path(name);
  if (!path) return nullptr;
  auto key = std::make_pair(path->string(), size);
  CatalogueCache& c = cache();
  {
    std::lock_guard lock(c.lock);
    if (auto it = c.rasters.find(key); it != c.rasters.end()) return it->second;
  }
  // Reading and drawing happen without the cache lock, so a slow icon does not hold up others. Two
  // threads may draw the same icon, and the later one replaces the entry. Failures are not stored,
  // so the next call tries again.
  auto bytes = detail::read_file(*path, detail::kIconMaxBytes);
  if (!bytes) return nullptr;
  ImageRef raster = rasterize_svg(*bytes, size);
  if (!raster) return nullptr;
  std::lock_guard lock(c.lock);
  c.rasters[key] = raster;
  return raster;
}

void clear_catalogue_cache() {
  CatalogueCache* c = g_cache_in_use.load(std::memory_order_acquire);
  if (!c) return;
  std::lock_guard lock(c->lock);
  c->rasters.clear();
}

std::size_t catalogue_cache_size() {
  CatalogueCache& c = cache();
  std::lock_guard lock(c.lock);
  return c.rasters.size();
}

// Scales the drawing so that its longer side becomes `size` pixels and keeps its proportions: a 24
// by 12 SVG at size 48 is scaled by 2 to 48 by 24. Returns null for empty input, a parse or render
// failure, or dimensions that are not allowed.
ImageRef rasterize_svg(std::span<const std::uint8_t> svg, std::uint32_t size) {
  if (size == 0 || svg.empty()) return nullptr;
  GError* raw_err = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(svg.data(), svg.size(), &raw_err));
  std::unique_ptr<GError, ErrorFree> err(raw_err);
  if (!handle) return nullptr;
  rsvg_handle_set_dpi(handle.get(), 96.0);

  double dw = 0, dh = 0;
  // Without a size in pixels, for example with percentage widths, the viewBox supplies the
  // proportions; without that, a square is assumed.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &dw, &dh)) {
    gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_w, &lw, &has_h, &lh, &has_vb, &vb);
    if (has_vb) {
      dw = vb.width, dh = vb.height;
    } else {
      dw = size, dh = size;
    }
  }
  float w = static_cast<float>(dw), h = static_cast<float>(dh);
  // If one side is NaN, the other decides the scale. The negated test below then rejects zero,
  // negative and NaN alike.
  float m = std::isnan(w) ? h : std::isnan(h) ? w : std::max(w, h);
  if (!(m > 0)) return nullptr;
  float scale = static_cast<float>(size) / m;
  std::uint32_t out_w = saturate_u32(std::ceil(w * scale));
  std::uint32_t out_h = saturate_u32(std::ceil(h * scale));
  // The largest width whose four bytes per pixel still fit a signed int: 536870911 * 4 is
  // 2147483644.
  if (out_w > 536870911u) return nullptr;
  std::uint32_t buf_w = std::max(out_w, 1u), buf_h = std::max(out_h, 1u);
  if (!image_decode::dimensions_allowed(buf_w, buf_h)) return nullptr;

  // Cairo draws straight into the image's own zeroed pixels, which are then turned into straight RGBA
  // in place: one full-size buffer instead of a surface and a copy of it.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(buf_w));
  if (stride != static_cast<int>(buf_w) * 4) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = out_w;
  img->height = out_h;
  img->rgba = platform::make_pixels(static_cast<std::size_t>(buf_w) * buf_h * 4);
  // The surface borrows the pixels of `img`. It is declared later and so destroyed first, on the
  // early returns as well.
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create_for_data(
      img->rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(buf_w), static_cast<int>(buf_h), stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
    // The viewport keeps the unrounded size, so rounding the buffer up does not stretch the
    // drawing.
    RsvgRectangle viewport{0, 0, static_cast<double>(w * scale), static_cast<double>(h * scale)};
    GError* render_raw = nullptr;
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &render_raw)) {
      if (render_raw) g_error_free(render_raw);
      return nullptr;
    }
  }
  // Pending drawing must reach the buffer before the loop below reads it directly.
  cairo_surface_flush(surface.get());
  surface.reset();

  // Cairo holds premultiplied native-endian ARGB; images are straight RGBA8. Each pixel is read whole
  // before its bytes are written back.
  std::uint8_t* data = img->rgba.data();
  for (std::uint32_t y = 0; y < buf_h; ++y) {
    std::uint8_t* out = data + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < buf_w; ++x) {
      std::uint32_t p = 0;
      std::memcpy(&p, out + x * 4, 4);
      std::uint32_t a = p >> 24;
      if (a == 255) {  // most of a background: nothing to divide
        out[x * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        out[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[x * 4 + 2] = static_cast<std::uint8_t>(p);
        out[x * 4 + 3] = 255;
        continue;
      }
      // Divides by alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 =
      // 128. Alpha 0 gives 0 instead of dividing by zero, and the cap keeps a channel above its
      // alpha from wrapping.
      auto un = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
      };
      out[x * 4 + 0] = un((p >> 16) & 0xFF);
      out[x * 4 + 1] = un((p >> 8) & 0xFF);
      out[x * 4 + 2] = un(p & 0xFF);
      out[x * 4 + 3] = static_cast<std::uint8_t>(a);
    }
  }
  return img;
}

// Fills every pixel with `color` and takes only the alpha from the input, scaled by the colour's
// own. Values are truncated, so a mask alpha of 255 with colour alpha 0.5 gives 127. Bytes after
// the last whole pixel are dropped.
std::vector<std::uint8_t> tint_mask(std::span<const std::uint8_t> rgba, Color color) {
  auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  auto r = static_cast<std::uint8_t>(unit(color.r) * 255.0f);
  auto g = static_cast<std::uint8_t>(unit(color.g) * 255.0f);
  auto b = static_cast<std::uint8_t>(unit(color.b) * 255.0f);
  float a0 = unit(color.a);
  std::size_t pixels = rgba.size() / 4;
  std::vector<std::uint8_t> out(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    float alpha = std::clamp(static_cast<float>(rgba[i * 4 + 3]) / 255.0f * a0 * 255.0f, 0.0f, 255.0f);
    out[i * 4 + 0] = r;
    out[i * 4 + 1] = g;
    out[i * 4 + 2] = b;
    out[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
  }
  return out;
}

}  // namespace ovk::theme::assets
