#pragma once
// A real media player for tests: mpv with its MPRIS plugin on a given session bus, silent and without a
// window, looping short tone files whose tags it hands on as metadata; playerctl to check what it does.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process.hpp"

namespace bench {

// The first of mpv, its MPRIS plugin, playerctl and dbus-daemon that this machine lacks; none when all
// are there.
[[nodiscard]] std::optional<std::string> media_player_missing();

// A second of a 440 Hz tone as a WAV file whose INFO list names the title and the artist.
void write_tone(const std::filesystem::path& path, const std::string& title, const std::string& artist);

// mpv playing the files in a loop, reachable on the session bus at `bus_address`.
[[nodiscard]] Process start_media_player(const std::vector<std::filesystem::path>& files,
                                         const std::string& bus_address);

// playerctl's answer about mpv on that bus, without the final line feed.
[[nodiscard]] std::string playerctl(const std::string& bus_address, const std::vector<std::string>& args);

}  // namespace bench
