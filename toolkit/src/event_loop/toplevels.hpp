#pragma once
// Other applications' windows (foreign toplevel list) and activation tokens for launches.
#include <cstddef>
#include <string>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

// Activation tokens asked for and not yet answered, at most. Each answer is an event; a compositor that
// cannot write its answers while the loop is still asking drops the connection, so the launches beyond
// this wait for earlier answers, in their order.
inline constexpr std::size_t kTokensInFlight = 16;

void attach_toplevel_list(AppData& data);
// Asks the compositor for one token for a launch key; the answer becomes the application's message.
void request_activation_token(AppData& data, const std::string& key);
// Asks for the waiting launch keys' tokens, oldest first, while fewer than kTokensInFlight are awaited.
void request_waiting_tokens(AppData& data);

}  // namespace ovk::event_loop
