#include "overlays/launcher.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "homescreen/view/geometry.hpp"
#include "i18n.hpp"
#include "launcher/search.hpp"
#include "launcher/views.hpp"
#include "overlays/views.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace {

using ovk::Element;
using ovk::Length;
namespace el = ovk::element;
using launcher::AppEntry;

float ui() { return std::max(ovk::render::ui_scale(), 1.0f); }

Element message_column(std::string text, const ovk::theme::CorePalette& palette) {
  el::Column col;
  col.children.push_back(el::Spacer{Length::px(32.0f * ui()), std::nullopt, 1});
  el::Text t;
  t.text = std::move(text);
  t.size = Length::px(16);
  t.color = palette.text_secondary;
  // The no-match message carries what was typed: a long query wraps, and a word of it too long for a
  // line ends in dots.
  t.wrap = true;
  t.ellipsis = true;
  col.children.push_back(Element(std::move(t)));
  return col;
}

std::vector<const AppEntry*> all_of(const launcher::LauncherState& l) {
  std::vector<const AppEntry*> out;
  out.reserve(l.apps.size());
  for (const auto& a : l.apps) out.push_back(&a);
  return out;
}

std::vector<const AppEntry*> results_of(const launcher::LauncherState& l) {
  std::vector<const AppEntry*> out;
  for (const auto& hit : l.results()) out.push_back(&l.apps[hit.index]);
  return out;
}

// Desktop ids mapped to installed entries, in order, skipping the ones not installed.
template <class Range, class Id>
std::vector<const AppEntry*> installed(const launcher::LauncherState& l, const Range& ids, Id id_of) {
  std::vector<const AppEntry*> out;
  for (const auto& item : ids)
    if (const AppEntry* e = l.find(id_of(item))) out.push_back(e);
  return out;
}

Element no_match(const launcher::LauncherState& l, const ovk::theme::CorePalette& palette) {
  return message_column(i18n::tr("launcher_no_match", "query", l.query), palette);
}

Element section(std::string_view key, Element grid, const ovk::theme::CorePalette& palette) {
  el::Text heading;
  heading.text = i18n::tr(key);
  heading.size = Length::px(14);
  heading.color = palette.text_secondary;
  el::Column col;
  col.center_x = false;
  col.children.push_back(Element(std::move(heading)));
  col.children.push_back(std::move(grid));
  return col;
}

Element portrait_body(state::Halvoris& s, std::uint32_t w, const ovk::theme::CorePalette& palette) {
  auto& l = s.launcher;
  const auto entries = l.query.empty() ? all_of(l) : results_of(l);
  if (entries.empty())
    return l.query.empty() ? message_column(i18n::tr("launcher_no_apps"), palette) : no_match(l, palette);
  const float fw = static_cast<float>(w);
  launcher::GridLook look;
  look.columns = 5;
  look.icon_size = std::round(0.13f * fw);
  look.spacing_x = look.spacing_y = std::round(0.0583f * fw);
  look.label_size = std::round(0.0187f * fw);
  look.label_text = homescreen::view::surface_text_px(look.label_size);
  return launcher::app_grid_view(l, entries, s.icon_cache, look, palette);
}

Element landscape_body(state::Halvoris& s, std::uint32_t w, const ovk::theme::CorePalette& palette) {
  auto& l = s.launcher;
  const float sc = ui();
  launcher::GridLook look;
  const float cols = std::floor(static_cast<float>(w) / (110.0f * sc));
  look.columns = static_cast<std::uint32_t>(std::clamp(std::isnan(cols) ? 0.0f : cols, 6.0f, 16.0f));
  look.icon_size = 48.0f * sc;
  look.spacing_x = 12.0f * sc;
  look.spacing_y = 28.0f * sc;
  look.label_size = 10.0f;
  look.label_text = 10.0f;
  if (!l.query.empty()) {
    const auto results = results_of(l);
    if (results.empty()) return no_match(l, palette);
    return launcher::app_grid_view(l, results, s.icon_cache, look, palette);
  }
  el::Column sections;
  sections.spacing = Length::px(16.0f * sc);
  sections.center_x = false;
  const auto pinned = installed(l, s.config.dock.items, [](const auto& item) -> std::string_view { return item.app_id(); });
  if (!pinned.empty())
    sections.children.push_back(
        section("launcher_pinned", launcher::app_grid_view(l, pinned, s.icon_cache, look, palette), palette));
  const auto recents = installed(l, l.recents, [](const std::string& id) -> std::string_view { return id; });
  if (!recents.empty())
    sections.children.push_back(
        section("launcher_recents", launcher::app_grid_view(l, recents, s.icon_cache, look, palette), palette));
  sections.children.push_back(
      section("launcher_all", launcher::app_grid_view(l, all_of(l), s.icon_cache, look, palette), palette));
  return sections;
}

// The wallpaper behind the drawer: its leftmost part at the viewport's height, which is what its crop
// for the viewport shows, drawn from the picture the home screen holds anyway instead of a copy of
// that part. A picture not wider than the viewport's aspect is stretched over it, as its crop would be.
Element left_of_wallpaper(const ovk::wallpaper::Wallpaper& wallpaper, std::uint32_t width, std::uint32_t height) {
  el::Image back;
  back.pixels = wallpaper.pixels();
  const float vw = static_cast<float>(width), vh = static_cast<float>(height);
  const float iw = wallpaper.height() == 0 ? vw
                                           : static_cast<float>(wallpaper.width()) * vh /
                                                 static_cast<float>(wallpaper.height());
  back.size = ovk::LengthSize{Length::px(std::max(iw, vw)), Length::px(vh)};
  return back;
}

}  // namespace

std::uint32_t launcher_height(const state::Halvoris& s) {
  const std::uint32_t h = s.height == 0 ? 720u : s.height;
  const std::uint32_t strip = 28u * std::max(s.scale, 1u);
  return h > strip + 1 ? h - strip : 1u;
}

Element launcher_screen(state::Halvoris& s, std::uint32_t width, std::uint32_t height) {
  const auto palette = ovk::theme::palette();
  const float sc = ui();
  // The orientation is the main surface's, not the viewport's: the viewport is the surface less the
  // status strip, which would make a near-square portrait screen (1000 x 1010) look landscape.
  const bool landscape = s.width > s.height;

  el::Scroll scroll;
  scroll.child = landscape ? landscape_body(s, width, palette) : portrait_body(s, width, palette);

  Element search = launcher::search_bar_view(s.launcher, palette);
  if (landscape) {
    el::Column narrow;
    narrow.max_width = Length::px(520.0f * sc);
    narrow.center_x = false;
    narrow.children.push_back(std::move(search));
    search = Element(std::move(narrow));
  }
  el::Column column;
  column.children.push_back(std::move(search));
  column.children.push_back(el::Spacer{Length::px(64.0f * sc), std::nullopt, 1});
  // The scroll view takes the height left under the search row, so the grid scrolls inside it.
  column.children.push_back(el::Expanded{Element(std::move(scroll)), 1});

  el::Container content;
  content.padding_top = content.padding_bottom = Length::px(24.0f * sc);
  content.child = Element(std::move(column));
  Element body;
  if (landscape) {
    content.padding_right = Length::px(24.0f * sc);
    content.padding_left = Length::px(80.0f * sc);
    el::Stack with_strip;
    with_strip.push(Element(std::move(content)), ovk::HAlign::Stretch, ovk::VAlign::Stretch);
    with_strip.push(launcher::action_bar_view(s.launcher, palette), ovk::HAlign::Start, ovk::VAlign::Stretch);
    body = Element(std::move(with_strip));
  } else {
    content.padding_left = content.padding_right = Length::px(std::round(0.0583f * static_cast<float>(width)));
    body = Element(std::move(content));
  }

  el::Stack screen;
  if (s.wallpaper) screen.push_placed(left_of_wallpaper(*s.wallpaper, width, height), {});
  screen.push(std::move(body), ovk::HAlign::Stretch, ovk::VAlign::Stretch);
  return screen;
}

Element launcher_view(state::Halvoris& s) {
  // While it moves the drawer on the subsurface shows the launcher; the overlay stays empty.
  if (!s.launcher.settled_open) return ovk::element::Spacer{std::nullopt, std::nullopt, 1};
  return launcher_screen(s, std::max(s.width, 1u), launcher_height(s));
}

}  // namespace halvoris::overlays
