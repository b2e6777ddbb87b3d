/*
 * Repeats a held button's press message from a single event loop timer. `start_button_repeat`
 * replaces any earlier timer; each tick then queues the message in `data.pending` and returns the
 * time of the next one. `contact.button_repeat` holds the id of the running timer and is emptied
 * when that timer ends.
 */
#include "input/repeat/button.hpp"

#include <chrono>

#include "input/context.hpp"
#include "input/gesture.hpp"

namespace ovk::input::repeat {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(120);

std::optional<Clock::time_point> on_button_repeat_timer(Context& data, SurfaceKey key,
                                                        draw::NodeIndex node, Clock::time_point now) {
  const event_loop::SurfaceState* s = nullptr;
  if (key.is_main()) {
    s = &data.main;
  } else if (auto it = data.overlays.find(key.id); it != data.overlays.end()) {
    s = &it->second;
  }
  // Looked up anew at each tick: the overlay may have gone, or the node may no longer have a press
  // message, and either ends the repeat.
  const draw::WidgetRecord* rec = s ? gesture::record_for(s->layout.records, node) : nullptr;
  std::optional<Message> m = rec ? Interaction::press_message(rec->interaction) : std::nullopt;
  if (!m) {
    // Returning none ends the timer, so its id is forgotten too and a later cancel has nothing to
    // remove.
    data.contact.button_repeat.reset();
    return std::nullopt;
  }
  data.pending.push_back(std::move(*m));
  return now + kInterval;
}

}  // namespace

void cancel_button_repeat(Context& data) {
  if (auto id = std::exchange(data.contact.button_repeat, std::nullopt); id && data.loop)
    data.loop->remove(*id);
}

void start_button_repeat(Context& data, SurfaceKey key, draw::NodeIndex node) {
  cancel_button_repeat(data);
  if (!data.loop) return;
  // A delay of 400 gives ticks 400, 520 and 640 ms after the start, if each runs on time.
  const std::int32_t delay = data.repeat_delay > 0 ? static_cast<std::int32_t>(data.repeat_delay) : 500;
  Context* d = &data;
  auto id = data.loop->insert_timer(
      Clock::now() + std::chrono::milliseconds(delay),
      [d, key, node](Clock::time_point now) { return on_button_repeat_timer(*d, key, node, now); });
  // A refused timer only means no repeat.
  if (id) data.contact.button_repeat = *id;
}

}  // namespace ovk::input::repeat
