#pragma once
// Stretched pictures larger than the canvases they are drawn on (a wallpaper scaled to a surface's
// height and cut by its edges), resampled once and shared by every canvas that shows the same part of
// them at the same size. A surface that lives only while something moves (a drawer on a subsurface) and
// the overlay that takes over from it draw the same picture from the same copy, where each would
// otherwise resample it as it is made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ovk/image.hpp"

namespace ovk::render {

// Which part of a picture a copy holds: the picture drawn at (x, y), stretched to width × height, as
// it lands on the canvas pixels from (0, 0) up to but not including (right, bottom). The copy keeps
// canvas coordinates because the rasteriser's samples depend on where a pixel lies relative to the
// picture's placement as it computes them: a copy drawn with the picture elsewhere could differ by a
// step in the last bit.
struct ResampledPart {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool opaque = false;
  bool operator==(const ResampledPart&) const = default;
};

using ResampledCopy = std::shared_ptr<const std::vector<std::uint8_t>>;

// What is known of a part of a picture: its copy when one is kept; `seen` when it was drawn before
// without one. A part seen for the first time is only remembered: a picture drawn once costs no copy.
struct ResampledLookup {
  ResampledCopy copy;
  bool seen = false;
};

// Looks the part up and remembers it as seen. The cache holds the picture weakly: a part of a picture
// that is gone is never handed out, so a new picture at a reused address is resampled afresh. Safe to
// call from any thread.
[[nodiscard]] ResampledLookup find_resampled(const ImageRef& image, const ResampledPart& part);

// Keeps the copy of a part (premultiplied, right × bottom × 4 bytes); the least recently
// drawn copies beyond the few kept go.
void keep_resampled(const ImageRef& image, const ResampledPart& part, ResampledCopy copy);

// Copies kept at once: the picture behind the launcher and the home screen's strip.
inline constexpr std::size_t kResampledCopiesKept = 2;

// Drops every copy; canvases drawing from one keep theirs until the draw ends. For when nothing has
// been drawn for a while: a copy costs a screen's worth of memory.
void release_resampled_images();

// Bytes of copies kept now, and copies made since the process started (tests and benchmarks).
[[nodiscard]] std::size_t resampled_image_bytes();
[[nodiscard]] std::uint64_t resampled_copies_made();

}  // namespace ovk::render
