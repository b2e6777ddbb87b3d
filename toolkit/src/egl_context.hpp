#pragma once
// Choice of the render back-end: OpenGL ES through EGL when it can be brought up, else shared memory.
#include <wayland-client.h>

#include <expected>
#include <string>

namespace ovk::egl_context {

class EglContext {
 public:
  // Fails with a reason text; also when OVK_FORCE_SOFTWARE is set to anything but "0".
  static std::expected<EglContext, std::string> create(wl_display* display);
};

// Hands "SOFTWARE (<reason>)" to the one-time back-end line.
void log_software_backend(const std::string& reason);
[[nodiscard]] bool force_software_from(const char* value);

}  // namespace ovk::egl_context
