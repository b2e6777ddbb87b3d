/*
 * Looks up named slots of a theme and turns them into values ready for drawing. The typed lookups
 * share `find` and answer nullopt both for a missing name and for a slot of an unsuitable kind.
 * `core_palette` lays the colour slots over the defaults, and `resolve_surface` also follows a
 * surface's reference to a shadow slot. The overloads without a slot map take the slots of the
 * active theme's current `mode_theme()`.
 */
#include "ovk/theme/palette.hpp"

#include <array>
#include <string>

#include "ovk/theme/active.hpp"

namespace ovk::theme {
namespace {

struct PaletteEntry {
  const char* slot;
  // A pointer to member lets `core_palette` assign through the table in one loop instead of naming
  // the colours again.
  Color CorePalette::*member;
};

// The one list of the core colours: slot names and members; defaults live in CorePalette itself.
constexpr std::array<PaletteEntry, 10> kPaletteEntries{{
    {"bg-page", &CorePalette::bg_page},
    {"surface", &CorePalette::surface},
    {"surface-alt", &CorePalette::surface_alt},
    {"text-primary", &CorePalette::text_primary},
    {"text-secondary", &CorePalette::text_secondary},
    {"accent", &CorePalette::accent},
    {"divider", &CorePalette::divider},
    {"icon", &CorePalette::icon},
    {"danger", &CorePalette::danger},
    {"danger-bg", &CorePalette::danger_bg},
}};

// The pointer aims into `slots`, so it is good just as long as the map entry is.
const Slot* find(const SlotMap& slots, std::string_view name) {
  auto it = slots.find(name);
  return it == slots.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<Color> slot_color(const SlotMap& slots, std::string_view name) {
  const Slot* s = find(slots, name);
  if (!s) return std::nullopt;
  if (auto* c = std::get_if<Slot::Color>(&s->kind)) return c->color;
  return std::nullopt;
}

std::optional<std::vector<Shadow>> slot_shadows(const SlotMap& slots, std::string_view name) {
  const Slot* s = find(slots, name);
  if (!s) return std::nullopt;
  if (auto* sh = std::get_if<Slot::Shadows>(&s->kind)) return sh->shadows;
  return std::nullopt;
}

// A plain colour or paint is promoted to a surface without shadows, so callers can ask for a
// surface whichever of the three kinds the theme used.
std::optional<SurfaceSlot> slot_surface(const SlotMap& slots, std::string_view name) {
  const Slot* s = find(slots, name);
  if (!s) return std::nullopt;
  if (auto* c = std::get_if<Slot::Color>(&s->kind))
    return SurfaceSlot{Paint{Paint::Solid{c->color}}, ShadowsRef{ShadowsRef::None{}}, {}};
  if (auto* p = std::get_if<Slot::Paint>(&s->kind))
    return SurfaceSlot{p->paint, ShadowsRef{ShadowsRef::None{}}, {}};
  if (auto* sf = std::get_if<Slot::Surface>(&s->kind)) return sf->surface;
  return std::nullopt;
}

CorePalette core_palette(const SlotMap& slots) {
  CorePalette p;
  // A slot that is missing or not a colour leaves the member at its default.
  for (const auto& e : kPaletteEntries)
    if (auto c = slot_color(slots, e.slot)) p.*e.member = *c;
  return p;
}

CorePalette palette() {
  auto a = active::active_theme();
  return core_palette(a.mode_theme().slots);
}

std::optional<SurfaceStyle> resolve_surface(const SlotMap& slots, std::string_view name) {
  auto s = slot_surface(slots, name);
  if (!s) return std::nullopt;
  SurfaceStyle style{std::move(s->fill), {}, std::move(s->inset_shadows)};
  if (auto* ref = std::get_if<ShadowsRef::Slot>(&s->shadows.kind)) {
    // One step is followed. If the name is absent or is not a shadow slot, the style keeps its
    // empty shadow list and the surface still resolves.
    if (auto list = slot_shadows(slots, ref->name)) style.shadows = std::move(*list);
  } else if (auto* list = std::get_if<ShadowsRef::List>(&s->shadows.kind)) {
    style.shadows = std::move(list->shadows);
  }
  return style;
}

std::optional<SurfaceStyle> resolve_surface(std::string_view name) {
  auto a = active::active_theme();
  return resolve_surface(a.mode_theme().slots, name);
}

}  // namespace ovk::theme
