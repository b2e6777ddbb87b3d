#pragma once
// The AT-SPI objects of the published tree: one application object, and one object per node at
// "/org/a11y/atspi/accessible/<node id>", answered from the latest tree the loop published.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "a11y/actions.hpp"
#include "a11y/atspi_events.hpp"
#include "a11y/tree.hpp"

namespace ovk::a11y {

inline constexpr const char* kAppRootPath = "/org/a11y/atspi/accessible/root";

// AT-SPI's numbers for the states used here.
inline constexpr std::uint32_t kStateActive = 1;
inline constexpr std::uint32_t kStateChecked = 4;
inline constexpr std::uint32_t kStateEditable = 7;
inline constexpr std::uint32_t kStateEnabled = 8;
inline constexpr std::uint32_t kStateFocusable = 11;
inline constexpr std::uint32_t kStateFocused = 12;
inline constexpr std::uint32_t kStateMultiLine = 17;
inline constexpr std::uint32_t kStatePressed = 20;
inline constexpr std::uint32_t kStateSensitive = 24;
inline constexpr std::uint32_t kStateShowing = 25;
inline constexpr std::uint32_t kStateSingleLine = 26;
inline constexpr std::uint32_t kStateVisible = 30;
inline constexpr std::uint32_t kStateCheckable = 41;

// AT-SPI's numbers for the roles used here.
[[nodiscard]] std::uint32_t atspi_role(Role role);
// The two 32-bit words of a node's state set.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> atspi_states(const Node& node, bool focused,
                                                                   bool window_active);
// The actions of a node in the order AT-SPI numbers them, with their names.
[[nodiscard]] std::vector<Action> ordered_actions(const ActionSet& set);
[[nodiscard]] const char* action_name(Action action);

class AtspiObjects {
 public:
  explicit AtspiObjects(std::function<void(ActionRequest)> forward) : forward_(std::move(forward)) {}

  // Called on the loop thread (and once at activation on the bus thread, with `announce` false). An
  // announced tree queues the events that tell its changes from the tree before it.
  void publish(TreeUpdate tree, bool announce);
  void set_window_bounds(Bounds b);
  void set_window_focused(bool focused);
  // Bus thread only.
  void set_bus_name(std::string name);
  void set_desktop(std::string name, std::string path);
  // The events queued since the last call, in order.
  [[nodiscard]] std::vector<Event> take_events();
  // Sends one event as its signal from the object of its node.
  int emit(sd_bus* bus, const Event& event);
  // Forgets the tree and its queued events, when assistive technology turns accessibility off.
  void reset();

  // The sd-bus handler of every call under "/org/a11y/atspi"; userdata is the AtspiObjects.
  static int on_call(sd_bus_message* m, void* userdata, sd_bus_error* error);

 private:
  struct Target;
  int handle(sd_bus_message* m);
  int reply_accessible(sd_bus_message* m, const Target& t, const char* member);
  int reply_property(sd_bus_message* reply, const Target& t, const std::string& iface,
                     const std::string& name);
  bool has_interface(const Target& t, const std::string& iface) const;
  std::vector<std::string> interfaces(const Target& t) const;
  std::string path_of(NodeId id) const;
  int append_ref(sd_bus_message* m, NodeId id) const;
  // A request against the node of `t`, carrying the identity it was published with.
  void forward(Action action, const Target& t, std::variant<std::monostate, std::string, double> data = {});

  std::function<void(ActionRequest)> forward_;
  // Held by the loop thread while it publishes and by the bus thread while it answers a call.
  std::mutex mutex_;
  TreeUpdate tree_;
  bool has_tree_ = false;
  std::vector<Event> events_;
  std::unordered_map<NodeId, std::size_t> index_;
  std::unordered_map<NodeId, NodeId> parent_;
  Bounds window_bounds_;
  bool window_focused_ = true;
  std::string bus_name_;
  std::string desktop_name_;
  std::string desktop_path_ = "/org/a11y/atspi/null";
  std::int32_t app_id_ = 0;
};

}  // namespace ovk::a11y
