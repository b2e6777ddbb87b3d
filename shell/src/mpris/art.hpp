#pragma once
// The album-art thread "mpris-art": it turns art URLs into small decoded images. Local files are
// read directly; HTTP and HTTPS art is downloaded once and kept in an on-disk cache
// <cache dir>/halvoris/mpris-art/<16 lowercase hex>.bin holding the body exactly as received.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel.hpp"
#include "config/xdg.hpp"
#include "mpris/types.hpp"

namespace halvoris::mpris::art {

using Bytes = std::vector<std::uint8_t>;

// Bodies and local files larger than this are refused; exactly this many bytes are fine.
inline constexpr std::size_t kMaxBody = 8'388'608;
// The longer side of every art image.
inline constexpr std::uint32_t kArtSide = 512;

// The HTTP library is loaded at the first download, not at start-up: most sessions never fetch art,
// and the library with its own dependencies is a large share of what the dynamic loader maps.
inline constexpr const char* kCurlLibrary = "libcurl.so.4";

struct FetchOptions {
  std::chrono::milliseconds timeout{10'000};
  long max_redirects = 100;
  // The shared library the download functions come from (a name for dlopen or a path).
  std::string curl_library = kCurlLibrary;
};

// SipHash-1-3 under the zero key over the URL's bytes followed by 0xFF.
[[nodiscard]] std::uint64_t cache_key(std::string_view url);
// The key as 16 lowercase hex digits and ".bin".
[[nodiscard]] std::string cache_file_name(std::string_view url);
// <cache home>/halvoris/mpris-art, none without a cache home.
[[nodiscard]] std::optional<std::filesystem::path> cache_dir(const std::optional<std::filesystem::path>& cache_home);

// GET over http or https only, TLS verified, redirects followed within those two schemes.
// Errors: "http <url>: <cause>", "http <url>: status <code>", "http <url>: body too large (<n> bytes)";
// a library that does not load or lacks a function gives "http <url>: cannot load <library>: <cause>".
[[nodiscard]] std::expected<Bytes, std::string> fetch_http(const std::string& url, const FetchOptions& options = {});

// A regular file of at most kMaxBody bytes (ovk::read_regular_bytes). Error: "read <path>: <cause>".
[[nodiscard]] std::expected<Bytes, std::string> read_art_file(const std::string& path);

// The size that fits w × h into 512 × 512 keeping its aspect, each side at least 1.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t w, std::uint32_t h);

// Decodes PNG, JPEG, WebP or GIF (told apart by their first bytes) and fits the image to 512.
// Error: "decode: <cause>".
[[nodiscard]] std::expected<MprisArt, std::string> decode_art(std::span<const std::uint8_t> bytes);

// What one request gives: the art, or the error that is logged for it.
[[nodiscard]] std::expected<MprisArt, std::string> load(const std::string& url,
                                                        const std::optional<std::filesystem::path>& cache,
                                                        const FetchOptions& options = {});

// The thread body: batches requests (the latest per player wins) and answers each that succeeds.
// Returns when every request sender is gone. `cache_home` is the user's cache directory (none: no cache).
void run(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
         std::optional<std::filesystem::path> cache_home, FetchOptions options = {});

// The body of "mpris-art": run with the default fetch options.
void thread_entry(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
                  std::optional<std::filesystem::path> cache_home);

// run on the detached thread "mpris-art" with the cache home of `env`; logs and gives false when no
// thread can be made.
bool start(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
           const config::xdg::Environment& env);

}  // namespace halvoris::mpris::art
