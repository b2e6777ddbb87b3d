#pragma once
// A channel into the loop: its receiving end is a source of the loop, and the source goes once every
// sender is gone, since a closed channel never fills again.
#include <sys/epoll.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "platform/channel.hpp"
#include "platform/event_loop.hpp"

namespace ovk::event_loop {

// Makes a channel of T whose receiver `on_ready(Receiver<T>&)` is given whenever the channel wakes the
// loop; gives its sending end, or the loop's error when the source cannot be added. A channel that cannot
// be made at all stops the program with "ovk: <what> channel: <cause>".
template <class T, class OnReady>
std::expected<Sender<T>, std::string> watched_channel(platform::EventLoop& loop, const char* what,
                                                      OnReady on_ready) {
  auto ch = platform::make_channel<T>();
  if (!ch) {
    std::fprintf(stderr, "ovk: %s channel: %s\n", what, ch.error().c_str());
    std::abort();
  }
  auto rx = std::make_shared<platform::Receiver<T>>(std::move(ch->receiver));
  auto id = std::make_shared<platform::EventLoop::SourceId>(0);
  auto inserted = loop.insert_fd(rx->fd(), EPOLLIN, [rx, id, l = &loop, on_ready](std::uint32_t) {
    on_ready(*rx);
    if (rx->closed()) l->remove(*id);
  });
  if (!inserted) return std::unexpected(inserted.error());
  *id = *inserted;
  return std::move(ch->sender);
}

}  // namespace ovk::event_loop
