#include "event_loop/text_scale.hpp"

#include <sys/epoll.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "ovk/render/length.hpp"

namespace ovk::event_loop {

void on_text_scale(AppData& data, float v) {
  if (std::fabs(v - render::text_scale()) < std::numeric_limits<float>::epsilon()) return;
  render::set_text_scale(std::clamp(v, 0.5f, 3.0f));
  data.view_flag = true;
  data.overlays_flag = true;
  auto mark = [](SurfaceState& s) {
    s.dirty = true;
    s.needs_relayout = true;
  };
  mark(data.main);
  for (auto& [id, s] : data.overlays) mark(s);
}

std::expected<void, std::string> start_text_scale(AppData& data) {
  auto ch = platform::make_channel<float>();
  if (!ch) return std::unexpected(ch.error());
  auto rx = std::make_shared<platform::Receiver<float>>(std::move(ch->receiver));
  auto id = std::make_shared<platform::EventLoop::SourceId>(0);
  AppData* d = &data;
  auto r = data.loop->insert_fd(rx->fd(), EPOLLIN, [d, rx, id](std::uint32_t) {
    for (float v : rx->drain()) on_text_scale(*d, v);
    if (rx->closed()) d->loop->remove(*id);
  });
  if (!r) return std::unexpected(r.error());
  *id = *r;
  // The watcher that follows the desktop setting is not started yet: the scale stays 1.0, and dropping
  // the sending end here closes the channel, which removes the source at its first dispatch.
  return {};
}

}  // namespace ovk::event_loop
