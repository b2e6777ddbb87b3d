#pragma once
// Selections of a text field: word bounds for a double tap, and the double-tap test shared by touch and
// pointer.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "ovk/geometry.hpp"

namespace ovk::event_loop::text_editing {

// The word around a byte offset: letters, digits (any script) and '_' form words. Between two non-word
// characters the range is empty at the offset.
[[nodiscard]] std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t offset);


}  // namespace ovk::event_loop::text_editing
