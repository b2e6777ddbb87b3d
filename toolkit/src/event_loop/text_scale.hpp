#pragma once
// The desktop's text scale reaches the loop over a channel of floats.
#include <expected>
#include <string>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

// Creates the text-scale channel and registers it with the loop; the error is the event loop's.
std::expected<void, std::string> start_text_scale(AppData& data);
// Stores one received value (clamped to 0.5..3.0) and marks the surfaces, unless it changes nothing.
void on_text_scale(AppData& data, float value);

}  // namespace ovk::event_loop
