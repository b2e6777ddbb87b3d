#pragma once
// The end-session and restore timers: detached threads that sleep, send one message carrying the
// generation they were started with, and end. They are never cancelled; the loop drops a message whose
// generation is no longer current.
#include <chrono>
#include <cstdint>
#include <functional>

#include "message.hpp"

namespace halvoris::endsession {

// Where a timer's message goes (the loop's message sender); false when the loop is gone, which the
// timers ignore.
using Sink = std::function<bool(Message)>;

inline constexpr std::chrono::milliseconds kCloseTimeout{15'000};
inline constexpr std::chrono::milliseconds kRestoreStep{4'000};

// Body of "endsession-timer": after `delay`, EndSessionTimeout with the generation.
void close_timer(const Sink& sink, std::uint32_t generation, std::chrono::milliseconds delay = kCloseTimeout);
// Body of "restore-timer": after `delay`, RestoreNext with the generation.
void restore_timer(const Sink& sink, std::uint32_t generation, std::chrono::milliseconds delay = kRestoreStep);

// Start the named detached threads running those bodies; false when the thread could not start. The
// close timer's thread shows as "endsession-time", the 15 bytes Linux keeps of its name.
bool start_close_timer(Sink sink, std::uint32_t generation, std::chrono::milliseconds delay = kCloseTimeout);
bool start_restore_timer(Sink sink, std::uint32_t generation, std::chrono::milliseconds delay = kRestoreStep);

}  // namespace halvoris::endsession
