#pragma once
// One theme background (an SVG or raster file) decoded on a worker thread of its own, so the loop can
// go on with what the next frame needs while the picture that frame does not show is still being drawn.
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "ovk/wallpaper.hpp"

namespace halvoris::assets {

class BackgroundJob {
 public:
  BackgroundJob() = default;
  // Starts `load_wallpaper(path, size)` on a thread named `thread_name` (at most 15 bytes).
  BackgroundJob(std::optional<std::filesystem::path> path, std::uint32_t size, const char* thread_name);
  BackgroundJob(BackgroundJob&&) = default;
  BackgroundJob& operator=(BackgroundJob&& other) noexcept;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  // Waits for the worker: it only draws, so its end is never far off.
  ~BackgroundJob();

  [[nodiscard]] bool pending() const { return result_.valid(); }
  [[nodiscard]] bool ready() const;
  // The decoded picture, waiting for the worker when it is not done yet; none when nothing is pending.
  std::optional<ovk::wallpaper::Wallpaper> take();

 private:
  void join();
  std::future<ovk::wallpaper::Wallpaper> result_;
  std::thread thread_;
};

}  // namespace halvoris::assets
