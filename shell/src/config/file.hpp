#pragma once
// The file operations behind the settings file: whole-file reads and crash-safe replacement.
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvoris::config::file {

// "<description> (os error <n>)" for an errno value.
[[nodiscard]] std::string os_error_text(int error_number);

// The metadata of `path`, following links: the mode, none when nothing is there (ENOENT only), or the
// error text of any other failure.
[[nodiscard]] std::expected<std::optional<mode_t>, std::string> inspect(const std::filesystem::path& path);

// Caps for read_all, far above any real file of the kind, so a huge or endless file is refused at once.
inline constexpr std::size_t kSettingsMaxBytes = 16u << 20;
inline constexpr std::size_t kLocaleFileMaxBytes = 1u << 20;

// The whole content of a regular file of at most `max_bytes` (ovk::read_regular_text), the error naming
// the path: a FIFO or device there is refused ("<path>: not a regular file") instead of hanging the
// caller, and a larger file before it is read ("<path>: file is too large (...)").
[[nodiscard]] std::expected<std::string, std::string> read_all(const std::filesystem::path& path,
                                                               std::size_t max_bytes);

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames it over `path`, so that
// `path` holds either its old content or all of the new one. `mode` is given to the new file when set;
// otherwise it is created 0666 before the umask. On failure the temporary file is removed, and the error
// names the path it failed on.
[[nodiscard]] std::expected<void, std::string> replace(const std::filesystem::path& path,
                                                       std::string_view bytes, std::optional<mode_t> mode);

}  // namespace halvoris::config::file
