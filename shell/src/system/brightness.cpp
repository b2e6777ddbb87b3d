#include "system/brightness.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sstream>
#include <string>

#include "fsutil.hpp"
#include "ovk/read_file.hpp"
#include "system/logging.hpp"

namespace halvoris::system::brightness {
namespace {

const std::string kLog = "halvoris::system::brightness";

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// A device attribute is a page at the most; this leaves room for any page size.
constexpr std::size_t kAttributeMaxBytes = 1u << 20;

std::optional<std::uint32_t> from_dirs(const platform::Platform& platform, std::string_view file) {
  for (auto dir : kBacklightDirs) {
    auto path = platform.system_path(std::string(dir) + "/" + std::string(file));
    if (auto v = read_u32_file(path)) return v;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> from_brightnessctl(const platform::Platform& platform, const char* what,
                                                std::chrono::milliseconds deadline) {
  if (!platform.run) return std::nullopt;
  auto r = platform.run(process::Command{"brightnessctl", {what}, {}}, deadline);
  if (!r || !r->success()) return std::nullopt;
  return parse_u32(r->out);
}

// Writes the decimal text in place of the file's content.
std::expected<void, fsutil::WriteError> write_level(const std::filesystem::path& path, std::uint32_t raw) {
  return fsutil::write_file(path, std::to_string(raw));
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> read_u32_file(const std::filesystem::path& path) {
  auto text = ovk::read_regular_text(path, kAttributeMaxBytes);
  if (!text) return std::nullopt;
  return parse_u32(*text);
}

std::uint8_t percent_of(std::uint32_t level, std::uint32_t whole) {
  if (whole == 0) return 100;
  float p = static_cast<float>(level) / static_cast<float>(whole) * 100.0f;
  return static_cast<std::uint8_t>(std::clamp(p, 0.0f, 255.0f));
}

std::uint8_t read_brightness_percent(const platform::Platform& platform, std::chrono::milliseconds deadline) {
  auto max = from_dirs(platform, "max_brightness");
  if (!max) max = from_brightnessctl(platform, "max", deadline);
  std::uint32_t maximum = max.value_or(100);
  auto cur = from_dirs(platform, "brightness");
  if (!cur) cur = from_brightnessctl(platform, "get", deadline);
  return percent_of(cur.value_or(maximum), maximum);
}

std::optional<Backlight> probe_backlight(const platform::Platform& platform) {
  for (auto dir : kBacklightDirs) {
    auto base = std::string(dir);
    auto max = read_u32_file(platform.system_path(base + "/max_brightness"));
    if (!max || *max == 0) continue;
    auto path = platform.system_path(base + "/brightness");
    // The level it holds, written back, is the test that the shell may write the file: a driver whose
    // file opens but refuses what is written is skipped here, and brightnessctl gets the values instead.
    if (auto current = read_u32_file(path)) {
      if (!write_level(path, *current)) continue;
      return Backlight{path, *max};
    }
    // A level that cannot be read is not replaced by the maximum, which would light the panel up to
    // full: only opening for writing is tried, and that changes nothing.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
    return Backlight{path, *max};
  }
  return std::nullopt;
}

std::uint32_t raw_level(std::uint8_t percent, std::uint32_t max) {
  std::uint64_t raw = (static_cast<std::uint64_t>(percent) * max + 50) / 100;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(raw, 1, std::max<std::uint32_t>(max, 1)));
}

void apply_brightness(const platform::Platform& platform, const std::optional<Backlight>& backlight,
                      std::uint8_t percent, std::chrono::milliseconds deadline) {
  if (backlight) {
    if (auto written = write_level(backlight->path, raw_level(percent, backlight->max)); !written)
      logger(kLog)->error("Direct sysfs brightness write failed: {}", fsutil::to_string(written.error()));
    return;
  }
  // "1" is one raw step: brightnessctl would blank the panel at "0%".
  std::string arg = percent == 0 ? "1" : std::to_string(percent) + "%";
  auto r = platform.run(process::Command{"brightnessctl", {"set", arg}, {}}, deadline);
  if (!r) logger(kLog)->error("Failed to set brightness: {}", r.error().message);
}

void brightness_worker(channel::Receiver<std::uint8_t> rx, platform::Platform platform,
                       std::chrono::milliseconds deadline) {
  std::optional<std::optional<Backlight>> backlight;  // decided on the first value, once
  while (auto p = next_newest(rx)) {
    if (!backlight) backlight = probe_backlight(platform);
    apply_brightness(platform, *backlight, *p, deadline);
  }
}

LazyWorker<std::uint8_t> make_brightness_worker(platform::Platform platform, std::chrono::milliseconds deadline) {
  return LazyWorker<std::uint8_t>("brightness", [platform = std::move(platform), deadline](auto rx) {
    brightness_worker(std::move(rx), platform, deadline);
  });
}

}  // namespace halvoris::system::brightness
