#pragma once
// Other applications' windows (foreign toplevel list) and activation tokens for launches.
#include <string>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

void attach_toplevel_list(AppData& data);
// Asks the compositor for one token for a launch key; the answer becomes the application's message.
void request_activation_token(AppData& data, const std::string& key);

}  // namespace ovk::event_loop
