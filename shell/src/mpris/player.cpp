/*
 * Turns loosely typed D-Bus values into player records and change events. Both the first read of a
 * player and its later change signals go through metadata_of and parse_metadata, so the same
 * limits and type checks hold for both. Each value's type is looked at before it is unpacked, and
 * bus errors are caught here, so callers see only missing values.
 */
#include "mpris/player.hpp"

#include <memory>
#include <vector>

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Message.h>

#include "config/utf8.hpp"

namespace halvoris::mpris {

const char* method_name(MprisCommand::Kind kind) {
  switch (kind) {
    case MprisCommand::Kind::PlayPause:
      return "PlayPause";
    case MprisCommand::Kind::Next:
      return "Next";
    case MprisCommand::Kind::Previous:
      return "Previous";
  }
  // Reached only by a value outside the enumerators; it keeps the result a valid method name.
  return "PlayPause";
}

bool is_mpris_name(std::string_view name) { return name.starts_with(kMprisPrefix); }

PlaybackStatus status_from_text(std::string_view text) {
  if (text == "Playing") return PlaybackStatus::Playing;
  if (text == "Paused") return PlaybackStatus::Paused;
  return PlaybackStatus::Other;
}

}  // namespace halvoris::mpris

namespace halvoris::mpris::bus {
namespace {

// The type is tested first because `get` throws on a mismatch; this way a wrong type is an
// ordinary "none". bool_of does the same.
std::optional<std::string> text_of(const sdbus::Variant& v) {
  if (v.peekValueType() != "s") return std::nullopt;
  return v.get<std::string>();
}

std::optional<bool> bool_of(const sdbus::Variant& v) {
  if (v.peekValueType() != "b") return std::nullopt;
  return v.get<bool>();
}

// An empty text counts as missing, so a player sending "" for a field is treated like one that
// leaves it out.
std::optional<std::string> non_empty_text(const Metadata& m, const char* key) {
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  auto text = text_of(it->second);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// "xesam:artist" is a list of texts; some players wrap each text in a variant of its own.
std::optional<std::string> first_artist(const Metadata& m) {
  auto it = m.find("xesam:artist");
  if (it == m.end()) return std::nullopt;
  const auto type = it->second.peekValueType();
  // Only the first entry counts, even when it is empty: a list of "" and "B" gives none. In the
  // variant form a single element that is not text voids the whole list.
  std::optional<std::string> first;
  if (type == "as") {
    auto list = it->second.get<std::vector<std::string>>();
    if (!list.empty()) first = list.front();
  } else if (type == "av") {
    auto list = it->second.get<std::vector<sdbus::Variant>>();
    for (const auto& element : list) {
      auto text = text_of(element);
      if (!text) return std::nullopt;
      if (!first) first = std::move(text);
    }
  } else {
    return std::nullopt;
  }
  if (!first || first->empty()) return std::nullopt;
  return first;
}

}  // namespace

ParsedMetadata parse_metadata(const Metadata& metadata) {
  ParsedMetadata out;
  try {
    auto cut = [](std::optional<std::string> text) {
      // A copy, not a resize: the cut text must not keep the long one's buffer.
      if (text && text->size() > kMaxTextBytes) text = std::string(config::utf8::cut(*text, kMaxTextBytes));
      return text;
    };
    // The order matters when a value throws: a failure at the artist keeps the title but leaves
    // the art URL unread.
    out.title = cut(non_empty_text(metadata, "xesam:title"));
    out.artist = cut(first_artist(metadata));
    out.art_url = non_empty_text(metadata, "mpris:artUrl");
    if (out.art_url && out.art_url->size() > kMaxArtUrlBytes) out.art_url.reset();
  } catch (const sdbus::Error&) {
    // A value that will not unpack counts as absent; what was read before it stands.
  }
  return out;
}

std::optional<Metadata> metadata_of(const sdbus::Variant& value) {
  try {
    if (value.peekValueType() != "a{sv}") return std::nullopt;
    return value.get<Metadata>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

std::optional<event::Properties> properties_event(std::string_view bus_name, std::string_view interface_name,
                                                  const std::map<std::string, sdbus::Variant>& changed) {
  if (interface_name != kPlayerInterface) return std::nullopt;
  // Fields left unset mean "no change". An event is returned even when the signal held nothing of
  // use, so none stands only for a foreign interface.
  event::Properties ev;
  ev.bus_name = std::string(bus_name);
  for (const auto& [name, value] : changed) {
    try {
      if (name == "Metadata") {
        auto metadata = metadata_of(value);
        // A Metadata value of the wrong type says nothing about the track, so title, artist and
        // art all stay unset.
        if (!metadata) continue;
        auto parsed = parse_metadata(*metadata);
        // A missing title or artist stays unset in the event, while a missing art URL is marked
        // Cleared. The receiver can thus tell "this track has no art" from "the signal did not
        // mention metadata".
        if (parsed.title) ev.title = std::move(parsed.title);
        if (parsed.artist) ev.artist = std::move(parsed.artist);
        if (parsed.art_url)
          ev.art_url = std::move(*parsed.art_url);
        else
          ev.art_url = event::Cleared{};
      } else if (name == "CanGoNext") {
        if (auto b = bool_of(value)) ev.can_go_next = *b;
      } else if (name == "CanGoPrevious") {
        if (auto b = bool_of(value)) ev.can_go_previous = *b;
      } else if (name == "PlaybackStatus") {
        if (auto t = text_of(value)) ev.status = status_from_text(*t);
      }
    } catch (const sdbus::Error&) {
      // A value that will not unpack is ignored like one of another kind.
    }
  }
  return ev;
}

std::optional<sdbus::Variant> get_player_property(sdbus::IConnection& connection, const std::string& bus_name,
                                                  const std::string& property) {
  try {
    auto proxy = sdbus::createProxy(connection, bus_name, kObjectPath);
    auto call = proxy->createMethodCall(kPropertiesInterface, "Get");
    // "Get" takes the interface and then the property name, and answers with the value wrapped in
    // a variant.
    call << std::string(kPlayerInterface) << property;
    auto reply = call.send(std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout).count());
    sdbus::Variant value;
    reply >> value;
    // A reply that did not unpack properly tests false and counts as no answer.
    if (!reply) return std::nullopt;
    return value;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

// Each property is fetched by a call of its own, so one that fails or has the wrong type leaves
// that field at its default and the rest are still read. The bus name is set first, so even a
// silent player gives a usable record.
MprisPlayer read_player(sdbus::IConnection& connection, const std::string& bus_name) {
  MprisPlayer player;
  player.bus_name = bus_name;
  try {
    if (auto v = get_player_property(connection, bus_name, "PlaybackStatus"))
      if (auto t = text_of(*v)) player.status = status_from_text(*t);
    if (auto v = get_player_property(connection, bus_name, "CanGoNext"))
      if (auto b = bool_of(*v)) player.can_go_next = *b;
    if (auto v = get_player_property(connection, bus_name, "CanGoPrevious"))
      if (auto b = bool_of(*v)) player.can_go_previous = *b;
    if (auto v = get_player_property(connection, bus_name, "Metadata")) {
      if (auto metadata = metadata_of(*v)) {
        auto parsed = parse_metadata(*metadata);
        if (parsed.title) player.title = std::move(*parsed.title);
        if (parsed.artist) player.artist = std::move(*parsed.artist);
        // Assigned without a test, unlike title and artist, because this field is itself optional
        // and can hold "none".
        player.art_url = std::move(parsed.art_url);
      }
    }
  } catch (const sdbus::Error&) {
  }
  return player;
}

}  // namespace halvoris::mpris::bus
