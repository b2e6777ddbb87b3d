#pragma once
// The values that travel between the loop, the media-player bus thread and the album-art thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ovk/image.hpp"

namespace halvoris::mpris {

// One decoded album-art image, at most 512 on its longer side. The pixels are shared by reference
// between the player record, every snapshot made from it and the views; they never change.
struct MprisArt {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ovk::ImageRef pixels;  // straight RGBA8, width * height * 4 bytes

  bool operator==(const MprisArt&) const = default;  // same buffer, not same bytes
};

enum class PlaybackStatus : std::uint8_t { Playing = 0, Paused = 1, Other = 2 };

// The current media player as the views see it; all texts empty when no player is current.
struct MprisSnapshot {
  std::string title;
  std::string artist;
  std::string bus_name;
  std::optional<std::string> art_url;
  std::optional<MprisArt> art;
  bool playing = false;
  bool can_go_next = false;
  bool can_go_previous = false;

  [[nodiscard]] bool empty() const { return title.empty() && artist.empty() && bus_name.empty(); }
  bool operator==(const MprisSnapshot&) const = default;
};

struct MprisCommand {
  enum class Kind : std::uint8_t { PlayPause = 0, Next = 1, Previous = 2 };
  Kind kind = Kind::PlayPause;
  std::string bus_name;

  bool operator==(const MprisCommand&) const = default;
};

// The player interface's method for a command kind: "PlayPause", "Next", "Previous".
[[nodiscard]] const char* method_name(MprisCommand::Kind kind);

struct ArtRequest {
  std::string bus_name;
  std::string url;

  bool operator==(const ArtRequest&) const = default;
};

// Always carries art: failures give no result at all.
struct ArtResult {
  std::string bus_name;
  std::string url;
  MprisArt art;
};

using MprisArtRequest = ArtRequest;
using MprisArtResult = ArtResult;

// One media player as the bus thread knows it.
struct MprisPlayer {
  std::string bus_name;
  std::string title;
  std::string artist;
  std::optional<std::string> art_url;
  std::optional<MprisArt> art;
  bool can_go_next = false;
  bool can_go_previous = false;
  PlaybackStatus status = PlaybackStatus::Other;
};

// What the bus thread's event channel carries.
namespace event {

struct NameOwner {
  std::string name;
  bool appeared = false;  // the name now has a non-empty owner
};

// An art URL change: unchanged (nullopt), cleared (Cleared) or set to a text.
struct Cleared {
  bool operator==(const Cleared&) const = default;
};
using ArtUrlChange = std::optional<std::variant<Cleared, std::string>>;

struct Properties {
  std::string bus_name;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  ArtUrlChange art_url;
  std::optional<bool> can_go_next;
  std::optional<bool> can_go_previous;
  std::optional<PlaybackStatus> status;
  // The watcher that saw it; events of a watcher that was stopped with its player are dropped.
  std::uint64_t watcher = 0;
};

struct Command {
  MprisCommand command;
};

struct Art {
  ArtResult result;
};

}  // namespace event

using BusEvent = std::variant<event::NameOwner, event::Properties, event::Command, event::Art>;

}  // namespace halvoris::mpris
