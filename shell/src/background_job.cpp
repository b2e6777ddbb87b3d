/*
 * Loads a wallpaper on a worker thread and passes it back through a future, whose validity tells
 * whether a result is still to be taken.
 */
#include "background_job.hpp"

#include <pthread.h>

#include <chrono>
#include <utility>

#include "assets.hpp"

namespace halvoris::assets {

BackgroundJob::BackgroundJob(std::optional<std::filesystem::path> path, std::uint32_t size,
                             const char* thread_name) {
  std::promise<ovk::wallpaper::Wallpaper> promise;
  result_ = promise.get_future();
  // The name is captured as a pointer, so it must stay alive until the worker has used it.
  thread_ = std::thread([promise = std::move(promise), path = std::move(path), size, thread_name]() mutable {
    pthread_setname_np(pthread_self(), thread_name);
    promise.set_value(load_wallpaper(std::move(path), size));
  });
}

BackgroundJob& BackgroundJob::operator=(BackgroundJob&& other) noexcept {
  if (this != &other) {
    // Assigning over a joinable std::thread ends the program, so the old worker is waited for
    // first.
    join();
    result_ = std::move(other.result_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

BackgroundJob::~BackgroundJob() { join(); }

void BackgroundJob::join() {
  if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::ready() const {
  return result_.valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<ovk::wallpaper::Wallpaper> BackgroundJob::take() {
  if (!result_.valid()) return std::nullopt;
  // get() leaves the future invalid, so a second take() returns none.
  auto picture = result_.get();
  join();
  return picture;
}

}  // namespace halvoris::assets
