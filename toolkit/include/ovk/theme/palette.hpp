/*
 * Turns a mode's named slots into plain values for drawing. Lookups by name return an optional
 * that the caller must test, while the palette comes back as a complete struct.
 */
#pragma once
// Lookups on a mode's slots: the core palette, resolved surfaces and single slots.
#include <optional>
#include <string_view>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::theme {

struct CorePalette {
  Color bg_page{1, 1, 1, 1};
  Color surface{1, 1, 1, 1};
  Color surface_alt{1, 1, 1, 1};
  Color text_primary{0, 0, 0, 1};
  // Channels run from 0 to 1 with alpha last: black at 0.6 over the white page shows as grey 0.4.
  Color text_secondary{0, 0, 0, 0.6f};
  Color accent{0, 206.0f / 255.0f, 177.0f / 255.0f, 1};
  Color divider{0, 0, 0, 0.08f};
  Color icon{0, 0, 0, 1};
  Color danger{168.0f / 255.0f, 0, 16.0f / 255.0f, 1};
  Color danger_bg{1, 0.85f, 0.88f, 1};
  bool operator==(const CorePalette&) const = default;
};

struct SurfaceStyle {
  Paint fill;
  std::vector<Shadow> shadows;
  std::vector<Shadow> inset_shadows;
  bool operator==(const SurfaceStyle&) const = default;
};

CorePalette core_palette(const SlotMap& slots);
// The palette of the active theme in its current mode.
CorePalette palette();
std::optional<SurfaceStyle> resolve_surface(std::string_view name);
// Works on the slots passed in, so it can also serve a mode that is not the current one.
std::optional<SurfaceStyle> resolve_surface(const SlotMap& slots, std::string_view name);

std::optional<Color> slot_color(const SlotMap& slots, std::string_view name);
// An absent result is distinct from a present but empty list.
std::optional<std::vector<Shadow>> slot_shadows(const SlotMap& slots, std::string_view name);
std::optional<SurfaceSlot> slot_surface(const SlotMap& slots, std::string_view name);

}  // namespace ovk::theme
