#pragma once
// The bus thread's player table and the decisions made on it: which player is current, how a
// property change or an art result lands on a record. No bus in here, so every rule can be tried on
// plain records.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "mpris/types.hpp"

namespace halvoris::mpris::bus {

using PlayerTable = std::map<std::string, MprisPlayer>;

// Playing before Paused, then the bytewise smaller bus name; players in any other state never count.
[[nodiscard]] const MprisPlayer* choose_current(const PlayerTable& players);

// The snapshot of a record, or the empty snapshot without one. Art is shared, never copied.
[[nodiscard]] MprisSnapshot snapshot_of(const MprisPlayer* player);

// Reads CanGoNext or CanGoPrevious afresh; none when the player gives no boolean.
using BoolRead = std::function<std::optional<bool>(const char* property)>;

// Applies a change to its record; gives the art request to send when the art URL became a new text.
[[nodiscard]] std::optional<ArtRequest> apply_properties(MprisPlayer& player, const event::Properties& change,
                                                         const BoolRead& reread);

// Lands an art result on its record when the record still wants that URL; false when dropped.
bool apply_art(PlayerTable& players, const ArtResult& result);

}  // namespace halvoris::mpris::bus
