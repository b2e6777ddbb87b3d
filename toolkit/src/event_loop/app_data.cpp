#include "event_loop/app_data.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ovk::event_loop {
namespace {

std::uint32_t saturating_mul(std::uint32_t a, std::uint32_t b) {
  std::uint64_t p = std::uint64_t{a} * b;
  return p > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(p);
}

constexpr std::uint64_t kMaxBufferBytes = 268435456;  // 256 MiB

}  // namespace

SurfaceState& AppData::surface_mut(SurfaceKey key) {
  if (key.is_main()) return main;
  auto it = overlays.find(key.id);
  if (it == overlays.end()) {
    std::fputs("surface_mut(): overlay not registered\n", stderr);
    std::abort();
  }
  return it->second;
}

const SurfaceState& AppData::surface(SurfaceKey key) const {
  if (key.is_main()) return main;
  auto it = overlays.find(key.id);
  if (it == overlays.end()) {
    std::fputs("surface(): overlay not registered\n", stderr);
    std::abort();
  }
  return it->second;
}

std::optional<SurfaceKey> AppData::surface_key_for(const wl_surface* s) const {
  if (!s) return std::nullopt;
  if (main.surface() == s) return SurfaceKey::main();
  for (const auto& [id, st] : overlays) {
    if (st.surface() == s) return SurfaceKey::overlay(id);
  }
  return std::nullopt;
}

void on_configure(SurfaceState& s, std::uint32_t w, std::uint32_t h) {
  const auto scale = static_cast<std::uint32_t>(s.effective_scale());
  const std::uint32_t pw = saturating_mul(w, scale);
  const std::uint32_t ph = saturating_mul(h, scale);
  const std::uint64_t bytes = std::uint64_t{pw} * ph * 4;
  if (pw == 0 || ph == 0 || bytes > kMaxBufferBytes) {
    std::fprintf(stderr, "[ovk] on_configure: size %u×%u (physical %u×%u) out of range — ignoring\n", w, h,
                 pw, ph);
    return;
  }
  s.logical_width = w;
  s.logical_height = h;
  if (wl_surface* ws = s.surface()) wl_surface_set_buffer_scale(ws, static_cast<std::int32_t>(scale));
  s.configured = true;
  s.dirty = true;
  s.needs_relayout = true;
}

void AppData::configure_main_surface(std::uint32_t w, std::uint32_t h) {
  on_configure(main, w, h);
  if (startup_token) {
    std::string token = std::move(*startup_token);
    startup_token.reset();
    if (globals.activation && main.surface()) {
      xdg_activation_v1_activate(globals.activation.get(), token.c_str(), main.surface());
    }
  }
  const auto s = static_cast<std::uint32_t>(main.effective_scale());
  app->resized(w * s, h * s);
  view_flag = true;
  overlays_flag = true;
}

}  // namespace ovk::event_loop
