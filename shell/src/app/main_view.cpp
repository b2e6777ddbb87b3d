// The main surface: wallpaper strip, home pages or desktop grid, page dots and dock; the wallpaper of
// every other output; and drops onto it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "drag.hpp"
#include "homescreen/view.hpp"
#include "ovk/element.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace {

namespace hv = halvoris::homescreen::view;
using ovk::Length;

ovk::element::Spacer tall(float h) {
  ovk::element::Spacer s;
  s.height = Length::px(h);
  return s;
}

ovk::StackPlacement fill() {
  ovk::StackPlacement p;
  p.h_align = ovk::HAlign::Stretch;
  p.v_align = ovk::VAlign::Stretch;
  return p;
}

}  // namespace

ovk::Element Halvoris::view() {
  if (start_workers_ && !first_frame_shown_) {
    // Until the first frame is up, its icons are decoded side by side: a first build names them, they
    // are decoded on a few threads at once, and the real build below finds them all cached.
    icon_cache.record_misses(true);
    (void)home_view();
    icon_cache.record_misses(false);
    const auto misses = icon_cache.take_misses();
    icon_cache.load_now(misses, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  }
  return home_view();
}

ovk::Element Halvoris::home_view() {
  ensure_backgrounds();
  const std::uint32_t w = width, h = height;
  const float wp = static_cast<float>(std::max<std::uint32_t>(w, 1));
  const bool landscape = w > h;
  const bool desktop = desktop_layout();
  const auto palette = ovk::theme::palette();
  const auto [a, b, t] = hv::main_insets(w, h);

  ovk::element::Stack content;
  ovk::element::Column bottom;
  bottom.center_x = true;
  ovk::element::Stack root;

  if (desktop) {
    content.push_placed(hv::page_grid_view(config.desktop.items, std::nullopt, launcher.apps, icon_cache, palette, t,
                                           b, w, h, landscape),
                        fill());
    bottom.push(tall(0.0f));
    ovk::element::Image image;
    if (wallpaper) image.pixels = wallpaper->for_viewport(w, h);
    root.push_placed(std::move(image), fill());
  } else {
    const auto& pages = config.mobile.pages;
    ovk::element::Stack strip_pages;
    // Once a pan has run a couple of turns the subsurfaces show the pages instead.
    if (!(panning && pan_start_frames < 2)) {
      for (std::size_t k = 0; k < pages.size(); ++k) {
        const float dx = (static_cast<float>(k) - static_cast<float>(current_page)) * static_cast<float>(w) + page_offset;
        if (std::fabs(dx) > static_cast<float>(w) + 1.0f) continue;
        ovk::StackPlacement at;
        at.h_align = ovk::HAlign::Stretch;
        at.v_align = ovk::VAlign::Start;
        at.offset = ovk::StackOffset{dx, 0.0f};
        strip_pages.push_placed(
            hv::page_grid_view(pages[k].items, k, launcher.apps, icon_cache, palette, t, b, w, h, landscape), at);
      }
    }
    content.push_placed(std::move(strip_pages), fill());

    if (!landscape && pages.size() > 1) {
      const float u = wp / 480.0f;
      bottom.push(tall(16.0f * u)).push(hv::page_dots(pages.size(), current_page, w, palette)).push(tall(16.0f * u));
    }
    bottom.push(hv::dock_bar(config.dock.items, launcher.apps, running, icon_cache, palette, w, h, landscape));
    bottom.push(tall(2.0f * a));

    const ovk::ImageRef pixels = wallpaper ? wallpaper->pixels() : ovk::ImageRef{};
    const float position = static_cast<float>(current_page) - page_offset / wp;
    root.push_placed(hv::page_strip(pixels, pages.size(), w, h, position), fill());
  }

  content.push(std::move(bottom), ovk::HAlign::Center, ovk::VAlign::End);
  root.push_placed(std::move(content), fill());
  return root;
}

ovk::Element Halvoris::secondary_view(std::uint32_t w, std::uint32_t h) {
  ensure_backgrounds();
  ovk::StackPlacement centred;
  centred.h_align = ovk::HAlign::Center;
  centred.v_align = ovk::VAlign::Stretch;
  ovk::element::Image image;
  if (wallpaper) image.pixels = wallpaper->for_viewport(w, h);
  ovk::element::Stack root;
  root.push_placed(std::move(image), centred);
  root.push_placed(ovk::element::Spacer{}, centred);
  return root;
}

bool Halvoris::can_drop(float x, float y) { return drag::accepts(*this, x, y); }

void Halvoris::drop_item(float x, float y) {
  auto taken = std::move(drag);
  drag.reset();
  drag_origin.reset();
  const bool moving = dragging;
  dragging = false;
  if (!taken || !moving) return;  // held and let go where it was: nothing moved
  if (!drag::drop(*this, *taken, x, y)) return;
  if (auto saved = config.save(platform.env); !saved)
    std::fprintf(stderr, "[halvoris] failed to save config after drop: %s\n", config::to_string(saved.error()).c_str());
}

}  // namespace halvoris::state
