#pragma once
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "event_loop/app_data.hpp"
#include "ovk/app.hpp"

namespace ovk::event_loop {

// Connects, binds the globals, starts the GPU back-end's bring-up, then builds the application with
// `make` and runs it.
std::expected<void, RunError> run(const std::function<std::unique_ptr<App>()>& make);

// One loop turn after the dispatch step; exposed so tests can drive the order of the steps.
void turn_after_dispatch(AppData& data);

// How long after the last paint the spare buffers and free heap pages go back (trim_idle_memory).
inline constexpr std::chrono::seconds kIdleTrimDelay{2};

// Every surface's buffers that hold neither the newest frame nor a frame the compositor reads, the
// premultiplied copies of pictures, and the allocator's free pages, back to the system.
void trim_idle_memory(AppData& data);

// Whether the next turn has work to do without any event: pending messages or drag positions, or a
// surface that it would paint (configured, dirty, no frame pending, a free buffer).
[[nodiscard]] bool work_left(const AppData& data);

// How long the wait of a turn may last: not at all while work is left, else until the earliest
// press-and-hold, tooltip, idle-trim or application deadline (a passed deadline counts as zero), or
// without limit when there is none.
[[nodiscard]] std::optional<std::chrono::steady_clock::duration> wait_limit(
    const AppData& data, std::chrono::steady_clock::time_point now);

// The start-up activation token: unset, empty or not UTF-8 gives none (an empty variable stays set);
// otherwise the variable is removed so that children do not inherit it.
[[nodiscard]] std::optional<std::string> take_activation_token();

}  // namespace ovk::event_loop
