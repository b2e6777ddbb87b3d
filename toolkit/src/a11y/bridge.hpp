#pragma once
// The toolkit's side of accessibility: the adapter that publishes the tree, and the channel on which the
// adapter's thread hands back the requests of assistive technology for the loop turn to carry out.
#include <functional>
#include <memory>
#include <vector>

#include "a11y/actions.hpp"
#include "a11y/tree.hpp"
#include "platform/channel.hpp"

namespace ovk::a11y {

// What publishes the tree. It calls its handlers on its own thread; its operations are called on the loop
// thread.
class Adapter {
 public:
  struct Handlers {
    std::function<TreeUpdate()> activation;     // asked for the tree at activation
    std::function<void()> activated;            // once trees the loop builds are published
    std::function<void(ActionRequest)> action;  // every request of assistive technology
    std::function<void()> deactivation;
  };
  virtual ~Adapter() = default;
  // Calls `build` and publishes its tree, but only while assistive technology has accessibility on.
  virtual void update_if_active(const std::function<TreeUpdate()>& build) = 0;
  virtual void set_root_window_bounds(Bounds outer, Bounds inner) = 0;
  virtual void update_window_focus_state(bool focused) = 0;
};

class A11yBridge {
 public:
  // The adapter over the accessibility bus; it connects by itself and stays inactive without a bus or
  // without assistive technology.
  static A11yBridge create();
  // Tests give their own adapter, made from the handlers.
  using AdapterFactory = std::function<std::unique_ptr<Adapter>(Adapter::Handlers)>;
  static A11yBridge create_with(const AdapterFactory& make_adapter);

  [[nodiscard]] Adapter& adapter() { return *adapter_; }
  // The wake-up of the request channel, for the loop to watch.
  [[nodiscard]] int request_fd() const { return requests_.fd(); }
  // Every request received so far, in arrival order.
  std::vector<ActionRequest> take_requests();

 private:
  std::unique_ptr<Adapter> adapter_;
  platform::Receiver<ActionRequest> requests_;
  std::vector<ActionRequest> early_;  // drained at a wake-up, handled at the turn's own step
  friend void queue_woken_requests(A11yBridge& bridge);
};

// Moves the requests that woke the loop aside until the turn's accessibility step.
void queue_woken_requests(A11yBridge& bridge);

// The adapter's handlers: the request channel's sending end goes into the action handler. Once active,
// the adapter sends the loop a request that names the root, which asks for the tree.
[[nodiscard]] Adapter::Handlers make_handlers(Sender<ActionRequest> sender);

}  // namespace ovk::a11y
