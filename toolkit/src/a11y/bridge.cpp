#include "a11y/bridge.hpp"

#include <cstdio>
#include <cstdlib>

#include "a11y/atspi.hpp"

namespace ovk::a11y {

A11yBridge A11yBridge::create() {
  return create_with(make_atspi_adapter);
}

A11yBridge A11yBridge::create_with(const AdapterFactory& make_adapter) {
  auto ch = platform::make_channel<ActionRequest>();
  if (!ch) {
    std::fprintf(stderr, "ovk: accessibility channel: %s\n", ch.error().c_str());
    std::abort();
  }
  A11yBridge b;
  b.requests_ = std::move(ch->receiver);
  b.adapter_ = make_adapter(make_handlers(std::move(ch->sender)));
  return b;
}

std::vector<ActionRequest> A11yBridge::take_requests() {
  queue_woken_requests(*this);
  return std::exchange(early_, {});
}

void queue_woken_requests(A11yBridge& bridge) {
  for (ActionRequest& r : bridge.requests_.drain()) bridge.early_.push_back(std::move(r));
}

Adapter::Handlers make_handlers(Sender<ActionRequest> sender) {
  Sender<ActionRequest> wake = sender;
  return Adapter::Handlers{
      .activation = [] { return initial_a11y_tree(); },
      // The loop builds the tree only in a turn that paints: one that has painted its last frame would
      // leave the application unnamed and empty until something else moved.
      .activated = [wake = std::move(wake)] { (void)wake.send(ActionRequest{.target = kRootId}); },
      // A failed send means the loop has ended: the request is dropped.
      .action = [sender = std::move(sender)](ActionRequest r) { (void)sender.send(std::move(r)); },
      .deactivation = [] {},
  };
}

}  // namespace ovk::a11y
