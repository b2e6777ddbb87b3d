/*
 * Opens, hit-tests, runs and draws the context menu of a text field. open_context_menu stores a
 * ContextMenu with its rectangle, paste offset and enabled flags in the surface's state; drawing
 * and press handling both take their geometry and usable rows from that record, so they agree.
 * context_menu_action turns a press into a row, runs it through AppData's clipboard and editing
 * methods, and then closes the menu.
 */
#include "event_loop/context_menu.hpp"

#include <cmath>
#include <string>

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/cursor.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "ovk/i18n.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk::event_loop::context_menu {
namespace {

// One axis of the menu's corner: first kept clear of the far edge, then of the near one, so on a surface
// too small for the menu the near margin wins.
float clamp_axis(float v, float extent, float size) {
  const float far = extent - size - kMargin;
  // For the 180-wide menu on an 800-pixel surface far is 616, so an opening at 700 moves to 616;
  // on a 100-pixel surface far is -84 and the next line raises it to 4. NaN is tested first
  // because std::min would pass it on.
  const float kept = std::isnan(v) ? far : std::min(v, far);
  return std::isnan(kept) || kept < kMargin ? kMargin : kept;
}

}  // namespace

Rect menu_rect(float x, float y, float width, float height) {
  return Rect{clamp_axis(x, width, kWidth), clamp_axis(y, height, kHeight), kWidth, kHeight};
}

std::optional<Item> item_at(const ContextMenu& menu, Point p) {
  const Rect& r = menu.rect;
  // Written as a negated conjunction so that a NaN coordinate, which fails these comparisons,
  // counts as outside.
  if (!(p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom())) return std::nullopt;
  // With the menu at y 100 and rows 44 high, a press at y 190 gives 90 / 44, so row 2, Paste; y
  // 276 gives exactly 4.
  const double row = std::floor((static_cast<double>(p.y) - r.y) / (r.height * 0.25));
  // The bottom edge computes to row 4, which is no row.
  if (!(row >= 0) || row >= kRows) return std::nullopt;
  return static_cast<Item>(static_cast<int>(row));
}

bool enabled(const ContextMenu& menu, Item item) {
  return item == Item::Paste ? menu.has_clipboard : menu.has_selection;
}

const char* label_key(Item item) {
  switch (item) {
    case Item::Copy:
      return "context_menu.copy";
    case Item::Cut:
      return "context_menu.cut";
    case Item::Paste:
      return "context_menu.paste";
    case Item::Delete:
      break;
  }
  return "context_menu.delete";
}

void open_context_menu(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  ContextMenu menu;
  menu.widget = node;
  menu.has_selection = data.selected_text(key).has_value();
  menu.has_clipboard = !data.clipboard_text.empty();
  SurfaceState& s = data.surface_mut(key);
  // Without a canvas or a snapshot press_offset stays empty, and Paste then leaves caret and
  // anchor where they are.
  if (auto snap = data.text_field_snapshot(key, node); snap && s.canvas) {
    menu.press_offset = text_editing::offset_at(*s.canvas, *snap, p);
  }
  // The point is in surface pixels but the surface's size is logical, so the size is scaled first:
  // 400 logical at scale 2 is clamped against 800.
  const auto scale = static_cast<float>(s.effective_scale());
  menu.rect = menu_rect(p.x, p.y, static_cast<float>(s.logical_width) * scale,
                        static_cast<float>(s.logical_height) * scale);
  s.context_menu = menu;
  text_editing::mark_for_relayout(s);
}

void close_context_menu(AppData& data, SurfaceKey key) {
  SurfaceState& s = data.surface_mut(key);
  s.context_menu.reset();
  text_editing::mark_for_relayout(s);
}

bool context_menu_action(AppData& data, SurfaceKey key, Point p) {
  const SurfaceState& s = data.surface(key);
  if (!s.context_menu) return false;
  const ContextMenu menu = *s.context_menu;
  const std::optional<Item> item = item_at(menu, p);
  if (!item) {
    close_context_menu(data, key);
    return true;
  }
  // A disabled row swallows the press and leaves the menu where it is.
  if (!enabled(menu, *item)) return true;
  switch (*item) {
    case Item::Copy:
      data.copy_selection(key);
      break;
    case Item::Cut:
      data.cut_selection(key);
      break;
    case Item::Paste:
      // The text goes where the menu was opened and replaces nothing.
      if (menu.press_offset) {
        SurfaceState& st = data.surface_mut(key);
        // An anchor equal to the caret leaves no selection for the inserted text to replace.
        st.layout.cursors[menu.widget] = *menu.press_offset;
        st.layout.anchors[menu.widget] = *menu.press_offset;
      }
      // Checked again because has_clipboard dates from the opening. insert_text gets a copy, so
      // the same text can be pasted again.
      if (!data.clipboard_text.empty()) data.insert_text(key, std::string(data.clipboard_text));
      break;
    case Item::Delete:
      if (auto rest = data.delete_selection(key)) text_editing::queue_change(data, key, menu.widget, *rest);
      break;
  }
  close_context_menu(data, key);
  return true;
}

void draw_context_menu(render::Canvas& canvas, const ContextMenu& menu) {
  const theme::CorePalette pal = theme::palette();
  const Rect& r = menu.rect;
  const float rh = r.height * 0.25f;
  canvas.fill_rounded_rect(r, pal.surface, CornerRadii::all(8));
  canvas.stroke_rounded_rect(r, pal.divider, CornerRadii::all(8), 1);
  // The highlight marks the row a person most likely wants, whether or not it can be used.
  const float top = menu.has_selection ? r.y : r.y + 2 * rh;
  canvas.fill_rounded_rect(Rect{r.x + 4, top + 2, r.width - 8, rh - 4}, pal.surface_alt, CornerRadii::all(6));
  for (int i = 0; i < kRows; ++i) {
    const auto item = static_cast<Item>(i);
    const float row_y = r.y + static_cast<float>(i) * rh;
    canvas.draw_text(i18n::tr(label_key(item)), enabled(menu, item) ? pal.text_primary : pal.text_secondary,
                     nullptr, r.x + 16, row_y + rh * 0.5f + 5, 14);
  }
  for (int i = 1; i < kRows; ++i) {
    const float row_y = r.y + static_cast<float>(i) * rh;
    canvas.stroke_line(pal.divider, r.x + 8, row_y, r.right() - 8, row_y, 1);
  }
}

}  // namespace ovk::event_loop::context_menu
