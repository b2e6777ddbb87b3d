#include "launcher/views.hpp"

#include <algorithm>
#include <utility>

#include "i18n.hpp"
#include "launcher/icons.hpp"
#include "message.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/theme/assets.hpp"
#include "ovk/theme/theme.hpp"

namespace halvoris::launcher {

namespace {

using ovk::Element;
using ovk::Length;
namespace el = ovk::element;

float ui() { return std::max(ovk::render::ui_scale(), 1.0f); }

ovk::PaintRef solid(ovk::Color c) {
  return std::make_shared<const ovk::theme::Paint>(ovk::theme::Paint{ovk::theme::Paint::Solid{c}});
}

ovk::ImageRef icon_at(LauncherState& state, icons::LauncherIcon which) {
  return state.icons.icons[static_cast<std::size_t>(which)];
}

// A square icon, or an empty square of the same size when the drawing is missing, so the row or strip
// keeps its shape either way.
Element square_icon(const ovk::ImageRef& image, float side) {
  if (!image) return el::Spacer{Length::px(side), Length::px(side), 1};
  el::Image img;
  img.pixels = image;
  img.size = ovk::LengthSize{Length::px(side), Length::px(side)};
  return img;
}

// An icon alone: a screen reader calls it by the translation of `name`.
Element action_button(LauncherState& state, icons::LauncherIcon which, const char* name, ovk::Color color,
                      Message press) {
  const float side = 22.0f * ui();
  el::Pressable p;
  p.child = square_icon(icons::builtin_icon(state.icons, icon_at(state, which), color), side);
  p.press = message::wrap(std::move(press));
  p.accessible_label = i18n::tr(name);
  return p;
}

// The toolkit's responsive height of a design size with its bounds grown by the output scale, as the
// search row's icon and padding grow: the plain bounds are pixels of the surface, so at scale 3 the field
// came out shorter than the text the toolkit draws in it (whose size follows the scale) and cut it.
Length scaled_responsive(float design_px, float s) {
  Length l = ovk::render::responsive_px(design_px);
  l.min = 0.7f * design_px * s;
  l.max = 1.5f * design_px * s;
  return l;
}

}  // namespace

Element search_bar_view(LauncherState& state, const ovk::theme::CorePalette& palette) {
  const float s = ui();
  el::Row row;
  row.spacing = Length::px(8.0f * s);
  const float side = 18.0f * s;
  const auto& search = icon_at(state, icons::LauncherIcon::Search);
  if (search) {
    row.children.push_back(square_icon(icons::builtin_icon(state.icons, search, palette.text_secondary), side));
  } else {
    row.children.push_back(el::Spacer{std::nullopt, Length::px(side), 1});
  }
  el::TextEdit field;
  field.text = state.query;
  field.placeholder = i18n::tr("launcher_search_placeholder");
  field.key = "launcher/search";
  field.on_change = [](std::string text) -> std::optional<ovk::Message> {
    return message::wrap(message::LauncherQueryChanged{std::move(text)});
  };
  field.submit = message::wrap(message::LauncherSearchSubmit{});
  field.height = scaled_responsive(29, s);
  row.children.push_back(el::Expanded{Element(std::move(field)), 1});

  el::Container box;
  box.surface = "surface-card-flat";
  box.radii = ovk::CornerRadii::all(24.0f * s);
  box.padding_left = box.padding_right = Length::px(16.0f * s);
  box.child = Element(std::move(row));
  return box;
}

Element action_bar_view(LauncherState& state, const ovk::theme::CorePalette& palette) {
  using message::PowerAction;
  using message::PowerMenuAction;
  using icons::LauncherIcon;
  const float s = ui();
  const ovk::Color c = palette.text_primary;
  // Both columns hug their buttons: a column measures as wide as it is offered otherwise, and the
  // strip, placed at the start of the launcher's stack, would span the whole screen with its centred
  // buttons over the middle of the grid.
  el::Column buttons;
  buttons.spacing = Length::px(24.0f * s);
  buttons.hug = true;
  buttons.children.push_back(
      action_button(state, LauncherIcon::LogOut, "power_log_out", c, PowerMenuAction{PowerAction::LogOut}));
  buttons.children.push_back(action_button(state, LauncherIcon::Settings, "qs_settings", c, message::OpenSettings{}));
  buttons.children.push_back(
      action_button(state, LauncherIcon::Suspend, "power_suspend", c, PowerMenuAction{PowerAction::Suspend}));
  buttons.children.push_back(
      action_button(state, LauncherIcon::Restart, "power_restart", c, PowerMenuAction{PowerAction::Reboot}));
  buttons.children.push_back(
      action_button(state, LauncherIcon::PowerOff, "power_off", c, PowerMenuAction{PowerAction::PowerOff}));
  buttons.children.push_back(
      action_button(state, LauncherIcon::Close, "launcher_close", c, message::ToggleLauncher{}));

  // The flexible space above pushes the buttons to the bottom of the strip.
  el::Column strip;
  strip.hug = true;
  strip.children.push_back(el::Spacer{std::nullopt, std::nullopt, 1});
  strip.children.push_back(Element(std::move(buttons)));

  el::Container box;
  box.padding_top = box.padding_bottom = Length::px(24.0f * s);
  box.padding_left = box.padding_right = Length::px(17.0f * s);
  box.child = Element(std::move(strip));
  return box;
}

Element app_grid_view(const LauncherState& state, std::span<const AppEntry* const> entries,
                      icon_cache::IconCache& cache, const GridLook& look, const ovk::theme::CorePalette& palette) {
  const float s = ui();
  const auto pixels = ovk::render::saturate_cast<std::uint32_t>(look.icon_size);
  el::WrapGrid grid;
  grid.columns = look.columns;
  grid.column_spacing = Length::px(look.spacing_x);
  grid.row_spacing = Length::px(look.spacing_y);
  grid.children.reserve(entries.size());
  const bool highlight = !state.query.empty();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const AppEntry& e = *entries[i];
    ovk::ImageRef image;
    if (e.icon) image = cache.get(*e.icon, pixels);
    if (!image) image = state.default_icon;

    el::Button button;
    button.content = ovk::ButtonIcon{image};
    button.icon_size = Length::px(look.icon_size);
    button.width = Length::px(look.icon_size);
    button.style = ovk::ButtonStyle::Text;
    button.tooltip = e.name;
    button.press = message::wrap(message::LaunchApp{e.id});
    button.drag_start = message::wrap(message::StartDrag{message::ItemSource{message::ItemSource::Launcher{}}, e.id});

    el::Text label;
    label.text = e.name;
    label.size = Length::px(look.label_text);
    label.color = palette.text_secondary;
    label.ellipsis = true;
    label.align = ovk::TextAlign::Center;

    el::Column cell;
    cell.spacing = Length::px(look.label_size / 2.0f);
    cell.children.push_back(Element(std::move(button)));
    cell.children.push_back(Element(std::move(label)));

    if (highlight && i == state.selected) {
      el::Container mark;
      mark.background = solid(palette.surface_alt);
      mark.radii = ovk::CornerRadii::all(12.0f * s);
      mark.padding_top = mark.padding_right = mark.padding_bottom = mark.padding_left = Length::px(4.0f * s);
      mark.child = Element(std::move(cell));
      grid.children.push_back(Element(std::move(mark)));
    } else {
      grid.children.push_back(Element(std::move(cell)));
    }
  }
  return grid;
}

}  // namespace halvoris::launcher

namespace halvoris::launcher::icons {

ovk::ImageRef builtin_icon(LauncherIcons& set, const ovk::ImageRef& source, ovk::Color color) {
  if (!source) return nullptr;
  auto it = set.tinted.find(source.get());
  if (it != set.tinted.end() && it->second.color == color) return it->second.image;
  auto tinted = std::make_shared<ovk::Image>();
  tinted->width = source->width;
  tinted->height = source->height;
  tinted->rgba = ovk::theme::assets::tint_mask(source->rgba, color);
  ovk::ImageRef image = std::move(tinted);
  set.tinted.insert_or_assign(source.get(), LauncherIcons::Tinted{color, image});
  return image;
}

}  // namespace halvoris::launcher::icons
