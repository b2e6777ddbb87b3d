#pragma once
// The media-player bus thread "mpris-bus": it finds the MPRIS players of the session bus, follows
// them through their signals, asks the album-art thread for their art, chooses the current one and
// publishes it to the loop, and carries out the loop's transport commands.
//
// The bus thread's connection is used only by the bus thread; the watchers it starts have their own
// (mpris/watchers.hpp). It follows at most kMaxPlayers players: a name that appears while that many
// are followed is ignored, and is taken only if it appears again once there is room.
#include <cstddef>
#include <optional>
#include <string>

#include "channel.hpp"
#include "mpris/players.hpp"
#include "mpris/types.hpp"
#include "mpris/watchers.hpp"

namespace halvoris::mpris::bus {

inline constexpr std::size_t kMaxPlayers = 64;

// The bus at `address`, or the standard session bus (DBUS_SESSION_BUS_ADDRESS) without one.
[[nodiscard]] Connect session_bus(std::optional<std::string> address = {});

// The thread body. Returns only when the session bus cannot be reached.
void run(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
         channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
         std::optional<std::string> address = {});

// Starts run on the detached thread "mpris-bus"; logs and gives false when no thread can be made.
bool start(channel::Sender<MprisSnapshot> snapshots, channel::Receiver<MprisCommand> commands,
           channel::Sender<ArtRequest> art_requests, channel::Receiver<ArtResult> art_results,
           std::optional<std::string> address = {});

// Chooses the current player and sends its snapshot (the empty one without a player).
void publish_current(const PlayerTable& players, const channel::Sender<MprisSnapshot>& snapshots);

}  // namespace halvoris::mpris::bus
