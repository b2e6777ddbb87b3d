#pragma once
// Reading a whole settings text: the document, its five tables and their keys, and the rendering of the
// one error that ends a reading.
#include <expected>
#include <string_view>

#include "config.hpp"

namespace halvoris::config::reader {

[[nodiscard]] std::expected<ShellConfig, ConfigError> read(std::string_view text);

}  // namespace halvoris::config::reader
