/*
 * Walks the view tree and passes a running node index from call to call, so each painter starts
 * where the one before it ended. paint_element picks the case for a node; containers place their
 * children and call back into it, while scrolls, clips and leaves go to the detail functions.
 * LayoutCtx::create must come before the walk and commit after it: in between the surface's maps
 * are empty, and without the commit its carets, scroll offsets and layers are lost. Those maps are
 * keyed by node index, so state finds its widget again only while the numbering stays the same.
 */
#include "draw/layout.hpp"

#include <algorithm>
#include <utility>

#include "draw/layout/internal.hpp"
#include "draw/layout/painters.hpp"
#include "layout/placement.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk::draw::layout {

LayoutCtx LayoutCtx::create(SurfaceLayout& from, std::optional<NodeIndex> focus,
                            std::optional<NodeIndex> hovered, std::optional<NodeIndex> pressed,
                            bool debug_layout) {
  LayoutCtx ctx;
  ctx.focus = focus;
  ctx.hovered = hovered;
  ctx.pressed = pressed;
  ctx.previous_records = from.records;
  // A plain move does not promise an empty source; exchange leaves the surface a fresh map.
  ctx.cursors = std::exchange(from.cursors, {});
  ctx.anchors = std::exchange(from.anchors, {});
  ctx.scroll_offsets = std::exchange(from.scroll_offsets, {});
  ctx.layers = std::exchange(from.layers, {});
  ctx.nav_items = std::exchange(from.nav_items, {});
  ctx.debug_layout = debug_layout;
  return ctx;
}

// Call it once, on an rvalue, when the walk is over, since it empties the context. The text
// overflows are not handed over and stay in the context for the caller to read.
void LayoutCtx::commit(SurfaceLayout& into, std::optional<NodeIndex> focus_now,
                       std::optional<NodeIndex> hovered_now, std::optional<NodeIndex> pressed_now) && {
  into.painted_focus = focus_now;
  into.painted_hovered = hovered_now;
  into.painted_pressed = pressed_now;
  into.records = std::move(records);
  into.passive_nodes = std::move(passive_nodes);
  into.scroll_regions = std::move(scroll_regions);
  into.cursors = std::move(cursors);
  into.anchors = std::move(anchors);
  into.scroll_offsets = std::move(scroll_offsets);
  into.layers = std::move(layers);
  into.nav_items = std::move(nav_items);
}

void draw_debug_outlines(render::Canvas& canvas, const std::vector<WidgetRecord>& records) {
  for (const WidgetRecord& r : records)
    canvas.stroke_rounded_rect(r.rect, Color{1, 0, 0, 1}, CornerRadii{}, 1.5f);
}

namespace {

using ovk::layout::nan_min;
using ovk::layout::resolve;

NodeIndex paint_children(const std::vector<Element>& children, const std::vector<Rect>& rects,
                         render::Canvas& canvas, LayoutCtx& ctx, NodeIndex n) {
  // Stops at the shorter list: a child without a rectangle is neither painted nor numbered.
  for (std::size_t i = 0; i < children.size() && i < rects.size(); ++i)
    n = paint_element(children[i], canvas, rects[i], ctx, n);
  return n;
}

// Takes index n for itself whether or not it leaves a record, so gaining or losing a handler does
// not renumber what follows. The record goes in before the child's, which keeps outer widgets
// ahead of inner ones.
NodeIndex paint_pressable(const Element& e, const element::Pressable& p, render::Canvas& canvas, Rect rect,
                          LayoutCtx& ctx, NodeIndex n) {
  // An inert pressable is recorded even without a handler.
  if (p.press || p.long_press || p.drag_start || p.escape || p.inert) {
    WidgetRecord rec;
    rec.key = p.key;
    rec.label = p.accessible_label;
    rec.interaction = Interaction::from_element(e);
    rec.rect = rect;
    rec.bounds = rect;
    rec.node = n;
    rec.focusable = false;
    rec.cursor = p.cursor.value_or(CursorShape::Pointer);
    rec.disabled = ctx.disabled_depth > 0;
    ctx.records.push_back(std::move(rec));
  }
  return paint_element(*p.child, canvas, rect, ctx, n + 1);
}

NodeIndex paint_container(const element::Container& c, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                          NodeIndex n) {
  const float old_opacity = canvas.opacity();
  canvas.set_opacity(old_opacity * c.opacity);
  // A count and not a flag: when an inner disabled container ends, the outer one still keeps the
  // depth above 0.
  if (c.disabled) ++ctx.disabled_depth;

  Rect box = rect;
  // The narrowed box keeps the left edge: a limit of 300 in a width of 500 leaves the right 200
  // unpainted by this container.
  if (c.max_width) box.width = nan_min(*c.max_width, rect.width);
  std::optional<theme::SurfaceStyle> style;
  // A slot that resolves to no style falls back to the plain background below.
  if (c.surface) style = theme::resolve_surface(*c.surface);
  // Drop and inset shadows are drawn only by the GPU canvas; the software canvas has none.
  if (style)
    render::paint_surface(canvas, box, c.radii, *style);
  else if (c.background)
    render::fill_paint(canvas, box, *c.background, c.radii);
  // The border takes no room from the child; only padding shrinks the inner box.
  if (c.border) canvas.stroke_rounded_rect(box, c.border->color, c.radii, c.border->width);

  const float top = resolve(c.padding_top, canvas);
  const float right = resolve(c.padding_right, canvas);
  const float bottom = resolve(c.padding_bottom, canvas);
  const float left = resolve(c.padding_left, canvas);
  // Padding wider than the box gives size 0, not a negative one: width 20 with 15 on both sides
  // yields 0. The child is still walked, so its nodes keep their numbers.
  auto size = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
  const Rect inner{box.x + left, box.y + top, size(box.width - left - right),
                   size(box.height - top - bottom)};
  const NodeIndex next = paint_element(*c.child, canvas, inner, ctx, n);

  if (c.disabled) --ctx.disabled_depth;
  canvas.set_opacity(old_opacity);
  return next;
}

// Children paint in list order, later ones over earlier ones. Needs one placed rectangle per
// child, as the index is not checked.
NodeIndex paint_stack(const element::Stack& s, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                      NodeIndex n) {
  const std::vector<Rect> rects = ovk::layout::stack::place(s, canvas, rect);
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    const StackChild& child = s.children[i];
    if (!child.placement.clip) {
      n = paint_element(child.element, canvas, rects[i], ctx, n);
      continue;
    }
    const std::vector<Rect> saved = canvas.clip_rects();
    const Rect& cr = child.placement.clip_rect;
    // The clip rectangle is relative to the stack, not to the child. It limits painting only; the
    // child's records keep their full rectangles.
    const Rect clip{rect.x + cr.x, rect.y + cr.y, cr.width, cr.height};
    canvas.set_clip(std::span<const Rect>(&clip, 1));
    n = paint_element(child.element, canvas, rects[i], ctx, n);
    // An empty saved list is taken as no clip, so it is restored by a reset.
    if (saved.empty())
      canvas.reset_clip();
    else
      canvas.set_clip(saved);
  }
  return n;
}

// Only the first child is centred; the others follow to its right. With width 400, fraction 0.5,
// gap 10 and no offset, children are 200 wide and start at 100, 310 and so on, past the
// rectangle's edge if need be.
NodeIndex paint_centered(const element::Centered& c, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                         NodeIndex n) {
  const float bw = std::max(rect.width * c.fraction, 1.0f);
  const float x0 = rect.x + (rect.width - bw) / 2 + c.offset_x;
  for (std::size_t i = 0; i < c.children.size(); ++i) {
    const Rect cr{x0 + static_cast<float>(i) * (bw + c.gap), rect.y, bw, rect.height};
    n = paint_element(c.children[i], canvas, cr, ctx, n);
  }
  return n;
}

NodeIndex paint_anchored(const element::Anchored& a, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                         NodeIndex n) {
  // The anchor comes from the previous pass, so an anchored child follows its anchor one paint late.
  const auto it =
      std::find_if(ctx.previous_records.begin(), ctx.previous_records.end(), [&](const WidgetRecord& r) {
        // Null and empty keys never match; of several records with the same key the first painted
        // wins.
        return r.key && *r.key && a.anchor && std::string_view(*r.key) == a.anchor;
      });
  // Without a matching record, as when no pass has run yet, the child gets the whole rectangle.
  if (it == ctx.previous_records.end()) return paint_element(*a.child, canvas, rect, ctx, n);
  const Element::Size size = a.child->measure(canvas, rect.width);
  // Left edges line up and the gap lies between: an anchor at y 40, 20 high, with gap 4 puts the
  // child at y 64. Nothing keeps it inside the rectangle.
  const Rect cr{it->rect.x, it->rect.y + it->rect.height + a.gap, size.width, size.height};
  return paint_element(*a.child, canvas, cr, ctx, n);
}

// Each link region takes an index of its own, and a text without links still takes one: three
// regions use n to n + 2 and return n + 3, none returns n + 1.
NodeIndex paint_rich_text(const Element& leaf, const element::RichText& t, render::Canvas& canvas, Rect rect,
                          LayoutCtx& ctx, NodeIndex n) {
  widget::rich_text::paint(t, canvas, rect);
  detail::check_text_overflow(leaf, canvas, rect, ctx);
  auto regions = widget::rich_text::link_regions(t, canvas, rect);
  NodeIndex k = 0;
  for (auto& [area, message] : regions) {
    WidgetRecord rec;
    rec.interaction =
        interaction::Button{false, std::move(message), std::nullopt, std::nullopt, std::nullopt};
    rec.rect = area;
    rec.bounds = area;
    rec.node = n + k++;
    rec.focusable = false;
    rec.cursor = CursorShape::Pointer;
    rec.disabled = ctx.disabled_depth > 0;
    ctx.records.push_back(std::move(rec));
  }
  return n + std::max<NodeIndex>(regions.size(), 1);
}

}  // namespace

NodeIndex paint_element(const Element& element, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                        NodeIndex start) {
  // Wrappers are peeled off before the visit, so an Expanded takes no index.
  const Element* e = &element;
  while (const auto* ex = e->as<element::Expanded>()) e = &*ex->child;

  // A node type without a branch here compiles and ends up in the leaf painter, so a new container
  // needs its own case.
  return std::visit(
      [&](const auto& k) -> NodeIndex {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, element::Container>) {
          return paint_container(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Column>) {
          return paint_children(k.children, ovk::layout::column::place(k, canvas, rect), canvas, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Row>) {
          return paint_children(k.children, ovk::layout::row::place(k, canvas, rect), canvas, ctx, start);
        } else if constexpr (std::is_same_v<K, element::WrapGrid>) {
          return paint_children(k.children, ovk::layout::wrap_grid::place(k, canvas, rect), canvas, ctx,
                                start);
        } else if constexpr (std::is_same_v<K, element::Stack>) {
          return paint_stack(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Centered>) {
          return paint_centered(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Anchored>) {
          return paint_anchored(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Pressable>) {
          return paint_pressable(*e, k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Scroll>) {
          return detail::paint_scroll(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Clip>) {
          return detail::paint_clip(k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::RichText>) {
          return paint_rich_text(*e, k, canvas, rect, ctx, start);
        } else if constexpr (std::is_same_v<K, element::Expanded>) {
          return start;  // unwrapped above
        } else {
          return detail::paint_leaf_node(*e, canvas, rect, ctx, start);
        }
      },
      e->node);
}

}  // namespace ovk::draw::layout
