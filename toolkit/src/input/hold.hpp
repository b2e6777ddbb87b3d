#pragma once
// Press-and-hold: a press that stays down 500 ms fires its widget's long-press message, starts the
// application's drag of the item, or opens the text context menu on a text field. Checked once per turn.
#include <chrono>
#include <optional>

#include "input/fwd.hpp"

namespace ovk::input::hold {

inline constexpr std::chrono::milliseconds kHoldDelay{500};

void drag_tick(Context& data, std::chrono::steady_clock::time_point now);
// When the earliest pending hold fires; none while no press is held.
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point> hold_deadline(
    const Context& data);

}  // namespace ovk::input::hold
