#pragma once
// What an input method sends through the text-input object while a text field has keyboard focus. The
// protocol's events up to done are one group: the surrounding text is deleted around the caret first,
// then the committed text goes in there. The event bodies are plain functions so that they can be driven
// without a compositor.
#include <cstdint>
#include <optional>
#include <string>

#include "text-input-unstable-v3-client-protocol.h"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::text_input {

// The group of changes received since the last done.
struct PendingEdit {
  std::optional<std::string> commit;
  bool deletes = false;  // a deletion came, even of zero bytes: the selection goes all the same
  std::uint32_t delete_before = 0;
  std::uint32_t delete_after = 0;
};

// Adds the event listener to a newly made text-input object.
void attach(AppData& data, zwp_text_input_v3* object);

// enter: re-enables the object with the focused field's content type while a text field has focus.
void entered(AppData& data);
// commit_string and delete_surrounding_text are kept until done (a later one of a kind replaces an
// earlier one, as the protocol has it).
void commit_string(AppData& data, const char* text);
void delete_surrounding(AppData& data, std::uint32_t before_length, std::uint32_t after_length);
// done: deletes the kept surrounding text (the selection first, then at least the given byte counts
// around the caret, rounded up to whole characters), inserts the kept text at the caret, and repaints the
// keyboard-focus surface.
void done(AppData& data);

}  // namespace ovk::event_loop::text_input
