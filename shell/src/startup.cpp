/*
 * Turns the environment value and the arguments it is handed into start-up choices, and has a
 * throwaway picture drawn on a detached thread so that the SVG renderer loads early. The functions
 * share no state.
 */
#include "startup.hpp"

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "ovk/theme/assets.hpp"

namespace halvoris::startup {

bool color_wanted(const std::optional<std::string>& no_color) { return !no_color || no_color->empty(); }

void apply_arguments(config::ShellConfig& cfg, std::span<char*> argv) {
  bool light = false, dark = false;
  for (char* a : argv) {
    // A null entry is skipped, since strcmp must not be given one.
    if (a && std::strcmp(a, "--light") == 0) light = true;
    if (a && std::strcmp(a, "--dark") == 0) dark = true;
  }
  if (dark)
    cfg.shell.theme = config::ThemePreference::Dark;
  else if (light)
    cfg.shell.theme = config::ThemePreference::Light;
}

bool warm_svg_renderer() {
  try {
    std::thread t([] {
      static constexpr std::string_view kPixel =
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"><rect width="1" height="1"/></svg>)";
      (void)ovk::theme::assets::rasterize_svg(
          std::span(reinterpret_cast<const std::uint8_t*>(kPixel.data()), kPixel.size()), 1);
    });
    // Named before the detach, after which native_handle no longer refers to the thread.
    pthread_setname_np(t.native_handle(), "svg-warm");
    t.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace halvoris::startup
