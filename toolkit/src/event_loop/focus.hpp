#pragma once
// Keyboard focus of a surface's widgets, the text-input object it drives, and the loop's focus request.
// The operations are members of AppData (`set_focus`, `activate_text_input`); this header holds what the
// loop state keeps for them and the steps the loop turn and the Escape key call.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "draw/records.hpp"

#include "ovk/message.hpp"
#include "text-input-unstable-v3-client-protocol.h"

namespace ovk::event_loop {

struct AppData;
struct SurfaceState;

struct TextInputDeleter {
  void operator()(zwp_text_input_v3* t) const { zwp_text_input_v3_destroy(t); }
};
using TextInputPtr = std::unique_ptr<zwp_text_input_v3, TextInputDeleter>;

// zwp_text_input_v3 content hint and purpose of a field.
inline constexpr std::uint32_t kPasswordHint = 192;  // hidden_text + sensitive_data
inline constexpr std::uint32_t kPasswordPurpose = 8;

// Step 19 of a loop turn: gives focus to the widget the application (or an earlier turn) asks for.
void honour_focus_request(AppData& data);

// The node numbers a surface's keyed widgets had, taken before a layout pass renumbers them.
using KeyedNodes = std::vector<std::pair<draw::NodeIndex, const char*>>;
[[nodiscard]] KeyedNodes keyed_nodes(const SurfaceState& s);
// After a layout pass: the focus, carets, anchors, edit buffers and the text menu of keyed widgets move to
// the nodes their keys have now, and are dropped when the widget is gone or its node went to another keyed
// widget, so an edit never lands in another field once the tree changed shape. True when anything moved
// or went (the surface is then marked for another layout).
bool follow_widget_ids(SurfaceState& s, const KeyedNodes& before);
// After a surface's paint: when it ran the layout pass the surface was waiting for (`relayout_was_due`
// and no longer due), the records carry the application's text and the edit buffers go; then the edit
// state follows the widgets' keys.
void after_layout_pass(SurfaceState& s, const KeyedNodes& before, bool relayout_was_due);

// Escape's first step: when overlay surfaces exist and at least one declared overlay hangs from a widget,
// queues the dismiss message of every such overlay, in declaration order. False when Escape goes on.
bool dismiss_anchored_overlays(AppData& data);

}  // namespace ovk::event_loop
