#pragma once
// Requests that come back from assistive technology, and what one of them does to its surface.
#include <optional>
#include <string>
#include <variant>

#include "a11y/tree.hpp"
#include "draw/records.hpp"
#include "ovk/message.hpp"

namespace ovk::a11y {

struct ActionRequest {
  Action action = Action::Click;
  NodeId target = 0;
  // A text or a number for a set-value request; anything else the toolkit ignores.
  std::variant<std::monostate, std::string, double> data;
  // The identity of the node the request was made against, as it was published. The bus adapter always
  // sets it; the loop drops the request when the widget now at that index is someone else.
  std::optional<std::string> identity;
};

// What the loop carries out for one request: a message for the pending queue, a widget to focus, and
// whether the surface must be laid out and painted again.
struct ActionOutcome {
  std::optional<Message> message;
  std::optional<draw::NodeIndex> focus;
  bool relayout = false;
};

// Scroll requests move this many pixels.
inline constexpr float kScrollStep = 80.0f;
// Sliders step by this much.
inline constexpr float kSliderStep = 0.05f;

// Applies a request for the widget `index` of a surface; scroll requests change the layout's offsets.
[[nodiscard]] ActionOutcome apply_action(const ActionRequest& request, draw::NodeIndex index,
                                         draw::SurfaceLayout& layout);

}  // namespace ovk::a11y
