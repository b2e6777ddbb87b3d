/*
 * Turns the newest launch into an element tree for the current surface size and time. splash_view
 * picks the launch from the shared state, card_geometry sets the sizes, and pulse_factor scales
 * the icon by its age, so the pulse advances only when the view is built again with a later time.
 */
#include "splash/view.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::splash {

namespace parts = overlays::parts;
using ovk::Length;

float pulse_factor(platform::Instant started, platform::Instant now) {
  if (now < started) return 1.0f;
  const double t = std::chrono::duration<double>(now - started).count();
  // At 0 s the cosine is 1 and the scale 1; at 0.7 s it is -1 and the scale 1.1; at 1.4 s the
  // scale is back to 1.
  return static_cast<float>(1.0 + 0.1 * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * t / 1.4)));
}

CardGeometry card_geometry(std::uint32_t w, std::uint32_t h) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // A 1080 × 1920 surface gives a base of 540; 1920 × 1080 gives a card of 576 × 324 with a base
  // of 81.
  if (h > w) return {fw, fh, 0.5f * fw, true};
  return {0.3f * fw, 0.3f * fh, 0.25f * (0.3f * fh), false};
}

std::optional<ovk::Rect> input_rect(std::uint32_t w, std::uint32_t h) {
  if (h > w) return std::nullopt;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // 0.35 is half of what the 0.3 card leaves over, so this matches the centred card and must
  // follow card_geometry: 1920 × 1080 gives 576 × 324 at (672, 378).
  return ovk::Rect{0.35f * fw, 0.35f * fh, 0.3f * fw, 0.3f * fh};
}

ovk::Element splash_card_view(const LaunchSplash& splash, launcher::icon_cache::IconCache& cache,
                              const ovk::ImageRef& default_icon, std::uint32_t w, std::uint32_t h,
                              platform::Instant now) {
  const auto g = card_geometry(w, h);
  const auto pal = ovk::theme::palette();
  // 1.1 is the peak of pulse_factor, so the largest icon just fits: a base of 81 gives a box of
  // 89.1.
  const float box = 1.1f * g.base;
  // The icon is asked for at the box's size, not the pulsing one, so the request stays the same
  // from frame to frame; the floor of 1 covers a surface of zero size.
  auto icon = parts::icon_or(cache, splash.icon, parts::pixels(std::ceil(std::max(box, 1.0f))), default_icon);

  // The box keeps its size while the icon inside it grows and shrinks, so nothing around it moves.
  ovk::element::Stack icon_box;
  icon_box.push_placed(parts::spacer(Length::px(box), Length::px(box)), parts::stretched());
  icon_box.push(parts::image(std::move(icon), Length::px(g.base * pulse_factor(splash.started, now))),
                ovk::HAlign::Center, ovk::VAlign::Center);

  ovk::element::Column column;
  column.push(std::move(icon_box));
  column.push(parts::spacer(std::nullopt, Length::px(16)));
  auto name = parts::text(splash.name, 22, pal.text_primary);
  name.ellipsis = true;
  column.push(std::move(name));

  ovk::element::Stack content;
  // An empty spacer gives the stack the card's full size, so the column is centred in the card.
  content.push(parts::spacer(Length::px(g.width), Length::px(g.height)), ovk::HAlign::Start, ovk::VAlign::Start);
  content.push(std::move(column), ovk::HAlign::Center, ovk::VAlign::Center);

  ovk::element::Container card;
  card.background = parts::solid(pal.surface);
  card.child = ovk::Element(std::move(content));
  // The card is 0.3 of the screen wide in landscape: its column measures as wide as it is offered, and
  // without this cap the card became a band across the whole screen.
  card.max_width = g.width;
  // In portrait the card already spans the surface and needs no centring stack.
  if (g.portrait) return card;

  ovk::element::Stack screen;
  screen.push(parts::spacer(Length::px(static_cast<float>(w)), Length::px(static_cast<float>(h))), ovk::HAlign::Start,
              ovk::VAlign::Start);
  screen.push(std::move(card), ovk::HAlign::Center, ovk::VAlign::Center);
  return screen;
}

}  // namespace halvoris::splash

namespace halvoris::overlays {

ovk::Element splash_view(state::Halvoris& s) {
  const auto* newest = s.splashes.newest();
  if (!newest) return ovk::Element{};
  return splash::splash_card_view(*newest, s.icon_cache, s.launcher.default_icon, s.width, s.height, s.now());
}

}  // namespace halvoris::overlays
