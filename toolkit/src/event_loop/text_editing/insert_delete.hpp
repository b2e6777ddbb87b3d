#pragma once
// Insertion and deletion in the focused text field of a surface. `AppData::insert_text`,
// `AppData::delete_selection` and the reading operations are members of the loop state; BackSpace and
// Delete are here. Every change stores the new text as the field's edit buffer and queues the field's
// change message.
#include <optional>
#include <string>

#include "draw/records.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
struct SurfaceState;
}  // namespace ovk::event_loop

namespace ovk::event_loop::text_editing {

// The first record that carries the node, or nullptr.
[[nodiscard]] const draw::WidgetRecord* find_record(const SurfaceState& s, draw::NodeIndex node);
// The text-field interaction of that record, or nullptr.
[[nodiscard]] const interaction::TextEdit* find_text_field(const SurfaceState& s, draw::NodeIndex node);
// The focused node's text field, or nullptr.
[[nodiscard]] const interaction::TextEdit* focused_text_field(const SurfaceState& s);
// The edit buffer, else the record's text, else empty.
[[nodiscard]] std::string current_text(const SurfaceState& s, draw::NodeIndex node);
// Sets the relayout and redraw flags.
void mark_for_relayout(SurfaceState& s);
// Queues the change message of the field for a copy of the text.
void queue_change(AppData& data, SurfaceKey key, draw::NodeIndex node, const std::string& text);

// BackSpace: the selection, else the character before the caret. Delete: the selection, else the character
// after a recorded caret. Nothing without a focused text field.
void delete_backward(AppData& data, SurfaceKey key);
void delete_forward(AppData& data, SurfaceKey key);

}  // namespace ovk::event_loop::text_editing
