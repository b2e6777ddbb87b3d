/*
 * Keeps the bus thread's player records current and picks the one the views see. apply_properties
 * folds a change into a record and may return an art request; the answer comes back through
 * apply_art, which finds its record again by bus name and URL. choose_current returns a pointer
 * into the table, valid only while that entry stays, and snapshot_of copies from it. Nothing here
 * locks, so a table must stay with one thread.
 */
#include "mpris/players.hpp"

#include <variant>

namespace halvoris::mpris::bus {

const MprisPlayer* choose_current(const PlayerTable& players) {
  const MprisPlayer* best = nullptr;
  // The map iterates names in bytewise order, so the first of the best status wins.
  for (const auto& [name, player] : players) {
    if (player.status == PlaybackStatus::Other) continue;
    // The enum's numbers are the ranking: a Paused player (1) found first gives way to a Playing
    // one (0).
    if (!best || static_cast<int>(player.status) < static_cast<int>(best->status)) best = &player;
  }
  return best;
}

MprisSnapshot snapshot_of(const MprisPlayer* player) {
  if (!player) return {};
  return MprisSnapshot{
      .title = player->title,
      .artist = player->artist,
      .bus_name = player->bus_name,
      .art_url = player->art_url,
      .art = player->art,
      .playing = player->status == PlaybackStatus::Playing,
      .can_go_next = player->can_go_next,
      .can_go_previous = player->can_go_previous,
  };
}

std::optional<ArtRequest> apply_properties(MprisPlayer& player, const event::Properties& change,
                                           const BoolRead& reread) {
  if (change.status) player.status = *change.status;
  if (change.title) player.title = *change.title;
  if (change.artist) player.artist = *change.artist;
  if (change.can_go_next) player.can_go_next = *change.can_go_next;
  if (change.can_go_previous) player.can_go_previous = *change.can_go_previous;
  // Players often flip these without a signal of their own when the track changes.
  if (!change.can_go_next && reread)
    if (auto v = reread("CanGoNext")) player.can_go_next = *v;
  if (!change.can_go_previous && reread)
    if (auto v = reread("CanGoPrevious")) player.can_go_previous = *v;

  if (!change.art_url) return std::nullopt;
  if (std::holds_alternative<event::Cleared>(*change.art_url)) {
    if (player.art_url) {
      player.art_url.reset();
      player.art.reset();
    }
    return std::nullopt;
  }
  const auto& url = std::get<std::string>(*change.art_url);
  if (player.art_url == url) return std::nullopt;
  player.art_url = url;
  // The old picture goes at once, so it never stands beside the new URL while the request is out.
  player.art.reset();
  return ArtRequest{player.bus_name, url};
}

bool apply_art(PlayerTable& players, const ArtResult& result) {
  auto it = players.find(result.bus_name);
  // With the URL changed from A to B, a late result for A is dropped; a cleared URL equals no text
  // either.
  if (it == players.end() || it->second.art_url != result.url) return false;
  it->second.art = result.art;
  return true;
}

}  // namespace halvoris::mpris::bus
