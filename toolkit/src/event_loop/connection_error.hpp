#pragma once
// What the loop does when the Wayland connection fails: a protocol error or a lost compositor ends it
// cleanly; anything else leaves the display unusable, and the loop ends with a RunError that `ovk::run`
// returns.
#include <cstdarg>
#include <string>

namespace ovk::event_loop {

struct AppData;

// libwayland's log handler: keeps the last line, which carries the compositor's protocol-error text.
void wayland_log(const char* fmt, va_list ap);

// The failure table of a dispatch whose call failed with `err`: writes its line and sets the exit flag,
// and for a broken display also the loop's failure.
void connection_failed(AppData& data, int err);

// The loop ends with a RunError::Dispatch carrying `text`.
void loop_failed(AppData& data, std::string text);

}  // namespace ovk::event_loop
