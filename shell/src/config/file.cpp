/*
 * Reads files whole and replaces them whole, returning failures as text. A replacement is written
 * to a temporary file in the target's directory, flushed and then renamed over the target, so a
 * reader sees the old content or the new, not a mixture. The caller may pass the mode found by
 * inspect to keep the old permissions.
 */
#include "config/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fmt/core.h>

#include "fsutil.hpp"
#include "ovk/read_file.hpp"
#include "ovk/unique_fd.hpp"

namespace halvoris::config::file {
namespace {

std::unexpected<std::string> os_failure() {
  return std::unexpected(os_error_text(errno));
}

std::unexpected<std::string> named_failure(const std::filesystem::path& path) {
  return std::unexpected(fmt::format("{}: {}", path.string(), os_error_text(errno)));
}

}  // namespace

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::error_code(error_number, std::system_category()).message(),
                     error_number);
}

// stat follows links, so a link to a missing file counts as missing, which is a success holding no
// mode. Other errors are failures.
std::expected<std::optional<mode_t>, std::string> inspect(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::optional<mode_t>(st.st_mode);
  if (errno == ENOENT) return std::optional<mode_t>();
  return os_failure();
}

std::expected<std::string, std::string> read_all(const std::filesystem::path& path, std::size_t max_bytes) {
  auto text = ovk::read_regular_text(path, max_bytes);
  if (!text) return std::unexpected(fmt::format("{}: {}", path.string(), ovk::to_string(text.error())));
  return std::move(*text);
}

std::expected<void, std::string> replace(const std::filesystem::path& path, std::string_view bytes,
                                         std::optional<mode_t> mode) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::filesystem::path tmp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    // The process id and the counter keep concurrent writers apart; O_EXCL refuses a name that
    // exists, and the next attempt uses a new number.
    tmp = dir / fmt::format(".{}.{}.{}.tmp", path.filename().string(), ::getpid(), counter++);
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) return named_failure(tmp);
  }
  if (raw < 0) return named_failure(tmp);
  ovk::UniqueFd fd(raw);
  auto fail_and_clean = [&](std::string message) -> std::expected<void, std::string> {
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(message));
  };

  // Builds the text from errno before fail_and_clean unlinks the file, since that call could
  // change errno.
  auto named = [](const std::filesystem::path& p) {
    return fmt::format("{}: {}", p.string(), os_error_text(errno));
  };
  // inspect returns the file type too; the mask drops it, 0100600 becoming 0600. Without a mode
  // the file keeps 0666 less the umask.
  if (mode && ::fchmod(fd.get(), *mode & 07777) != 0) return fail_and_clean(named(tmp));
  if (auto written = fsutil::write_all(fd.get(), bytes); !written)
    return fail_and_clean(tmp.string() + ": " + fsutil::to_string(written.error()));
  // Flushed before the rename, so that a crash does not leave the target's name on content that
  // never reached the disk.
  if (::fsync(fd.get()) != 0) return fail_and_clean(named(tmp));
  if (fd.close() != 0) return fail_and_clean(named(tmp));
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail_and_clean(named(path));

  // The rename itself reaches the disk only with the directory; failing to flush it loses no data.
  ovk::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return {};
}

}  // namespace halvoris::config::file
