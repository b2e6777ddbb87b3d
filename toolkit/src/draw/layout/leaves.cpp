// Leaves: painted by the leaf painters, then recorded as interactive widgets or passive accessible nodes.
#include <algorithm>
#include <cmath>

#include "draw/layout/internal.hpp"
#include "draw/leaf.hpp"
#include "layout/placement.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk::draw::layout::detail {

namespace {

// How far a surface slot's drop shadows reach outside its shape; 0 without shadows or slot.
float shadow_extent(const char* slot) {
  if (!slot) return 0;
  const auto style = theme::resolve_surface(slot);
  if (!style) return 0;
  float extent = 0;
  for (const theme::Shadow& s : style->shadows) {
    // The larger offset counts on every side, and negative blur or spread adds nothing. Offset (0,
    // 4), blur 12 and spread 2 reach 4 + 12 + 2 + 1 = 19.
    const float reach = std::max(std::abs(s.offset.x), std::abs(s.offset.y)) + std::max(s.blur, 0.0f) +
                        std::max(s.spread, 0.0f) + 1;
    extent = std::max(extent, reach);
  }
  return extent;
}

// Decides both whether a leaf is painted as focused and what its record says, so the two agree. A
// kind not listed cannot take focus.
bool focusable_leaf(const Element& e) {
  switch (e.kind()) {
    case Element::Kind::Switch:
    case Element::Kind::Checkbox:
    case Element::Kind::Radio:
    case Element::Kind::ListItem:
    case Element::Kind::Slider:
    case Element::Kind::VerticalSlider:
      return true;
    case Element::Kind::Button:
      return e.as<element::Button>()->focusable;
    case Element::Kind::IconButton:
      return e.as<element::IconButton>()->focusable;
    case Element::Kind::TextEdit:
      return !e.as<element::TextEdit>()->skip_focus;
    default:
      return false;
  }
}

// The parts of a widget record that depend on its kind; nothing for leaves that make no record.
struct RecordShape {
  std::optional<const char*> key;
  std::optional<std::string> label;
  std::optional<std::string> tooltip;
  // How far the record's bounds reach past its rectangle on each side. Repaint damage is built
  // from those bounds, so too small a value leaves stale highlight pixels around the widget.
  float growth = 0;
  CursorShape cursor = CursorShape::Pointer;
};

// Returning nothing sends the leaf on to passive_node, so a new interactive kind needs a case
// here, and one in focusable_leaf if it takes focus.
std::optional<RecordShape> record_shape(const Element& e) {
  RecordShape s;
  if (const auto* b = e.as<element::Button>()) {
    s.key = b->key;
    s.tooltip = b->tooltip;
    s.cursor = b->cursor.value_or(CursorShape::Pointer);
    if (const auto* label = std::get_if<ButtonLabel>(&b->content)) {
      s.label = label->text;
      // Depends on the order of ButtonStyle: styles valued below Text grow by 7.5, Text and those
      // after it by 4.5. Reordering the enum changes the bounds.
      s.growth =
          static_cast<std::uint8_t>(b->style) < static_cast<std::uint8_t>(ButtonStyle::Text) ? 7.5f : 4.5f;
    } else {
      // Content that is not a text label has no words to offer, so the tooltip serves as the
      // label.
      s.label = b->tooltip;
      s.growth = 14.5f;
    }
    // Comes last so that it overrides both the visible text and the tooltip.
    if (b->accessible_label) s.label = b->accessible_label;
    return s;
  }
  if (const auto* t = e.as<element::TextEdit>()) {
    s.key = t->key;
    // What the empty field shows says what it is for.
    if (!t->placeholder.empty()) s.label = t->placeholder;
    s.growth = 2;
    s.cursor = t->cursor.value_or(CursorShape::Text);
    return s;
  }
  if (const auto* sl = e.as<element::Slider>()) {
    s.label = sl->accessible_label;
    // The larger of the two reaches, not their sum: a shadow extent of 19 hides a ring's 3, and
    // without shadows the 3 or 2 remains.
    s.growth = std::max(shadow_extent(sl->track_slot), sl->ring_thumb ? 3.0f : 2.0f);
    return s;
  }
  // Growth stays 0 here, so the bounds equal the rectangle.
  if (const auto* vs = e.as<element::VerticalSlider>()) {
    s.label = vs->accessible_label;
    return s;
  }
  if (const auto* sw = e.as<element::Switch>()) {
    s.key = sw->key;
    s.label = sw->label;
    s.growth = 7.5f;
    return s;
  }
  if (const auto* c = e.as<element::Checkbox>()) {
    s.key = c->key;
    s.label = c->label;
    s.growth = 7.5f;
    return s;
  }
  if (const auto* r = e.as<element::Radio>()) {
    s.key = r->key;
    s.label = r->label;
    s.growth = 7.5f;
    return s;
  }
  if (const auto* li = e.as<element::ListItem>()) {
    s.key = li->key;
    if (!li->title.empty()) s.label = li->title;
    s.growth = 2;
    return s;
  }
  if (const auto* ib = e.as<element::IconButton>()) {
    s.key = ib->key;
    s.growth = 5;
    return s;
  }
  return std::nullopt;
}

// Empty text and unlisted kinds give nothing; such a leaf leaves no trace in the lists but still
// uses its index.
std::optional<PassiveNode> passive_node(const Element& e, Rect rect, bool disabled) {
  PassiveNode p;
  p.rect = rect;
  p.disabled = disabled;
  if (const auto* image = e.as<element::Image>()) {
    p.kind = PassiveKind::Image;
    p.text = image->accessible_label;
  } else if (e.as<element::Divider>()) {
    p.kind = PassiveKind::Divider;
  } else if (const auto* bar = e.as<element::ProgressBar>()) {
    p.kind = PassiveKind::ProgressBar;
    p.value = bar->fraction;
  } else if (const auto* t = e.as<element::Text>()) {
    if (t->text.empty()) return std::nullopt;
    p.kind = PassiveKind::Text;
    p.text = t->text;
  } else {
    return std::nullopt;
  }
  return p;
}

}  // namespace

Rect clip_to(Rect r, Rect viewport) {
  const Rect i = r.intersected(viewport);
  // Both sides become 0 even if only one direction misses the viewport, so no sliver with a single
  // non-zero side is passed on. The corner is kept.
  return i.empty() ? Rect{i.x, i.y, 0, 0} : i;
}

NodeIndex paint_leaf_node(const Element& leaf, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                          NodeIndex n) {
  // The index alone is not enough: after the tree changed, it may belong to a leaf that takes no
  // focus. An unset focus equals no index.
  const bool focused = ctx.focus == n && focusable_leaf(leaf);
  const bool hovered = ctx.hovered == n;
  const bool pressed = ctx.pressed == n;
  const auto caret_it = ctx.cursors.find(n);
  const std::uint64_t caret = caret_it != ctx.cursors.end() ? caret_it->second : 0;
  const auto anchor_it = ctx.anchors.find(n);
  // Without a stored anchor it falls on the caret, which makes the selection empty; with neither
  // stored both are 0.
  const std::uint64_t anchor = anchor_it != ctx.anchors.end() ? anchor_it->second : caret;
  paint_leaf(leaf, canvas, rect, focused, hovered, pressed, caret, anchor);
  check_text_overflow(leaf, canvas, rect, ctx);

  const bool disabled = ctx.disabled_depth > 0;
  if (auto shape = record_shape(leaf)) {
    WidgetRecord rec;
    rec.key = shape->key;
    rec.tooltip = leaf.as<element::Button>() ? shape->tooltip : std::nullopt;
    rec.label = std::move(shape->label);
    rec.interaction = Interaction::from_element(leaf);
    if (leaf.as<element::Slider>()) {
      // The thumb's size depends on the canvas's length context, which from_element is not given,
      // so it is filled in here.
      if (auto* s = std::get_if<interaction::Slider>(&rec.interaction.value))
        s->thumb = render::responsive_px(ovk::layout::length_context_of(canvas), kSliderThumb);
    }
    rec.rect = rect;
    rec.bounds = rect.inflated(shape->growth);
    rec.node = n;
    rec.focusable = focusable_leaf(leaf);
    rec.disabled = disabled;
    rec.cursor = shape->cursor;
    rec.painted_caret = caret;
    ctx.records.push_back(std::move(rec));
  } else if (auto passive = passive_node(leaf, rect, disabled)) {
    ctx.passive_nodes.push_back(std::move(*passive));
  }
  // One index is used even when nothing was recorded, so a text turning empty does not shift the
  // nodes after it.
  return n + 1;
}

}  // namespace ovk::draw::layout::detail
