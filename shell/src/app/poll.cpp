// The per-turn poll (where animations advance and worker results arrive), the redraw targets of each
// message, and whether anything still moves.
#include <cmath>
#include <utility>

#include "state.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {

constexpr float kLauncherSpeed = 6.0f;
constexpr float kDockShowSpeed = 6.0f;
constexpr float kDockHideSpeed = 4.0f;
constexpr auto kEdgeHold = std::chrono::milliseconds(500);
constexpr auto kFlipSettle = std::chrono::milliseconds(180);

std::uint8_t percent_of(float level) {
  float v = level * 100.0f;
  if (!(v >= 0.0f)) return 0;
  if (v > 100.0f) return 100;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

std::vector<ovk::Message> Halvoris::poll() {
  if (quick_settings.is_active()) {
    take_lockscreens(false);
  } else {
    release_panel_pictures();
  }
  std::vector<ovk::Message> out;
  for (auto& msg : poll_messages()) out.push_back(message::wrap(std::move(msg)));
  return out;
}

std::vector<Message> Halvoris::poll_messages() {
  std::vector<Message> out;
  const auto now = platform.now();

  if (ready) {
    ready = false;
    out.emplace_back(m::RestoreSession{});
  }

  if (auto latest = status_rx.latest()) {
    status = std::move(*latest);
    out.emplace_back(m::StatusTick{});
  }

  if (auto latest = media_rx.latest()) {
    if (latest->title.empty() && latest->artist.empty() && latest->bus_name.empty())
      media.reset();
    else
      media = std::move(*latest);
    out.emplace_back(m::MprisChanged{});
  }

  osd.expire(now);

  // A toggle whose action did not take effect shows its real state again.
  if (take_toggle_results()) out.emplace_back(m::AnimationFrame{});

  if (quick_settings.animation) {
    quick_settings.advance(now);
    out.emplace_back(m::AnimationFrame{});
  }

  // Launcher.
  if (launcher.settle_frames != 0) --launcher.settle_frames;
  const bool frames_left = launcher.settle_frames != 0;
  if (launcher.close_delay != 0) {
    --launcher.close_delay;
    if (launcher.close_delay == 0) {
      launcher.settled_open = false;
      if (launcher.touch_closing) {
        launcher.wipe_active = true;
        launcher.open_anim.reset();
      } else {
        launcher.open_anim = animation::Anim{0.0f, std::nullopt};
      }
    }
    out.emplace_back(m::AnimationFrame{});
  } else if (launcher.open_anim) {
    float target = launcher.open_anim->target;
    if (animation::tick(launcher.open_anim, now, kLauncherSpeed, launcher.progress) && target >= 1.0f) {
      launcher.settled_open = true;
      launcher.focus_requests = 30;
      launcher.settle_frames = 2;
    }
    out.emplace_back(m::AnimationFrame{});
  } else if (frames_left) {
    out.emplace_back(m::AnimationFrame{});
  }

  // Dock.
  bool tick_dock = false;
  if (dock.hide_deadline && now >= *dock.hide_deadline) {
    dock.hide_deadline.reset();
    dock.anim = animation::Anim{0.0f, std::nullopt};
    tick_dock = true;
  } else if (dock.hide_deadline) {
    if (dock.anim)
      tick_dock = true;
    else
      out.emplace_back(m::AnimationFrame{});
  } else if (dock.anim) {
    tick_dock = true;
  }
  if (tick_dock && dock.anim) {
    float speed = dock.anim->target > dock.progress ? kDockShowSpeed : kDockHideSpeed;
    animation::tick(dock.anim, now, speed, dock.progress);
    out.emplace_back(m::AnimationFrame{});
  }

  // Splashes also expire by the clock here, so one cannot outlive its timeout when no status sample
  // arrives (the poller may never have started).
  splashes.expire(now);
  if (!splashes.empty()) out.emplace_back(m::AnimationFrame{});

  // A pan update held back by the throttle lands once the throttle has passed.
  if (held_pan && (!panning || !last_pan)) held_pan.reset();
  if (held_pan && now >= *last_pan + homescreen::kPanThrottle) {
    page_offset = *std::exchange(held_pan, std::nullopt);
    last_pan = now;
  }

  // Page settle.
  const bool settle_was_active = settle.active();
  auto end_settle = [this] {
    page_offset = 0.0f;
    settle.start.reset();
    if (panning) {
      pan_end_frames = 3;
      panning = false;
    }
  };
  if (settle.active()) {
    float p = 0.0f;
    if (now >= *settle.start && settle.duration.count() > 0)
      p = std::min(std::chrono::duration<float>(now - *settle.start).count() /
                       std::chrono::duration<float>(settle.duration).count(),
                   1.0f);
    else if (settle.duration.count() <= 0)
      p = 1.0f;
    float e = 1.0f - std::pow(1.0f - p, 3.0f);
    page_offset = settle.from * (1.0f - e);
    if (p >= 1.0f) end_settle();
  }
  if (pan_start_frames != 0) --pan_start_frames;
  if (pan_end_frames != 0) --pan_end_frames;
  if (settle_was_active && !settle.active()) out.emplace_back(m::RedrawMain{});

  // Edge flip while an icon is held at a screen edge.
  if (drag && drag->edge_since && !drag->edge_flip_done && now >= *drag->edge_since &&
      now - *drag->edge_since >= kEdgeHold) {
    auto& pages = config.mobile.pages;
    const float w = static_cast<float>(width);
    if (!desktop_layout() && width != 0 && !pages.empty()) {
      bool flipped = false;
      if (drag->edge == drag::Edge::Right) {
        if (current_page < pages.size() && !pages[current_page].items.empty()) {
          ++current_page;
          if (current_page >= pages.size()) pages.emplace_back();
          page_offset += w;
          flipped = true;
        }
      } else if (current_page != 0) {
        --current_page;
        page_offset -= w;
        flipped = true;
      }
      if (flipped) {
        if (std::fabs(page_offset) < 0.5f) {
          end_settle();
        } else {
          settle = homescreen::Settle{now, kFlipSettle, page_offset};
        }
      }
    }
    drag->edge_flip_done = true;
  }
  return out;
}

ovk::RedrawTargets Halvoris::redraw_targets(const ovk::Message& msg) {
  if (const Message* mm = message::unwrap(msg)) return redraw_targets_of(*mm);
  // A worker's wake-up (wake_loop_on) carries nothing: what it announced comes from the poll.
  if (msg.empty()) return std::vector<ovk::SurfaceKey>{};
  return std::nullopt;
}

ovk::RedrawTargets Halvoris::redraw_targets_of(const Message& msg) {
  using K = ovk::SurfaceKey;
  const LauncherSeen current{launcher.is_shown(), launcher.settled_open};
  auto list = [](std::initializer_list<K> keys) { return ovk::RedrawTargets(std::vector<K>(keys)); };
  switch (msg.index()) {
    // A status sample is drawn by the quick-settings panel alone, and the calendar panel marks today:
    // those two, unless the time of day takes an automatic mode into the other one, which changes every
    // surface. Samples wake the loop as they come, every 15 s, and most of them change nothing drawn.
    case 0:
      if (decide_dark(theme_preference, platform) != dark) return std::nullopt;
      return list({K::overlay(2), K::overlay(4)});
    case 1: {  // AnimationFrame
      std::vector<K> keys{K::overlay(2), K::overlay(11), K::overlay(13)};
      if (current.shown != launcher_seen.shown || current.open != launcher_seen.open) keys.push_back(K::overlay(1));
      launcher_seen = current;
      return keys;
    }
    case 2: return list({K::main()});
    case 5:
    case 6:
    case 7:
    case 54: return list({K::overlay(2)});
    case 10:
    case 11: return list({K::overlay(11)});
    case 31: {
      auto pct = percent_of(std::get<m::SetBrightness>(msg).level);
      if (pct != status.brightness) return list({K::overlay(2)});
      return std::vector<K>{};
    }
    case 32: {
      auto pct = percent_of(std::get<m::SetVolume>(msg).level);
      if (pct != status.volume) return list({K::overlay(2)});
      return std::vector<K>{};
    }
    // The query and the keyboard selection are drawn by the launcher alone (its overlay and, while it
    // moves, the drawer subsurface of that overlay). Redrawing every surface for them repainted the
    // whole home screen under the launcher at each keystroke.
    case 16:
    case 17:
    case 18:
    case 19:
    case 21: return list({K::overlay(1)});
    case 46:
    case 48: launcher_seen = current; return list({K::overlay(1)});
    case 47:
      if (launcher.settled_open || launcher.open_anim || launcher.progress > 0.0f) return std::vector<K>{};
      return list({K::overlay(1)});
    case 64: {
      std::vector<K> keys{K::main(), K::overlay(11)};
      if (!end_session.state().is_idle()) {
        keys.push_back(K::overlay(3));
        keys.push_back(K::overlay(6));
      }
      return keys;
    }
    default: return std::nullopt;
  }
}

// The launcher and the quick-settings panel move on overlay surfaces (the sliding drawer is a
// subsurface of the launcher's overlay), so nothing the main surface draws changes while they move: its
// frames then only keep the clock running. The home strip's own motion is drawn on the main surface, and
// holds the deferral back whenever it runs at the same time.
bool Halvoris::defer_main_redraw() {
  return (launcher.in_transition() || quick_settings.in_transition()) && !home_strip_moving();
}

bool Halvoris::main_view_settled() {
  return !launcher.in_transition() && !quick_settings.in_transition() && !panning && !settle.active();
}

bool Halvoris::home_strip_moving() const {
  return panning || settle.active() || pan_start_frames != 0 || pan_end_frames != 0;
}

// The on-screen display counts no frames while it shows, and a finger held still sends no more pan
// updates: the display's expiry and a held-back pan update are deadlines, so the poll that hides the
// one and shows the other runs on time even when nothing else happens.
std::optional<platform::Instant> Halvoris::next_deadline() {
  std::optional<platform::Instant> at = osd.expires_at();
  if (held_pan && panning && last_pan) {
    const platform::Instant pan_at = *last_pan + homescreen::kPanThrottle;
    if (!at || pan_at < *at) at = pan_at;
  }
  return at;
}

bool Halvoris::is_animating() {
  return quick_settings.animation.has_value() || launcher.open_anim.has_value() || launcher.settle_frames != 0 ||
         launcher.close_delay != 0 || dock.anim.has_value() || dock.hide_deadline.has_value() || settle.active() ||
         pan_start_frames != 0 || pan_end_frames != 0 || !splashes.empty() ||
         (drag && drag->edge_since && !drag->edge_flip_done);
}

}  // namespace halvoris::state
