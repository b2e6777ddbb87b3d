#pragma once
// The default audio output: reading its volume and mute state for the status poller, and the workers
// that apply volume and mute changes off the loop thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "channel.hpp"
#include "platform.hpp"
#include "system/worker.hpp"

namespace halvoris::system::audio {

inline constexpr std::chrono::milliseconds kToolDeadline{5000};

struct AudioState {
  bool muted = false;
  std::uint8_t volume = 0;
  bool operator==(const AudioState&) const = default;
};

// "Volume: 0.40 [MUTED]": the second word as a fraction of full scale; none when there are fewer than
// two words or the second does not read as a number (then pactl is asked instead).
[[nodiscard]] std::optional<AudioState> parse_wpctl_volume(std::string_view out);
// The first word ending in "%" whose rest (trailing "%" removed) is "+"? digits of at most 255.
[[nodiscard]] std::optional<std::uint8_t> parse_pactl_volume(std::string_view out);

// wpctl first, then pactl; every tool bounded by `deadline`.
[[nodiscard]] AudioState read_audio(const platform::Platform& platform,
                                    std::chrono::milliseconds deadline = kToolDeadline);

// The argument wpctl takes for a percentage: 7 gives "0.07", 150 gives "1.50".
[[nodiscard]] std::string volume_text(std::uint8_t percent);

// Worker bodies: apply the newest value each time it gets to run; a tool is waited for at most
// `deadline`.
void volume_worker(channel::Receiver<std::uint8_t> rx, platform::Platform platform,
                   std::chrono::milliseconds deadline = kToolDeadline);
void mute_worker(channel::Receiver<bool> rx, platform::Platform platform,
                 std::chrono::milliseconds deadline = kToolDeadline);

[[nodiscard]] LazyWorker<std::uint8_t> make_volume_worker(platform::Platform platform,
                                                          std::chrono::milliseconds deadline = kToolDeadline);
[[nodiscard]] LazyWorker<bool> make_mute_worker(platform::Platform platform,
                                                std::chrono::milliseconds deadline = kToolDeadline);

}  // namespace halvoris::system::audio
