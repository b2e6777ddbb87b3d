/*
 * Visits the variant held by the element's node and passes the concrete kind, with the canvas and
 * rectangle, to the painter for that kind. The three flags are packed once into a LeafState:
 * buttons, icon buttons and list items receive it whole, checkboxes, radios, switches and text
 * edits get just the focus flag, and the other kinds are painted without state. Nothing is kept
 * between calls, so a change of look needs another call.
 */
#include "draw/leaf.hpp"

#include <type_traits>
#include <variant>

#include "draw/leaf/painters.hpp"
#include "widget/rich_text.hpp"
#include "widget/text.hpp"
#include "widget/text_edit/draw.hpp"

namespace ovk::draw::layout {

void paint_leaf(const Element& element, render::Canvas& canvas, Rect rect, bool focused, bool hovered,
                bool pressed, std::uint64_t caret, std::uint64_t anchor) {
  const LeafState st{focused, hovered, pressed};
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // K must be the bare type, because k arrives as a const reference and is_same_v would
        // match nothing otherwise. A kind with no branch here compiles and paints nothing, so a
        // new leaf kind needs its own branch.
        if constexpr (std::is_same_v<K, element::Button>) {
          paint_button(k, canvas, rect, st);
        } else if constexpr (std::is_same_v<K, element::IconButton>) {
          paint_icon_button(k, canvas, rect, st);
        } else if constexpr (std::is_same_v<K, element::Checkbox>) {
          paint_checkbox(k, canvas, rect, focused);
        } else if constexpr (std::is_same_v<K, element::Radio>) {
          paint_radio(k, canvas, rect, focused);
        } else if constexpr (std::is_same_v<K, element::Switch>) {
          paint_switch(k, canvas, rect, focused);
        } else if constexpr (std::is_same_v<K, element::ListItem>) {
          paint_list_item(k, canvas, rect, st);
        } else if constexpr (std::is_same_v<K, element::Image>) {
          // An image element may hold no pixels, and then its rectangle is left untouched.
          if (k.pixels) canvas.draw_image(k.pixels, rect, k.opacity);
        } else if constexpr (std::is_same_v<K, element::Slider>) {
          paint_slider(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::VerticalSlider>) {
          paint_vertical_slider(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::Divider>) {
          paint_divider(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::ProgressBar>) {
          paint_progress_bar(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::Spinner>) {
          paint_spinner(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::CustomPaint>) {
          paint_custom(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::Text>) {
          widget::text::paint(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::RichText>) {
          widget::rich_text::paint(k, canvas, rect);
        } else if constexpr (std::is_same_v<K, element::TextEdit>) {
          widget::text_edit::paint(k, canvas, rect, focused, caret, anchor);
        }
        // Containers are the layout pass's.
      },
      element.node);
}

}  // namespace ovk::draw::layout
