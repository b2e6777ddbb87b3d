#pragma once
// Reading one media player over the session bus and making sense of what it says: the status text,
// the metadata dictionary and the property-change signals. Everything here fails silently: a value
// that cannot be read, or has the wrong kind, is simply absent.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/Types.h>

#include "mpris/types.hpp"

namespace halvoris::mpris {

inline constexpr std::string_view kMprisPrefix = "org.mpris.MediaPlayer2.";
inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// A title or artist longer than this is cut, at a whole character, as it is read: a player may send
// megabytes, and the views show one line.
inline constexpr std::size_t kMaxTextBytes = 1024;

// An art URL longer than this counts as none: cut, it would name another file or address. The longest
// path the system opens (4096 bytes) with its scheme fits well within it.
inline constexpr std::size_t kMaxArtUrlBytes = 8192;

// How long the bus thread waits for any one reply of a player.
inline constexpr std::chrono::milliseconds kCallTimeout{5000};

[[nodiscard]] bool is_mpris_name(std::string_view name);

// Exactly "Playing" and "Paused" count; everything else, the standard's "Stopped" included, is Other.
[[nodiscard]] PlaybackStatus status_from_text(std::string_view text);

using Metadata = std::map<std::string, sdbus::Variant>;

struct ParsedMetadata {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> art_url;
};

}  // namespace halvoris::mpris

namespace halvoris::mpris::bus {

// Title and artist come cut to kMaxTextBytes; an art URL longer than kMaxArtUrlBytes is none.
[[nodiscard]] ParsedMetadata parse_metadata(const Metadata& metadata);

// The Metadata dictionary inside a variant; none when the variant holds anything else.
[[nodiscard]] std::optional<Metadata> metadata_of(const sdbus::Variant& value);

// A PropertiesChanged signal of a player turned into a Properties event; none for another interface.
[[nodiscard]] std::optional<event::Properties> properties_event(
    std::string_view bus_name, std::string_view interface_name,
    const std::map<std::string, sdbus::Variant>& changed);

// One property of the player interface ("Get" on the player's object), or nothing.
[[nodiscard]] std::optional<sdbus::Variant> get_player_property(sdbus::IConnection& connection,
                                                                const std::string& bus_name,
                                                                const std::string& property);

// A new player's initial state: PlaybackStatus, CanGoNext, CanGoPrevious and Metadata, in that order.
[[nodiscard]] MprisPlayer read_player(sdbus::IConnection& connection, const std::string& bus_name);

}  // namespace halvoris::mpris::bus
