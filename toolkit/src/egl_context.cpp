#include "egl_context.hpp"

#include <cstdlib>
#include <cstring>

#include "event_loop/frame.hpp"

namespace ovk::egl_context {

bool force_software_from(const char* v) {
  return v && std::strcmp(v, "0") != 0;
}

void log_software_backend(const std::string& reason) {
  event_loop::log_render_backend_once("SOFTWARE (" + reason + ")");
}

std::expected<EglContext, std::string> EglContext::create(wl_display*) {
  if (force_software_from(std::getenv("OVK_FORCE_SOFTWARE"))) {
    return std::unexpected(std::string("OVK_FORCE_SOFTWARE set"));
  }
  // The OpenGL ES back-end is not built yet.
  return std::unexpected(std::string("OpenGL ES back-end not built"));
}

}  // namespace ovk::egl_context
