// The toolkit's calls outside the message flow: start, size and scale, the first frame, focus, pans,
// drags, and the toolkit events that become shell messages.
#include <algorithm>
#include <cmath>
#include <utility>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "homescreen/view/geometry.hpp"
#include "ipc.hpp"
#include "launcher/prewarm.hpp"
#include "log.hpp"
#include "ovk/render/length.hpp"
#include "state.hpp"
#include "system/color_scheme_watcher.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {
constexpr auto kPanSettle = std::chrono::milliseconds(180);

float scale_factor() { return std::max(ovk::render::ui_scale(), 1.0f); }
}  // namespace

void Halvoris::on_start(ovk::MessageSender s) {
  sender = s;
  // The poller's samples, the media player's snapshots and the toggles' outcomes arrive on channels the
  // poll drains; each arrival wakes the loop for that poll.
  wake_loop_on(status_rx);
  wake_loop_on(media_rx);
  if (workers) wake_loop_on(workers->results);
  finish_app_scan();
  if (!start_workers_) return;
  auto sink = [s](Message msg) { return s.send(message::wrap(std::move(msg))); };
  system::color_scheme_watcher::Options watcher;
  watcher.path = platform.var("PATH");
  system::color_scheme_watcher::start(sink, watcher);
  auto runtime = platform.var("XDG_RUNTIME_DIR");
  auto display = platform.var("WAYLAND_DISPLAY");
  ipc::start_listener(runtime, display, sink);
}

std::vector<std::string> Halvoris::activation_requests() {
  std::vector<std::string> out;
  out.swap(activation_requests_);
  return out;
}

std::optional<ovk::Message> Halvoris::activation_token_message(const std::string& key, const std::string& token) {
  return message::wrap(m::LaunchWithToken{key, token});
}

std::optional<ovk::Message> Halvoris::toplevel_message(const ovk::ToplevelEvent& event) {
  return message::wrap(m::Toplevel{event});
}

// The launcher takes the keyboard as soon as it shows, opening or closing included, so its keys count
// from then on too. Escape only closes: while the launcher is on its way closed, a toggle would open it
// again, so a second Escape then does nothing.
std::optional<ovk::Message> Halvoris::key_message(const ovk::KeyInput& key, const ovk::Modifiers& mods) {
  if (!launcher.is_shown()) return std::nullopt;
  if (key.keysym == XKB_KEY_Escape && launcher.closing()) return std::nullopt;
  switch (key.keysym) {
    case XKB_KEY_Left:
    case XKB_KEY_ISO_Left_Tab: return message::wrap(m::LauncherSelectPrev{});
    case XKB_KEY_Right: return message::wrap(m::LauncherSelectNext{});
    case XKB_KEY_Tab:
      return mods.shift ? message::wrap(m::LauncherSelectPrev{}) : message::wrap(m::LauncherSelectNext{});
    case XKB_KEY_Up: return message::wrap(m::LauncherSelectUp{});
    case XKB_KEY_Down: return message::wrap(m::LauncherSelectDown{});
    case XKB_KEY_Escape: return message::wrap(m::ToggleLauncher{});
    default: return std::nullopt;
  }
}

void Halvoris::scale_changed(std::uint32_t s) {
  const std::uint32_t next = std::max(s, 1u);
  const bool changed = next != scale;
  scale = next;
  // Every configure reports the scale again; only a new one can ask for other icons. A repeated report
  // would start one more worker decoding every icon not yet taken into the cache, and the loop keeps
  // each worker's results, all of them, until it next looks an icon up.
  if (changed) prewarm_icons(width, height);
  send_dock_zone();
}

void Halvoris::resized(std::uint32_t w, std::uint32_t h) {
  // The toolkit sets the scale just before each size report; the scale hook runs first, for the size
  // stored so far.
  auto s = static_cast<std::uint32_t>(std::max(ovk::render::ui_scale(), 1.0f));
  scale_changed(s);
  const bool changed = w != width || h != height;
  width = w;
  height = h;
  if (changed && w != 0 && h != 0) {
    render_backgrounds();
    prewarm_icons(w, h);
  }
  send_dock_zone();
}

void Halvoris::prewarm_icons(std::uint32_t w, std::uint32_t h) {
  if (auto size = launcher::icon_cache::prewarm_size(w, h)) prewarm_at(*size);
}

void Halvoris::prewarm_at(std::uint32_t size) {
  if (!first_frame_shown_) {
    auto& later = prewarm_after_first_frame_;
    if (std::find(later.begin(), later.end(), size) == later.end()) later.push_back(size);
    return;
  }
  std::vector<std::string_view> shown;
  if (desktop_layout()) {
    for (const auto& item : config.desktop.items) shown.push_back(item.app_id());
  } else if (current_page < config.mobile.pages.size()) {
    for (const auto& item : config.mobile.pages[current_page].items) shown.push_back(item.app_id());
  }
  for (const auto& item : config.dock.items) shown.push_back(item.app_id());
  icon_cache.prewarm(launcher::prewarm_paths(launcher.apps, shown), size);
}

void Halvoris::on_first_frame() {
  if (restore.saved()) ready = true;
  auto path = std::move(session_sock);
  session_sock.reset();
  if (path) ipc::notify_ready(*path);
  first_frame_shown_ = true;
  if (std::exchange(color_scheme_unsent_, false)) sync_system_color_scheme(platform, dark);
  drop_early_wallpaper();
  std::vector<std::uint32_t> sizes;
  sizes.swap(prewarm_after_first_frame_);
  for (std::uint32_t size : sizes) prewarm_at(size);
}

std::optional<const char*> Halvoris::focus_request() {
  if (!desktop_layout()) {
    launcher.focus_requests = 0;
    return std::nullopt;
  }
  if (launcher.focus_requests == 0) return std::nullopt;
  --launcher.focus_requests;
  return "launcher/search";
}

float Halvoris::swipe_threshold() { return config.shell.swipe_fraction(); }

// A pull that starts in the top 28 logical pixels is an edge pull: the band of the compositor's status
// bar, whatever the screen's size or scale.
float Halvoris::top_zone_fraction() {
  if (height == 0) return 0.05f;
  return 28.0f * static_cast<float>(std::max(scale, 1u)) / static_cast<float>(height);
}

void Halvoris::horizontal_pan(float offset) {
  if (desktop_layout() || launcher.is_shown() || drag || width == 0) return;
  const float w = static_cast<float>(width);
  const float t = config.shell.swipe_fraction();
  float d = w * offset * t;
  const std::size_t pages = config.mobile.pages.size();
  const std::size_t last = pages == 0 ? 0 : pages - 1;
  const float upper = current_page > 0 ? w : 0.0f;
  const float lower = current_page < last ? -w : 0.0f;
  if (d > upper) {
    float e = d - upper;
    d = upper + e / (e / w * 4.0f + 1.0f);
  } else if (d < lower) {
    float e = lower - d;
    d = lower - e / (e / w * 4.0f + 1.0f);
  }
  const auto now = platform.now();
  // The release settles from where the finger last was, a held-back update included.
  if (offset == 0.0f && held_pan) page_offset = *std::exchange(held_pan, std::nullopt);
  if (offset == 0.0f && std::fabs(page_offset) > 0.5f) {
    settle = homescreen::Settle{now, kPanSettle, page_offset};
    return;
  }
  if (panning) {
    // Held back, not dropped: a finger that stops right after this update would otherwise leave the page
    // short of where it is until it moves again.
    if (last_pan && now >= *last_pan && now - *last_pan < homescreen::kPanThrottle) {
      held_pan = d;
      return;
    }
    last_pan = now;
    held_pan.reset();
    settle.start.reset();
    page_offset = d;
  } else {
    last_pan = now;
    held_pan.reset();
    settle.start.reset();
    page_offset = d;
    panning = true;
    pan_start_frames = 3;
    pan_end_frames = 0;
    pan_origin_page.reset();
    page_subsurfaces_active = false;
  }
}

std::int32_t Halvoris::drag_motion(float x, float y) {
  if (!drag) return 0;
  drag->x = x;
  drag->y = y;
  const float s = scale_factor();
  if (!drag_origin) {
    drag_origin = std::pair{x, y};
    if (!dragging) return 0;
  } else if (!dragging) {
    float dx = x - drag_origin->first, dy = y - drag_origin->second;
    if (dx * dx + dy * dy > 256.0f * s * s) {
      dragging = true;
      edit_target.reset();
    } else {
      return 0;
    }
  }
  if (desktop_layout() || width == 0) return 0;
  const float w = static_cast<float>(width);
  const float bottom = homescreen::view::grid_band(width, height, width > height).grid_bottom;
  const float zone = 36.0f * s;
  std::optional<drag::Edge> edge;
  if (y < bottom && x < zone)
    edge = drag::Edge::Left;
  else if (y < bottom && x >= zone && x > w - zone)
    edge = drag::Edge::Right;
  const auto now = platform.now();
  if (!drag->edge_since) {
    if (edge) {
      drag->edge_since = now;
      drag->edge = *edge;
      drag->edge_flip_done = false;
    }
  } else if (!edge) {
    drag->edge_since.reset();
  } else if (*edge != drag->edge) {
    drag->edge_since = now;
    drag->edge = *edge;
    drag->edge_flip_done = false;
  }
  return 0;
}

std::optional<ovk::DragPosition> Halvoris::drag_position() {
  if (!drag || !dragging) return std::nullopt;
  return ovk::DragPosition{drag->x, drag->y};
}

}  // namespace halvoris::state
