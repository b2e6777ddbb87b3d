/*
 * Reads the default sink's volume and mute state by running wpctl, with pactl as the fallback, and
 * changes them through wpctl. Reading splits the command's output into words and turns one of them
 * into a percentage from 0 to 255; setting turns a percentage or flag received on a channel into a
 * command argument. Each worker runs one command at a time.
 */
#include "system/audio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "system/logging.hpp"

namespace halvoris::system::audio {
namespace {

const std::string kLog = "halvoris::system::audio";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A decimal floating-point word: an optional sign, then what from_chars reads, to the end.
std::optional<float> parse_float(std::string_view w) {
  // from_chars accepts a leading minus but no plus, so one plus is removed first.
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  if (w.empty() || w.front() == '+') return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

std::uint8_t saturate_percent(float v) {
  // Tested before the clamp, which would let NaN through to an integer conversion that is
  // undefined for it.
  if (v != v) return 0;  // NaN
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

std::optional<AudioState> parse_wpctl_volume(std::string_view out) {
  auto w = words(out);
  if (w.size() < 2) return std::nullopt;
  auto v = parse_float(w[1]);
  if (!v) return std::nullopt;
  // "Volume: 0.50 [MUTED]" gives muted and 50; a volume of 3.00 is held at 255.
  return AudioState{out.find("[MUTED]") != std::string_view::npos, saturate_percent(*v * 100.0f)};
}

// The first usable percentage decides, so with several channels the later ones are not looked at:
// "32768 / 50% / -18.06 dB" gives 50.
std::optional<std::uint8_t> parse_pactl_volume(std::string_view out) {
  for (auto w : words(out)) {
    if (w.back() != '%') continue;
    while (!w.empty() && w.back() == '%') w.remove_suffix(1);
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    if (w.empty()) continue;
    unsigned v = 0;
    bool ok = true;
    for (char c : w) {
      // Checking after each digit also keeps v from overflowing. A word above 255, such as "300%",
      // is passed over and the search goes on.
      if (c < '0' || c > '9' || (v = v * 10 + static_cast<unsigned>(c - '0')) > 255) {
        ok = false;
        break;
      }
    }
    if (ok) return static_cast<std::uint8_t>(v);
  }
  return std::nullopt;
}

// The deadline applies to each command, so a call can last about three of them. Output of wpctl
// that does not parse also leads to pactl, and when neither gives a volume the result is a default
// AudioState.
AudioState read_audio(const platform::Platform& platform, std::chrono::milliseconds deadline) {
  auto wp = platform.run(process::Command{"wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, {}}, deadline);
  if (wp && wp->success()) {
    if (auto s = parse_wpctl_volume(wp->out)) return *s;
  }
  auto vol = platform.run(process::Command{"pactl", {"get-sink-volume", "@DEFAULT_SINK@"}, {}}, deadline);
  if (!vol || !vol->success()) return {};
  auto percent = parse_pactl_volume(vol->out);
  if (!percent) return {};
  AudioState s{false, *percent};
  auto mute = platform.run(process::Command{"pactl", {"get-sink-mute", "@DEFAULT_SINK@"}, {}}, deadline);
  // The exit status is not looked at, but a run cut off at the deadline says nothing.
  s.muted = mute && !mute->timed_out && mute->out.find("yes") != std::string::npos;
  return s;
}

// The padding matters: 5 becomes "0.05", where "0.5" would mean 50 percent; 150 becomes "1.50".
std::string volume_text(std::uint8_t percent) { return fmt::format("{}.{:02}", percent / 100, percent % 100); }

void volume_worker(channel::Receiver<std::uint8_t> rx, platform::Platform platform,
                   std::chrono::milliseconds deadline) {
  while (auto p = next_newest(rx)) {
    auto r = platform.run(process::Command{"wpctl", {"set-volume", "@DEFAULT_AUDIO_SINK@", volume_text(*p)}, {}},
                          deadline);
    // A failed run is logged and the loop goes on, so the next value still gets its attempt.
    if (!r) logger(kLog)->error("Failed to set volume: {}", r.error().message);
  }
}

void mute_worker(channel::Receiver<bool> rx, platform::Platform platform, std::chrono::milliseconds deadline) {
  while (auto m = next_newest(rx)) {
    auto r = platform.run(process::Command{"wpctl", {"set-mute", "@DEFAULT_AUDIO_SINK@", *m ? "1" : "0"}, {}},
                          deadline);
    if (!r) logger(kLog)->error("Failed to set mute: {}", r.error().message);
  }
}

LazyWorker<std::uint8_t> make_volume_worker(platform::Platform platform, std::chrono::milliseconds deadline) {
  // The callable owns the platform, so the worker does not depend on the caller's object.
  return LazyWorker<std::uint8_t>("volume", [platform = std::move(platform), deadline](auto rx) {
    volume_worker(std::move(rx), platform, deadline);
  });
}

LazyWorker<bool> make_mute_worker(platform::Platform platform, std::chrono::milliseconds deadline) {
  return LazyWorker<bool>("mute", [platform = std::move(platform), deadline](auto rx) {
    mute_worker(std::move(rx), platform, deadline);
  });
}

}  // namespace halvoris::system::audio
