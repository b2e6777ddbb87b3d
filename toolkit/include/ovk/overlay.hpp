#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/render/length.hpp"

namespace ovk {

using OverlayId = std::uint32_t;

// One byte on the wire between application and toolkit: the four layer values name the layer of a
// layer overlay, Window makes the overlay an xdg window.
enum class OverlayKind : std::uint8_t { Background = 0, Bottom = 1, Window = 2, Top = 3, Overlay = 4 };

struct Anchors {
  bool top = false;
  bool bottom = false;
  bool left = false;
  bool right = false;
  bool operator==(const Anchors&) const = default;
};

struct OverlaySpec {
  // Absent: the whole surface takes input; an empty list: the overlay takes no input.
  std::optional<std::vector<Rect>> input_region;
  Element view;
  Length width;
  Length height;
  std::optional<Message> dismiss;
  Anchors anchors;
  OverlayId id = 0;
  std::int32_t exclusive_zone = 0;
  bool keyboard_exclusive = false;
  OverlayKind kind = OverlayKind::Overlay;
  // Key of the widget a popup hangs from; the shell never sets it.
  std::optional<const char*> anchor_widget;
  // What assistive technology calls the overlay: the name of its dialog node.
  std::optional<std::string> accessible_name;
};

}  // namespace ovk

#include "ovk/surface_key.hpp"

namespace ovk {

// One wl_subsurface child. It has no size of its own: it always takes its parent's physical size.
struct SubsurfaceSpec {
  Element view;
  SurfaceKey parent = SurfaceKey::main();
  std::uint64_t content_version = 0;
  std::uint32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool use_gpu = false;
};

}  // namespace ovk
