#pragma once
// What an input method sends through the text-input object while a text field has keyboard focus:
// committed text goes in at the caret, surrounding text is deleted around it. The event bodies are
// plain functions so that they can be driven without a compositor.
#include <cstdint>

#include "text-input-unstable-v3-client-protocol.h"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::text_input {

// Adds the event listener to a newly made text-input object.
void attach(AppData& data, zwp_text_input_v3* object);

// enter: re-enables the object with the focused field's content type.
void entered(AppData& data);
// commit_string: inserts the text at the caret of the keyboard-focus surface's field.
void commit_string(AppData& data, const char* text);
// delete_surrounding_text: removes the selection, then at least the given byte counts around the caret,
// rounded up to whole characters.
void delete_surrounding(AppData& data, std::uint32_t before_length, std::uint32_t after_length);
// done: repaints the keyboard-focus surface.
void done(AppData& data);

}  // namespace ovk::event_loop::text_input
