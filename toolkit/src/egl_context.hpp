#pragma once
// Choice of the render back-end: OpenGL ES through EGL when it can be brought up, else shared memory.
// libEGL is opened at run time and every GL entry point comes through eglGetProcAddress, so the toolkit
// links against neither and runs on systems without them.
#include <wayland-client.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ovk/gl_context.hpp"

struct wl_egl_window;

namespace ovk::gles_render {
struct GlFns;
}

namespace ovk::egl_context {

// The opened libEGL with its entry points; shared by the context and every window surface.
struct EglLib;

// One damage rectangle in EGL's convention: origin at the bottom-left, y upwards.
struct EglRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const EglRect&) const = default;
};

// A Wayland surface drawn with OpenGL ES: its wl_egl_window and the EGL window surface on it.
class EglSurface {
 public:
  EglSurface(std::shared_ptr<const EglLib> lib, void* display, wl_egl_window* window, void* surface);
  ~EglSurface();
  EglSurface(const EglSurface&) = delete;
  EglSurface& operator=(const EglSurface&) = delete;

  void resize(std::int32_t width, std::int32_t height);
  [[nodiscard]] void* egl_surface() const { return surface_; }

 private:
  friend class EglContext;
  mutable bool interval_set_ = false;
  std::shared_ptr<const EglLib> lib_;
  void* display_;
  wl_egl_window* window_;
  void* surface_;
};

// The first of `names` that opens with every EGL entry point; else "load libEGL: " and the last error.
[[nodiscard]] std::expected<std::shared_ptr<EglLib>, std::string> load_egl_library(
    std::span<const char* const> names);
// Which damage entry point the display's extension string offers (KHR preferred).
[[nodiscard]] std::optional<std::string_view> damage_entry_point(std::string_view extensions);
// True when OVK_FORCE_SOFTWARE holds any text but "0" (an empty value counts; bytes that are not UTF-8
// count as unset).
[[nodiscard]] bool force_software_from(const char* value);

class EglContext {
 public:
  // Fails with a reason text; also when OVK_FORCE_SOFTWARE is set to anything but "0".
  static std::expected<EglContext, std::string> create(wl_display* display);
  // A record of a GL context that someone else made and keeps current (an offscreen test context): it
  // owns no display and serves only its function table and `lookup`, the entry points of its EGL.
  // Surfaces and swaps need a created context.
  [[nodiscard]] static EglContext adopt_current(std::shared_ptr<const gles_render::GlFns> gl, bool gles3,
                                                GlContext::Lookup lookup);
  ~EglContext();
  EglContext(EglContext&&) noexcept;
  EglContext& operator=(EglContext&&) = delete;
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  [[nodiscard]] std::expected<std::unique_ptr<EglSurface>, std::string> create_window_surface(
      wl_surface* surface, std::int32_t width, std::int32_t height) const;
  // The first success loads the GL function table.
  [[nodiscard]] std::expected<void, std::string> make_current(const EglSurface& surface) const;
  [[nodiscard]] std::expected<void, std::string> swap_buffers(const EglSurface& surface) const;
  [[nodiscard]] std::expected<void, std::string> swap_buffers_with_damage(
      const EglSurface& surface, std::span<const EglRect> rects) const;

  [[nodiscard]] bool gles3() const { return gles3_; }
  // Empty until the first successful make_current.
  [[nodiscard]] const std::shared_ptr<const gles_render::GlFns>& gl() const { return *gl_; }
  // The context as application GL painting sees it.
  [[nodiscard]] const GlContext& gl_context() const { return gl_context_; }

 private:
  EglContext() = default;

  std::shared_ptr<const EglLib> lib_;
  void* display_ = nullptr;
  void* config_ = nullptr;
  void* context_ = nullptr;
  // Filled once, from a const make_current: the context is shared read-only by every surface.
  std::unique_ptr<std::shared_ptr<const gles_render::GlFns>> gl_;
  void* damage_fn_ = nullptr;
  bool gles3_ = false;
  GlContext gl_context_{nullptr, false};
};

// Hands "SOFTWARE (<reason>)" to the one-time back-end line.
void log_software_backend(const std::string& reason);

}  // namespace ovk::egl_context
