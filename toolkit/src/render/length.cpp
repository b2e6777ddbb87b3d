#include "ovk/render/length.hpp"

#include <atomic>
#include <cmath>

namespace ovk::render {
namespace {

std::atomic<float> UI_SCALE{1.0f};
std::atomic<float> TEXT_SCALE{1.0f};

// fmin and fmax give the other operand when one is not a number, which is the rule lengths follow.
float unit_value(const Length& l, float vw, float vh) {
  switch (l.unit) {
    case LengthUnit::Px:
      return l.value;
    case LengthUnit::Vw:
      return vw * l.value / 100.0f;
    case LengthUnit::Vh:
      return vh * l.value / 100.0f;
    case LengthUnit::Vmin:
      return std::fmin(vw, vh) * l.value / 100.0f;
    case LengthUnit::Vmax:
      return std::fmax(vw, vh) * l.value / 100.0f;
    case LengthUnit::Orient:
      // A side that is not a number fails the comparison and counts as landscape.
      if (vh >= vw) return vw * l.value / 100.0f;
      return vh * l.landscape_value / 100.0f;
    case LengthUnit::Rem:
      return l.value * 16.0f;
    case LengthUnit::Scaled:
      return l.value * ui_scale();
  }
  return l.value;
}

float bounded(const Length& l, float v) {
  if (l.min && l.max && *l.min > *l.max) return std::fmin(*l.min, std::fmax(*l.max, v));
  if (l.min) v = std::fmax(v, *l.min);
  if (l.max) v = std::fmin(v, *l.max);
  return v;
}

std::pair<float, float> viewport(const LengthContext& ctx) {
  if (ctx.viewport_override) return *ctx.viewport_override;
  return {ctx.width, ctx.height};
}

}  // namespace

float Length::resolve(const LengthContext& ctx) const {
  auto [vw, vh] = viewport(ctx);
  return bounded(*this, unit_value(*this, vw, vh));
}

float Length::resolve_font(const LengthContext& ctx) const {
  auto [vw, vh] = viewport(ctx);
  if (ctx.device_scale > 0) {
    vw /= ctx.device_scale;
    vh /= ctx.device_scale;
  }
  // The text scale comes after the bounds so that the bounds never cap the user's setting.
  return bounded(*this, unit_value(*this, vw, vh)) * text_scale();
}

Length responsive_px(float design_px) {
  Length l = Length::vmin(design_px / REFERENCE_WIDTH * 100.0f);
  l.min = 0.7f * design_px;
  l.max = 1.5f * design_px;
  return l;
}

float responsive_px(const LengthContext& ctx, float design_px) {
  return responsive_px(design_px).resolve(ctx);
}

float responsive_font_px(const LengthContext& ctx, float design_px) {
  return responsive_px(design_px).resolve_font(ctx);
}

float ui_scale() {
  return UI_SCALE.load(std::memory_order_relaxed);
}
void set_ui_scale(float scale) {
  UI_SCALE.store(scale, std::memory_order_relaxed);
}

float text_scale() {
  return TEXT_SCALE.load(std::memory_order_relaxed);
}
void set_text_scale(float scale) {
  if (std::isnan(scale)) return;
  TEXT_SCALE.store(std::fmin(std::fmax(scale, 0.5f), 3.0f), std::memory_order_relaxed);
}

}  // namespace ovk::render
