#pragma once
// The workers the system handler hands its slow work to: volume, mute and brightness (only the newest
// value is applied) and the quick toggles, whose outcomes come back over a channel that the poll drains.
// Made on the state's platform at the first message that needs them, so tests see them on theirs.
#include <array>
#include <cstdint>

#include "channel.hpp"
#include "message.hpp"
#include "platform.hpp"
#include "system/audio.hpp"
#include "system/brightness.hpp"
#include "system/toggles.hpp"

namespace halvoris::state {

struct ToggleResult {
  message::QuickToggle kind = message::QuickToggle::Flashlight;
  system::toggles::ToggleOutcome outcome;
};

struct SystemWorkers {
  explicit SystemWorkers(const platform::Platform& p, channel::Sender<ToggleResult> results_tx,
                         channel::Receiver<ToggleResult> results_rx)
      : volume(system::audio::make_volume_worker(p)),
        mute(system::audio::make_mute_worker(p)),
        brightness(system::brightness::make_brightness_worker(p)),
        toggles(p, [tx = std::move(results_tx)](message::QuickToggle k,
                                                system::toggles::ToggleOutcome o) { tx.send(ToggleResult{k, o}); }),
        results(std::move(results_rx)) {}

  system::LazyWorker<std::uint8_t> volume;
  system::LazyWorker<bool> mute;
  system::LazyWorker<std::uint8_t> brightness;
  system::toggles::ToggleWorker toggles;
  channel::Receiver<ToggleResult> results;
  // Requests of each kind still on their way; only the outcome of the newest one is shown, so a quick
  // second tap is not undone for a moment by the first one's answer.
  std::array<std::uint32_t, message::kQuickToggleCount> pending{};
};

}  // namespace halvoris::state
