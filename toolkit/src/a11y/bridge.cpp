#include "a11y/bridge.hpp"

#include <cstdio>
#include <cstdlib>

#include "a11y/atspi.hpp"

namespace ovk::a11y {

A11yBridge A11yBridge::create() {
  return create_with(make_atspi_adapter);
}

A11yBridge A11yBridge::create_with(const AdapterFactory& make_adapter) {
  auto ch = platform::make_channel<Note>();
  if (!ch) {
    std::fprintf(stderr, "ovk: accessibility channel: %s\n", ch.error().c_str());
    std::abort();
  }
  A11yBridge b;
  b.notes_ = std::move(ch->receiver);
  b.adapter_ = make_adapter(make_handlers(std::move(ch->sender)));
  return b;
}

std::vector<ActionRequest> A11yBridge::take_requests() {
  queue_woken_requests(*this);
  return std::exchange(early_, {});
}

bool A11yBridge::take_tree_wanted() {
  queue_woken_requests(*this);
  return std::exchange(tree_wanted_, false);
}

void queue_woken_requests(A11yBridge& bridge) {
  for (A11yBridge::Note& n : bridge.notes_.drain()) {
    if (auto* r = std::get_if<ActionRequest>(&n))
      bridge.early_.push_back(std::move(*r));
    else
      bridge.tree_wanted_ = true;
  }
}

Adapter::Handlers make_handlers(Sender<A11yBridge::Note> sender) {
  // A failed send means the loop has ended: the request is dropped.
  return Adapter::Handlers{
      .activation = [] { return initial_a11y_tree(); },
      .action = [sender](ActionRequest r) { (void)sender.send(A11yBridge::Note{std::move(r)}); },
      .deactivation = [] {},
      .activated = [sender] { (void)sender.send(A11yBridge::Note{A11yBridge::TreeWanted{}}); },
  };
}

}  // namespace ovk::a11y
