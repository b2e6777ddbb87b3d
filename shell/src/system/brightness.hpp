#pragma once
// The display backlight: reading its level for the status poller, choosing the device to write, and
// the worker that applies brightness changes off the loop thread.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "channel.hpp"
#include "platform.hpp"
#include "system/worker.hpp"

namespace halvoris::system::brightness {

// Searched in this order by the probe and by the poller; no other directory is considered.
inline constexpr std::array<std::string_view, 4> kBacklightDirs = {
    "/sys/class/backlight/intel_backlight",
    "/sys/class/backlight/amdgpu_bl0",
    "/sys/class/backlight/acpi_video0",
    "/sys/class/backlight/backlight",
};

inline constexpr std::chrono::milliseconds kToolDeadline{5000};

// An unsigned 32-bit decimal after trimming white space: one optional "+", digits only, no overflow.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view text);
// A whole file read as such a number; none when it cannot be read or does not parse.
[[nodiscard]] std::optional<std::uint32_t> read_u32_file(const std::filesystem::path& path);

// `level` of `whole` in percent, single precision, clamped to 0..255 and truncated; 100 for a whole of 0.
[[nodiscard]] std::uint8_t percent_of(std::uint32_t level, std::uint32_t whole);

// The poller's reading: sysfs first, then "brightnessctl max"/"get", each tool bounded by `deadline`.
[[nodiscard]] std::uint8_t read_brightness_percent(const platform::Platform& platform,
                                                   std::chrono::milliseconds deadline = kToolDeadline);

struct Backlight {
  std::filesystem::path path;  // <dir>/brightness
  std::uint32_t max = 0;       // never 0
};

// The first device with a usable maximum whose brightness file takes its own level written back (the
// level it holds, so the screen does not change). Where that level cannot be read, a file that opens
// for writing will do: writing the maximum instead would light the panel up to full.
[[nodiscard]] std::optional<Backlight> probe_backlight(const platform::Platform& platform);

// p percent of max, rounded half up, never below one raw step (0 blanks many panels) nor above max.
[[nodiscard]] std::uint32_t raw_level(std::uint8_t percent, std::uint32_t max);

// Applies one percentage: the device file when there is one, else "brightnessctl set".
void apply_brightness(const platform::Platform& platform, const std::optional<Backlight>& backlight,
                      std::uint8_t percent, std::chrono::milliseconds deadline = kToolDeadline);

// Worker body: probes the backlight on its first value, then applies the newest value each time.
void brightness_worker(channel::Receiver<std::uint8_t> rx, platform::Platform platform,
                       std::chrono::milliseconds deadline = kToolDeadline);

// A brightness worker on the given platform, started at its first value.
[[nodiscard]] LazyWorker<std::uint8_t> make_brightness_worker(platform::Platform platform,
                                                              std::chrono::milliseconds deadline = kToolDeadline);

}  // namespace halvoris::system::brightness
