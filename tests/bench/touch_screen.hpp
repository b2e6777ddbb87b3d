#pragma once
// The touch device of the bench's sway (the input preload), driven by the test: fingers go down, move and
// lift where the test says, as a touch screen reports them, each report ending with a frame. Each call
// returns once the compositor has handled its events, and every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace bench {

class TouchScreen {
 public:
  using Result = std::expected<void, std::string>;

  // Connects to the preload's socket in the compositor's runtime directory; positions are in pixels of
  // an output `width` × `height`.
  static std::expected<TouchScreen, std::string> connect(const std::string& runtime_dir, std::uint32_t width,
                                                         std::uint32_t height,
                                                         std::chrono::milliseconds deadline = std::chrono::seconds(5));

  TouchScreen(TouchScreen&& other) noexcept;
  TouchScreen& operator=(TouchScreen&& other) noexcept;
  ~TouchScreen();

  // One report each: the finger `id` down at, moved to (x, y) in output pixels; lifted.
  Result down(double x, double y, int id = 0);
  Result move(double x, double y, int id = 0);
  Result up(int id = 0);
  // Down and up at one point, `count` times, sent together: a double tap reaches the client in one piece
  // however busy it is.
  Result tap(double x, double y, int count = 1);
  // Down, a pause of `held`, then up: a press-and-hold when it is long enough.
  Result hold(double x, double y, std::chrono::milliseconds held);

 private:
  TouchScreen() = default;
  // Sends the lines at once and waits for each one's answer.
  Result command(const std::vector<std::string>& lines);
  Result command(const std::string& line) { return command(std::vector<std::string>{line}); }

  int fd_ = -1;
  std::uint32_t width_ = 0, height_ = 0;
  std::chrono::milliseconds deadline_{5000};
};

}  // namespace bench
