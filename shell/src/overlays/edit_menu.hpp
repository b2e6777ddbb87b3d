#pragma once
// The edit menu: a card above a held icon with the application's icon and name and the actions that
// apply to it, kept inside the screen.
#include <cstddef>
#include <vector>

#include "drag.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays::edit_menu {

struct Entry {
  const char* key;
  Message message;
};

// The entries in menu order: information, close (running only), remove and uninstall (none of these
// three for a running application that has no place on the home screen), cancel.
[[nodiscard]] std::vector<Entry> entries_for(const drag::EditTarget& target);

// The card's width on a w × h screen: 260 s, or as wide as its longest row (the header's name or an
// entry's title in the current language) needs, up to the screen's width less its two margins of 12 s;
// what is still longer is shortened with dots.
[[nodiscard]] float card_width(const drag::EditTarget& target, std::uint32_t w, std::uint32_t h, float s);

// The top-left corner of a card `card_width` wide with `entries` entries: centred 32 s above the
// anchor, clamped per axis to a margin of 12 s from the screen's edges (the start edge wins on a screen
// too small for it).
[[nodiscard]] ovk::Point card_origin(float anchor_x, float anchor_y, std::size_t entries, float card_width,
                                     std::uint32_t w, std::uint32_t h, float s);

}  // namespace halvoris::overlays::edit_menu

namespace halvoris::overlays {

// Where the edit menu's card sits for the current edit target; (0, 0) without one.
[[nodiscard]] ovk::Point edit_menu_placement(const state::Halvoris& s);

}  // namespace halvoris::overlays
