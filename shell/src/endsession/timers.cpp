#include "endsession/timers.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace halvoris::endsession {

namespace {

bool start_named(const char* name, Sink sink, std::uint32_t generation, std::chrono::milliseconds delay,
                 void (*body)(const Sink&, std::uint32_t, std::chrono::milliseconds)) {
  try {
    std::thread t([name, sink = std::move(sink), generation, delay, body] {
      pthread_setname_np(pthread_self(), name);
      body(sink, generation, delay);
    });
    t.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

// sleep_for resumes after a signal for the time that is left, so a signal never shortens the wait.
void close_timer(const Sink& sink, std::uint32_t generation, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (sink) (void)sink(message::EndSessionTimeout{generation});
}

void restore_timer(const Sink& sink, std::uint32_t generation, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (sink) (void)sink(message::RestoreNext{generation});
}

bool start_close_timer(Sink sink, std::uint32_t generation, std::chrono::milliseconds delay) {
  // Linux keeps 15 bytes of a thread's name: "endsession-timer" is one too many and would be refused.
  return start_named("endsession-time", std::move(sink), generation, delay, &close_timer);
}

bool start_restore_timer(Sink sink, std::uint32_t generation, std::chrono::milliseconds delay) {
  return start_named("restore-timer", std::move(sink), generation, delay, &restore_timer);
}

}  // namespace halvoris::endsession
