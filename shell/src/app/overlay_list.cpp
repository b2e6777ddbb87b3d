// Every overlay declared from the state, the subsurfaces that move while the launcher slides or the
// pages pan, and what finished gestures and pulls do to the launcher, the panel and the pages.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "endsession/dialog.hpp"
#include "i18n.hpp"
#include "log.hpp"
#include "overlays/desktop_dock.hpp"
#include "overlays/launcher.hpp"
#include "overlays/osd.hpp"
#include "overlays/pages.hpp"
#include "overlays/quick_settings.hpp"
#include "overlays/views.hpp"
#include "ovk/element.hpp"
#include "ovk/render/saturate.hpp"
#include "splash/view.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace {

namespace m = halvoris::message;
using ovk::Length;
using ovk::OverlayKind;
using ovk::OverlaySpec;
using ovk::Rect;

constexpr auto kSwipeSettle = std::chrono::milliseconds(180);
// Movement before an upward swipe on the home screen starts pulling the launcher up: the gesture
// recogniser's own slop, so a tap that wobbles a few pixels never opens it.
constexpr float kSwipeSlop = 8.0f;

constexpr ovk::Anchors kFull{true, true, true, true};
constexpr ovk::Anchors kBottom{false, true, true, true};

OverlaySpec overlay(ovk::OverlayId id, ovk::Element view, OverlayKind kind, ovk::Anchors anchors, float height,
                 std::int32_t zone, bool keyboard_exclusive, std::optional<std::vector<Rect>> input,
                 std::optional<Message> dismiss) {
  OverlaySpec o;
  o.id = id;
  o.view = std::move(view);
  o.kind = kind;
  o.anchors = anchors;
  o.width = Length::px(0);
  o.height = Length::px(height);
  o.exclusive_zone = zone;
  o.keyboard_exclusive = keyboard_exclusive;
  o.input_region = std::move(input);
  if (dismiss) o.dismiss = message::wrap(std::move(*dismiss));
  return o;
}

std::optional<std::vector<Rect>> one(Rect r) { return std::vector<Rect>{r}; }
std::optional<std::vector<Rect>> no_input() { return std::vector<Rect>{}; }

// The drawer's content version: it changes with what the drawer shows (the recents and backgrounds
// counted by the launcher's revision, the query and selection, the light or dark mode, icons arriving
// from the prewarm and the size), so a repaint happens exactly when the picture would differ.
std::uint64_t drawer_revision(const Halvoris& s, std::uint32_t w, std::uint32_t h) {
  std::uint64_t x = 0xcbf29ce484222325ull;
  auto mix = [&x](std::uint64_t v) {
    x ^= v + 0x9e3779b97f4a7c15ull + (x << 6) + (x >> 2);
    x *= 0x100000001b3ull;
  };
  mix(s.launcher.revision);
  mix(std::hash<std::string>{}(s.launcher.query));
  mix(s.launcher.query.empty() ? 0 : s.launcher.selected + 1);
  mix(s.dark ? 1 : 2);
  mix(s.launcher.icon_arrivals);
  mix((static_cast<std::uint64_t>(w) << 32) | h);
  return x;
}

std::int32_t saturating_round(float v) { return ovk::render::round_saturate<std::int32_t>(v); }

}  // namespace

std::vector<OverlaySpec> Halvoris::overlays() {
  std::vector<OverlaySpec> out;
  const std::uint32_t S = std::max(scale, 1u);
  const float W1 = static_cast<float>(std::max(width, 1u));
  const float strip = 28.0f * static_cast<float>(S);

  if (launcher.is_shown()) {
    const float h = static_cast<float>(overlays::launcher_height(*this));
    // Settled: the overlay shows the launcher and takes the keyboard. While it moves the drawer is a
    // subsurface of this overlay, which then lets every press through.
    if (launcher.settled_open)
      out.push_back(overlay(1, overlays::launcher_view(*this), OverlayKind::Overlay, kBottom, h, -1, true,
                         one(Rect{0, 0, W1, h}), m::ToggleLauncher{}));
    else
      out.push_back(overlay(1, overlays::launcher_view(*this), OverlayKind::Overlay, kBottom, h, -1, true, no_input(),
                         std::nullopt));
    out.back().accessible_name = i18n::tr("launcher_title");
  }
  if (auto panel = overlays::quick_settings_overlay(*this)) out.push_back(std::move(*panel));
  if (calendar_open) {
    const float band = std::max(static_cast<float>(height) - strip, 1.0f);
    out.push_back(overlay(4, overlays::calendar_view(*this), OverlayKind::Overlay, kFull, 0, 0, false,
                       one(Rect{0, strip, W1, band}), m::ToggleCalendar{}));
    out.back().accessible_name = i18n::tr("calendar_title");
  }
  if (power_menu_open) {
    out.push_back(overlay(5, overlays::power_menu_view(*this), OverlayKind::Overlay, kFull, 0, 0, false, std::nullopt,
                       m::PowerMenuAction{m::PowerAction::Cancel}));
    out.back().accessible_name = i18n::tr("power_menu_title");
  }
  if (auto display = overlays::osd_overlay(*this)) out.push_back(std::move(*display));
  if (drag)
    out.push_back(overlay(12, overlays::dragged_icon_view(*this), OverlayKind::Overlay, kFull, 0, -1, false, no_input(),
                       std::nullopt));
  // A screen reader calls each overlay by what it shows at its head: the edit menu by the application's
  // name in its header, the launch splash by the name under the icon, the end-session views by their
  // title; the dock, which shows none, by its translated name.
  if (edit_target) {
    out.push_back(overlay(9, overlays::edit_menu_view(*this), OverlayKind::Overlay, kFull, 0, -1, false, std::nullopt,
                       m::CancelEdit{}));
    out.back().accessible_name = edit_target->label;
  }
  if (app_info) {
    out.push_back(overlay(10, overlays::app_info_view(*this), OverlayKind::Overlay, kFull, 0, 0, false, std::nullopt,
                       m::CloseAppInfo{}));
    out.back().accessible_name = overlays::app_info_heading(*this);
  }
  if (overlays::desktop_dock_shown(*this)) {
    out.push_back(overlay(11, overlays::desktop_dock_view(*this), OverlayKind::Top, kBottom,
                          static_cast<float>(overlays::desktop_dock_height(*this)),
                          overlays::desktop_dock_exclusive_zone(*this), false,
                          one(overlays::desktop_dock_input_rect(*this)), std::nullopt));
    out.back().accessible_name = i18n::tr("dock_title");
  }
  if (const auto* newest = splashes.newest()) {
    // The card fills a portrait screen; otherwise only the middle card takes presses, so a square
    // screen's card is not a full-screen trap.
    std::optional<std::vector<Rect>> input;
    if (auto card = splash::input_rect(width, height)) input = one(*card);
    out.push_back(overlay(13, overlays::splash_view(*this), OverlayKind::Overlay, kFull, 0, -1, false, std::move(input),
                       std::nullopt));
    out.back().accessible_name = newest->name;
  }
  const auto& flow = end_session.state();
  if (!flow.is_idle()) {
    if (const auto* closing = std::get_if<endsession::EndSessionState::Closing>(&flow.value())) {
      OverlaySpec card = overlay(6, overlays::closing_card_view(*this), OverlayKind::Window, kFull, 0, 0, false,
                              std::nullopt, m::EndSessionCancel{});
      card.width = Length::scaled(endsession::kClosingCardWidth);
      card.height = Length::scaled(endsession::closing_card_height(closing->apps.size()));
      out.push_back(std::move(card));
    } else {
      out.push_back(overlay(3, overlays::end_session_dialog_view(*this), OverlayKind::Overlay, kFull, 0, -1, true,
                         std::nullopt, std::nullopt));
    }
    out.back().accessible_name = endsession::dialog_heading(flow);
  }
  return out;
}

std::string Halvoris::overlay_title(ovk::OverlayId id) {
  if (id == 6) return i18n::tr("endsession_closing");
  return app_id();
}

std::vector<ovk::SubsurfaceSpec> Halvoris::subsurface_view() {
  std::vector<ovk::SubsurfaceSpec> out;
  const auto& l = launcher;
  const bool moving = (!l.settled_open && (l.progress > 0.0f || l.open_anim || l.wipe_active)) ||
                      l.settle_frames != 0 || l.close_delay != 0;
  if (moving) {
    launcher.icon_arrivals += icon_cache.drain_pending();
    const std::uint32_t w = std::max(width, 1u);
    const std::uint32_t H = overlays::launcher_height(*this);
    ovk::SubsurfaceSpec drawer;
    drawer.id = 1;
    drawer.view = overlays::launcher_screen(*this, w, H);
    drawer.parent = ovk::SurfaceKey::overlay(1);
    drawer.content_version = drawer_revision(*this, w, H);
    drawer.x = 0;
    drawer.y = saturating_round(static_cast<float>(H) * (1.0f - launcher.progress));
    drawer.use_gpu = true;
    out.push_back(std::move(drawer));
  }

  const std::size_t pages = config.mobile.pages.size();
  if (!desktop_layout() && (panning || pan_end_frames != 0) && pages != 0) {
    const bool was_active = page_subsurfaces_active;
    const std::size_t was_base = page_subsurfaces_base;
    page_subsurfaces_active = true;
    page_subsurfaces_base = current_page;
    const float w = static_cast<float>(width);
    for (int r = -1; r <= 1; ++r) {
      const auto n = static_cast<std::ptrdiff_t>(current_page) + r;
      if (n < 0 || static_cast<std::size_t>(n) >= pages) continue;
      const auto page = static_cast<std::size_t>(n);
      ovk::SubsurfaceSpec layer;
      layer.id = 100 + static_cast<std::uint32_t>(page);
      const std::size_t dist = page > was_base ? page - was_base : was_base - page;
      // Painted before around the last base: an empty view with revision 0 keeps that painting.
      if (was_active && dist < 2)
        layer.view = ovk::element::Spacer{};
      else
        layer.view = overlays::page_layer_view(*this, page);
      layer.content_version = 0;
      layer.x = saturating_round(static_cast<float>(r) * w + page_offset);
      layer.y = 0;
      layer.use_gpu = true;
      out.push_back(std::move(layer));
    }
  }
  return out;
}

void Halvoris::pull_progress(float pull) {
  auto& l = launcher;
  if (quick_settings.wipe_active || quick_settings.animation) return;
  if (!l.touch_closing) {
    if (!l.is_shown()) return;
    // The first pull on the open launcher: the settled overlay stays for two turns while the drawer
    // takes over, then the drawer follows the finger.
    l.touch_closing = true;
    l.swipe_opening = false;
    if (l.settled_open) {
      l.close_delay = 2;
    } else {
      l.wipe_active = true;
    }
    l.open_anim.reset();
  }
  l.progress = animation::unit(1.0f - pull);
}

void Halvoris::vertical_pan(std::optional<float> up, std::optional<float> down) {
  auto& q = quick_settings;
  if (down) {
    if (q.open_requested) {
      q.wipe_active = false;
    } else if (*down > 0.0f) {
      q.wipe_active = true;
      q.progress = std::min(*down * 0.35f, 1.0f);
      q.animation.reset();
      q.animation_stamp.reset();
    } else if (q.wipe_active) {
      q.close(platform.now());
    }
  }
  // An upward swipe on the home screen pulls the launcher up under the finger: progress is the share
  // of the screen height the finger has travelled (the recogniser reports it per quarter height).
  auto& l = launcher;
  if (!up || drag || q.is_active() || l.touch_closing || l.closing_wipe) return;
  if (!l.swipe_opening) {
    if (l.is_shown() || height == 0) return;
    if (*up * 0.25f * static_cast<float>(height) <= kSwipeSlop) return;
    log::get("halvoris::launcher")->debug("upward swipe pulls the launcher up");
    l.swipe_opening = true;
    l.wipe_active = true;
    l.open_anim.reset();
    l.close_delay = 0;
    close_quick_settings_now();
  }
  l.progress = animation::unit(*up * 0.25f);
}

void Halvoris::gesture_released(const ovk::input::gesture::ReleaseOutcome& outcome) {
  namespace r = ovk::input::gesture::release;
  const auto now = platform.now();
  auto& q = quick_settings;
  auto& l = launcher;
  auto settle_pages = [&] {
    if (std::fabs(page_offset) < 0.5f) {
      page_offset = 0.0f;
      settle.start.reset();
      if (panning) {
        panning = false;
        pan_end_frames = 3;
      }
    } else {
      settle = homescreen::Settle{now, kSwipeSettle, page_offset};
    }
  };
  std::visit(
      [&](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, r::SwipeLeft>) {
          if (desktop_layout()) return;
          if (current_page + 1 < config.mobile.pages.size()) {
            ++current_page;
            page_offset += static_cast<float>(width);
          }
          settle_pages();
        } else if constexpr (std::is_same_v<T, r::SwipeRight>) {
          if (desktop_layout()) return;
          if (current_page > 0) {
            --current_page;
            page_offset -= static_cast<float>(width);
          }
          settle_pages();
        } else if constexpr (std::is_same_v<T, r::SwipeUp>) {
          if (q.is_active()) {
            q.close(now);
          } else if (l.swipe_opening) {
            l.finish_wipe(true, l.progress);
          }
        } else if constexpr (std::is_same_v<T, r::EdgeSwipeDown>) {
          calendar_open = false;
          q.wipe_active = false;
          if (!(q.animation && *q.animation == 1.0f)) {
            q.animation = 1.0f;
            q.animation_stamp = now;
          }
        } else if constexpr (std::is_same_v<T, r::PullRelease>) {
          const bool panel_idle = !q.wipe_active && !q.animation && !(q.progress > 0.0f);
          if (!l.is_shown() || !panel_idle || !(l.closing_wipe || l.touch_closing)) return;
          const bool by_touch = l.touch_closing;
          l.closing_wipe = l.wipe_active = l.touch_closing = false;
          if (l.open_anim) l.open_anim->last_tick.reset();
          if (o.committed && l.settled_open) {
            l.query.clear();
            l.selected = 0;
            l.focus_requests = 0;
            l.close_delay = 2;
            l.open_anim.reset();
          } else if (o.committed) {
            l.close_delay = 0;
            l.open_anim = animation::Anim{0.0f, std::nullopt};
          } else if (l.settled_open) {
            l.close_delay = 0;
            l.open_anim.reset();
            if (by_touch) l.progress = 1.0f;
          } else {
            l.close_delay = 0;
            if (!animation::towards(l.open_anim, 1.0f)) l.open_anim = animation::Anim{1.0f, std::nullopt};
          }
        } else if constexpr (std::is_same_v<T, r::SwipeCancel>) {
          // A vertical gesture, or a press on no widget, that ended without a swipe.
          if (q.open_requested) {
            q.wipe_active = false;
          } else if (q.wipe_active) {
            q.close(now);
          }
          if (l.swipe_opening) l.finish_wipe(false, l.progress);
        } else if constexpr (std::is_same_v<T, r::OutsideRelease>) {
          if (edit_mode && !edit_target && !app_info) edit_mode = false;
        }
      },
      outcome);
}

}  // namespace halvoris::state
