// Feeds arbitrary bytes to the theme document reader. It must return a theme or an error whose text is
// not empty; it must never crash, hang or read outside the input. Paths the document names are only
// resolved against the directory, never opened, so a directory that does not exist is enough.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ovk/theme/error.hpp"
#include "ovk/theme/theme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto theme = ovk::theme::load_theme_bytes("/nonexistent/theme", text);
  if (!theme && ovk::theme::to_string(theme.error()).empty()) std::abort();
  return 0;
}
