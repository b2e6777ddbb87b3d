#pragma once
// What the layout pass's files share.
#include "draw/layout.hpp"

namespace ovk::draw::layout::detail {

NodeIndex paint_scroll(const element::Scroll& scroll, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                       NodeIndex n);
NodeIndex paint_clip(const element::Clip& clip, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                     NodeIndex n);
// Paints a leaf and leaves its record or passive node; returns n + 1.
NodeIndex paint_leaf_node(const Element& leaf, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                          NodeIndex n);

// With the pass's overflow check on, measures where a Text or RichText leaf puts ink and records it when
// it reaches past `rect`; any other leaf is left alone.
void check_text_overflow(const Element& leaf, render::Canvas& canvas, Rect rect, LayoutCtx& ctx);

// Intersection of a paint-bounds rectangle with a viewport; an empty one is 0 × 0.
[[nodiscard]] Rect clip_to(Rect r, Rect viewport);

}  // namespace ovk::draw::layout::detail
