/*
 * Builds tagged WAV files byte by byte in memory, starts mpv on a list of files and queries it
 * through playerctl. Both programs get the bus address in their environment, so they meet only
 * when the caller passes the same one to both.
 */
#include "media_player.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>

namespace bench {

namespace {

constexpr const char* kMpv = "/usr/bin/mpv";
constexpr const char* kPlugin = "/usr/lib/mpv-mpris/mpris.so";
constexpr const char* kPlayerctl = "/usr/bin/playerctl";

}  // namespace

std::optional<std::string> media_player_missing() {
  for (const char* p : {kMpv, kPlugin, kPlayerctl, "/usr/bin/dbus-daemon"})
    if (::access(p, R_OK) != 0) return std::string(p);
  return std::nullopt;
}

void write_tone(const std::filesystem::path& path, const std::string& title, const std::string& artist) {
  // Writes the low byte first whatever the host's byte order, as RIFF requires.
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  };
  // The text ends in a NUL, plus a second one where needed to keep the chunk even: "ab" and "abc"
  // both take 4 bytes. The size written includes this padding.
  auto tag = [&](const char* id, std::string text) {
    text += '\0';
    if (text.size() % 2) text += '\0';
    std::string out = id;
    u32(out, static_cast<std::uint32_t>(text.size()));
    return out + text;
  };
  const std::uint32_t rate = 8000;
  std::string samples;
  // The sine goes through a signed type first, because converting a negative double straight to
  // unsigned is undefined.
  for (std::uint32_t i = 0; i < rate; ++i)
    u16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * i / rate))));
  std::string info = "INFO" + tag("INAM", title) + tag("IART", artist);
  std::string body = "WAVEfmt ";
  u32(body, 16);
  u16(body, 1);  // PCM
  u16(body, 1);  // mono
  u32(body, rate);
  u32(body, rate * 2);
  u16(body, 2);
  u16(body, 16);
  body += "LIST";
  // Sizes are taken from finished strings, so a chunk's content must be complete before its length
  // is written.
  u32(body, static_cast<std::uint32_t>(info.size()));
  body += info + "data";
  u32(body, static_cast<std::uint32_t>(samples.size()));
  body += samples;
  std::string file = "RIFF";
  u32(file, static_cast<std::uint32_t>(body.size()));
  std::ofstream(path, std::ios::binary) << file << body;
}

Process start_media_player(const std::vector<std::filesystem::path>& files, const std::string& bus_address) {
  // `--loop-file=inf` repeats the current file, so with several files mpv stays on one until told
  // to move on.
  std::vector<std::string> argv = {kMpv,       "--no-config", std::string("--script=") + kPlugin,
                                   "--ao=null", "--vo=null",  "--idle=no",
                                   "--loop-file=inf"};
  for (const auto& f : files) argv.push_back(f.string());
  return Process::start({.argv = std::move(argv), .env = {{"DBUS_SESSION_BUS_ADDRESS", bus_address}}});
}

std::string playerctl(const std::string& bus_address, const std::vector<std::string>& args) {
  // Naming the player keeps others on the same bus out of the answer.
  std::vector<std::string> argv = {kPlayerctl, "--player=mpv"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = run({.argv = argv, .env = {{"DBUS_SESSION_BUS_ADDRESS", bus_address}}}, std::chrono::seconds(5));
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

}  // namespace bench
