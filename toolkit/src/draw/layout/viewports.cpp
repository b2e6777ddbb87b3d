// Scroll and Clip: children painted into an offscreen layer, their records and passive nodes moved into
// surface coordinates and cut to the viewport.
#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/layout/internal.hpp"
#include "layout/placement.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::draw::layout::detail {

namespace {

using ovk::layout::nan_max;

std::uint32_t layer_side(float v) {
  return std::max<std::uint32_t>(render::ceil_saturate<std::uint32_t>(v), 1);
}

Rect moved(Rect r, float dx, float dy) {
  return Rect{r.x + dx, r.y + dy, r.width, r.height};
}

// Moves the regions a child left behind into surface coordinates and cuts them to the viewport.
void adopt_regions(LayoutCtx& ctx, std::size_t first, Rect viewport) {
  std::vector<ScrollRegion> kept(ctx.scroll_regions.begin(), ctx.scroll_regions.begin() + first);
  for (std::size_t i = first; i < ctx.scroll_regions.size(); ++i) {
    ScrollRegion r = ctx.scroll_regions[i];
    r.rect = clip_to(moved(r.rect, viewport.x, viewport.y), viewport);
    if (r.rect.width > 0 && r.rect.height > 0) kept.push_back(r);
  }
  ctx.scroll_regions = std::move(kept);
}

// Moves the items a child left behind (from `first` on) with `move`, and drops those whose rectangle
// `keep` turns down.
template <class T, class Move, class Keep>
void adopt(std::vector<T>& items, std::size_t first, Move move, Keep keep) {
  std::vector<T> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    T& item = items[i];
    if (i >= first) {
      move(item);
      if (!keep(item.rect)) continue;
    }
    out.push_back(std::move(item));
  }
  items = std::move(out);
}

// Where a child's records, passive nodes and regions begin in the pass's lists.
struct Firsts {
  std::size_t record, leaf, region;
};

Firsts firsts(const LayoutCtx& ctx) {
  return {ctx.records.size(), ctx.passive_nodes.size(), ctx.scroll_regions.size()};
}

// Records and passive nodes are drawn where their widgets are: moved into surface coordinates, and gone
// when not in view; the regions are cut to the viewport.
template <class Keep>
void adopt_child(LayoutCtx& ctx, Firsts first, Rect viewport, Keep keep) {
  adopt(
      ctx.records, first.record,
      [&](WidgetRecord& r) {
        r.rect = moved(r.rect, viewport.x, viewport.y);
        r.bounds = clip_to(moved(r.bounds, viewport.x, viewport.y), viewport);
      },
      keep);
  adopt(ctx.passive_nodes, first.leaf, [&](PassiveNode& p) { p.rect = moved(p.rect, viewport.x, viewport.y); },
        keep);
  adopt_regions(ctx, first.region, viewport);
}

void prepare_layer(render::Canvas& layer, const render::Canvas& parent) {
  layer.set_device_scale(parent.device_scale());
  layer.set_opacity(parent.opacity());
  layer.clear_transparent();
}

}  // namespace

NodeIndex paint_scroll(const element::Scroll& scroll, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                       NodeIndex n) {
  const bool horizontal = scroll.axis != ovk::ScrollAxis::Vertical;
  const bool vertical = scroll.axis != ovk::ScrollAxis::Horizontal;
  const auto stored = ctx.scroll_offsets.find(n);
  const std::pair<float, float> offset =
      stored != ctx.scroll_offsets.end() ? stored->second : std::pair{0.0f, 0.0f};

  const float avail = horizontal ? std::numeric_limits<float>::infinity() : rect.width;
  const Element::Size content = scroll.child->measure(canvas, avail);
  const float sx =
      horizontal ? std::min(std::max(content.width - rect.width, 0.0f), std::max(offset.first, 0.0f)) : 0;
  const float sy =
      vertical ? std::min(std::max(content.height - rect.height, 0.0f), std::max(offset.second, 0.0f)) : 0;
  if (sx != offset.first || sy != offset.second) ctx.scroll_offsets[n] = {sx, sy};

  const std::uint32_t lw = layer_side(rect.width);
  const std::uint32_t lh = layer_side(rect.height);
  std::optional<render::Canvas> layer;
  if (auto it = ctx.layers.find(n); it != ctx.layers.end()) {
    if (it->second.width() == lw && it->second.height() == lh) layer.emplace(std::move(it->second));
    ctx.layers.erase(it);
  }
  if (!layer) layer.emplace(render::Canvas::new_layer(canvas, lw, lh));
  prepare_layer(*layer, canvas);

  const Rect child{-sx, -sy, horizontal ? nan_max(rect.width, content.width) : rect.width,
                   vertical ? nan_max(rect.height, content.height) : rect.height};
  const Firsts first = firsts(ctx);
  const NodeIndex next = paint_element(*scroll.child, *layer, child, ctx, n + 1);

  std::vector<NavItem> items;
  for (std::size_t i = first.record; i < ctx.records.size(); ++i) {
    const WidgetRecord& r = ctx.records[i];
    if (r.interaction.kind() == Interaction::Kind::ListItem)
      items.push_back(NavItem{r.node, r.rect.y + sy, r.rect.height});
  }
  if (!items.empty()) ctx.nav_items[n] = std::move(items);

  adopt_child(ctx, first, rect, [&](Rect r) {
    return r.x < rect.right() && r.right() > rect.x && r.y < rect.bottom() && r.bottom() > rect.y;
  });
  ctx.scroll_regions.push_back(ScrollRegion{rect, n, static_cast<draw::ScrollAxis>(scroll.axis)});

  canvas.blit(*layer, render::saturate_cast<std::int32_t>(rect.x),
              render::saturate_cast<std::int32_t>(rect.y), 0);
  ctx.layers.insert_or_assign(n, std::move(*layer));
  return next;
}

NodeIndex paint_clip(const element::Clip& clip, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                     NodeIndex n) {
  const float ch = clip.child->measure(canvas, rect.width).height;
  const std::uint32_t lw = layer_side(rect.width);
  const std::uint32_t lh = layer_side(rect.height);
  render::Canvas layer = render::Canvas::new_layer(canvas, lw, lh);
  if (clip.viewport) layer.set_viewport_override(std::pair{static_cast<float>(lw), static_cast<float>(lh)});
  prepare_layer(layer, canvas);

  const Firsts first = firsts(ctx);
  const NodeIndex next =
      paint_element(*clip.child, layer, Rect{0, 0, rect.width, nan_max(rect.height, ch)}, ctx, n);
  // Only the vertical extent decides: a clip cuts content off below and above, not beside it.
  adopt_child(ctx, first, rect, [&](Rect r) { return r.y < rect.bottom() && r.bottom() > rect.y; });

  canvas.blit(layer, render::saturate_cast<std::int32_t>(rect.x), render::saturate_cast<std::int32_t>(rect.y),
              clip.fade_bottom);
  return next;
}

}  // namespace ovk::draw::layout::detail
