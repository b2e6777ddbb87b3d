/*
 * Turns a surface size and an output scale into column and row counts, cell sizes, dock extents,
 * hit results and the wallpaper offset, keeping no state between calls. The landscape and portrait
 * helpers derive the cell metrics, and the dock, hit and cell-size functions start from those
 * results. Several functions repeat the same sums, such as the 1.225 icon band, the 14 and 10 unit
 * dock spacings and the margins, so a constant changed in one place has to change in the others or
 * points stop matching cells.
 */
#include "homescreen/view/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ovk/render/saturate.hpp"

namespace halvoris::homescreen::view {
namespace {

using ovk::render::saturate_cast;

// Every rounding here is half away from zero, which is what std::round does.
float round_f(float v) { return std::round(v); }

// The larger of a and b, or `if_nan` when the comparison cannot be made.
float max_or(float a, float b, float if_nan) {
  // Without this test a NaN in b would pass through, since a > b is false for NaN and b would be
  // returned.
  if (std::isnan(a) || std::isnan(b)) return if_nan;
  return a > b ? a : b;
}

// NaN fails the comparison and gives 0 too.
float max0(float v) { return v > 0.0f ? v : 0.0f; }

// A non-negative count from a float: NaN and negatives give 0, values above the type's range its maximum.
std::uint32_t count_u32(float v) { return saturate_cast<std::uint32_t>(std::floor(v)); }
std::uint64_t count_u64(float v) { return saturate_cast<std::uint64_t>(std::floor(v)); }

float fw(std::uint32_t w) { return static_cast<float>(w); }

struct Landscape {
  GridMetrics metrics;
  float dock_icon = 0;  // integer-converted
  float dock_band = 0;
};

// The landscape column count for the usable width B. Steps of one column toward a cell within
// [80U, 112U]; between 228U and 248U no count qualifies (two give a cell above 112U, three below 80U), so
// the search stops as soon as it would come back to a count it has tried, keeping that count.
std::uint32_t landscape_columns(float b, float u) {
  // The first guess is one column per 88U. At scale 1 a 1920 wide surface has B = 1872, so n is 21
  // and the cell is (1872 - 80) / 21 = 85.33, already in range.
  std::uint32_t n = saturate_cast<std::uint32_t>(round_f(b / (88.0f * u)));
  if (n < 2) n = 2;
  int last_step = 0;
  for (;;) {
    float cell = max0(b - static_cast<float>(n - 1) * (4.0f * u)) / static_cast<float>(n);
    int step = 0;
    // Two columns are the minimum, so a narrow cell is accepted at n = 2.
    if (cell > 112.0f * u)
      step = 1;
    else if (n >= 3 && cell < 80.0f * u)
      step = -1;
    // A step opposite to the last one would undo it and loop forever. With B = 240U, three columns
    // give 77.3U, two give 118U, and the search ends at two.
    if (step == 0 || step == -last_step) return n;
    // One more step would wrap the count to 0 and the next pass would divide by it.
    if (step > 0 && n == std::numeric_limits<std::uint32_t>::max()) return n;
    n = step > 0 ? n + 1 : n - 1;
    last_step = step;
  }
}

Landscape landscape(std::uint32_t w, std::uint32_t h, float scale) {
  const float s = scale_unit(scale);
  const float u = orientation_unit(w, h, scale);
  const float b = max_or(160.0f * u, fw(w) - 48.0f * u, 160.0f * u);
  const std::uint32_t n = landscape_columns(b, u);
  const float cell = max0(b - static_cast<float>(n - 1) * (4.0f * u)) / static_cast<float>(n);
  const float d = static_cast<float>(landscape_dock_icon(cell, scale));
  const float band = 1.225f * d + 0.25f * d + 0.225f * d;
  // The height left for rows: the surface less the bottom margins, the dock band and the grid top,
  // but at least 160U.
  const float a = max_or(160.0f * u, fw(h) - 2.0f * (12.0f * u) - band - (2.0f * (12.0f * u) + 28.0f * s), 160.0f * u);
  const float gap = 4.0f * u;
  // R rows need R cells and R - 1 gaps, so adding one gap to the height makes each row cost a full
  // pitch. At 1920 × 1080 and scale 1, (4 + 917.3) / 89.33 gives 10 rows.
  std::uint32_t rows = count_u32((gap + a) / (gap + cell));
  if (rows < 1) rows = 1;
  float gap_y = gap;
  // Leftover height is spread between the rows so the last one ends at the bottom of the area. A
  // single row has no gap to widen, and the division would be by zero.
  if (rows >= 2) gap_y = max_or((a - static_cast<float>(rows) * cell) / static_cast<float>(rows - 1), gap, gap);
  return {{n, rows, cell, cell, gap, gap_y}, d, band};
}

GridMetrics portrait(std::uint32_t w, std::uint32_t h, float scale) {
  const float s = scale_unit(scale);
  const float u = orientation_unit(w, h, scale);
  const float gap_x = round_f(0.0583f * fw(w));
  const float icon = round_f(0.13f * fw(w));
  const float label = round_f(0.0187f * fw(w));
  const float cell_h = round_f(2.0f * label + (2.0f + icon));
  // The middle bracket adds up to 64U between grid and dock, and the last one is the grid top.
  // hit_test takes off the same amounts, so both must stay equal. At 480 × 960 and scale 1 this
  // leaves about 728, which holds 6 rows of 82.
  float a = fw(h) - 2.0f * (16.0f * u) - 1.225f * icon - (2.0f * (12.0f * u) + 8.0f * u + 2.0f * (16.0f * u)) -
            (28.0f * s + 2.0f * (16.0f * u));
  a = max_or(a, cell_h, cell_h);
  std::uint32_t rows = count_u32((gap_x + a) / (gap_x + cell_h));
  if (rows < 1) rows = 1;
  float gap_y = gap_x;
  if (rows >= 2) gap_y = max_or((a - static_cast<float>(rows) * cell_h) / static_cast<float>(rows - 1), gap_x, gap_x);
  return {5, rows, icon, cell_h, gap_x, gap_y};
}

// Needs at least one column, as the unsigned columns - 1 would wrap; landscape gives two or more
// and portrait five.
float grid_width(const GridMetrics& m) {
  return static_cast<float>(m.columns) * m.cell_w + static_cast<float>(m.columns - 1) * m.gap_x;
}

// The landscape dock bar's icon before it is made a whole number.
float bar_icon(float cell_w, float s) { return max_or(round_f(0.6f * cell_w), 40.0f * s, 40.0f * s); }

// Rounding at the far edge can produce an index equal to the count, so the result is held to the
// last cell.
std::uint32_t clamp_index(float v, std::uint32_t count) {
  std::uint32_t i = count_u32(v);
  return count == 0 ? 0 : (i > count - 1 ? count - 1 : i);
}

}  // namespace

HomeLayout home_layout(config::DisplayMode mode, std::optional<bool> mobile_hint, std::uint32_t w, std::uint32_t h) {
  switch (mode) {
    case config::DisplayMode::Desktop:
      return HomeLayout::Desktop;
    case config::DisplayMode::Mobile:
      return HomeLayout::Paged;
    case config::DisplayMode::Auto:
      break;
  }
  if (mobile_hint) return *mobile_hint ? HomeLayout::Paged : HomeLayout::Desktop;
  return w > h ? HomeLayout::Desktop : HomeLayout::Paged;
}

float scale_unit(float scale) { return scale > 1.0f ? scale : 1.0f; }

float surface_text_px(float px, float scale) { return px / scale_unit(scale); }

// A zero width counts as 1 to keep the unit above zero, because landscape_columns divides by it.
float orientation_unit(std::uint32_t w, std::uint32_t h, float scale) {
  if (w > h) return scale_unit(scale);
  return fw(w > 0 ? w : 1) / 480.0f;
}

GridMetrics grid_metrics(std::uint32_t w, std::uint32_t h, bool is_landscape, float scale) {
  return is_landscape ? landscape(w, h, scale).metrics : portrait(w, h, scale);
}

GridBand grid_band(std::uint32_t w, std::uint32_t h, bool is_landscape, float scale) {
  const float u = orientation_unit(w, h, scale);
  float margin = 0;
  float band = 0;
  if (is_landscape) {
    margin = 12.0f * u;
    band = landscape(w, h, scale).dock_band;
  } else {
    margin = 16.0f * u;
    band = 1.225f * round_f(0.13f * fw(w));
  }
  const float content_bottom = fw(h) - 2.0f * margin;
  return {content_bottom - band, content_bottom};
}

float grid_top(std::uint32_t w, std::uint32_t h, bool is_landscape, float scale) {
  (void)h;
  const float s = scale_unit(scale);
  const float margin = is_landscape ? 12.0f * s : 16.0f * fw(w > 0 ? w : 1) / 480.0f;
  return 2.0f * margin + 28.0f * s;
}

std::uint32_t landscape_dock_icon(float cell_w, float scale) {
  return saturate_cast<std::uint32_t>(bar_icon(cell_w, scale_unit(scale)));
}

float landscape_dock_band(std::uint32_t w, std::uint32_t h, float scale) { return landscape(w, h, scale).dock_band; }

GridHit hit_test(std::uint32_t w, std::uint32_t h, std::size_t dock_len, float x, float y, float scale) {
  if (w == 0 || h == 0) return hit::Outside{};
  const bool is_landscape = w > h;
  const float s = scale_unit(scale);
  const GridBand band = grid_band(w, h, is_landscape, scale);
  const GridMetrics m = grid_metrics(w, h, is_landscape, scale);

  // The dock band is tested first and reaches down to the surface's bottom edge, margins included.
  // In portrait its whole width counts as the dock.
  if (band.grid_bottom <= y && y <= fw(h)) {
    if (!is_landscape) return hit::Dock{};
    const float icon = bar_icon(m.cell_w, s);
    const float len = static_cast<float>(dock_len);
    // The launcher button adds one icon to the items. Four items with a 51 pixel icon at scale 1
    // make 5 × 51 + 4 × 14 + 20 = 331.
    const float bar = (len + 1.0f) * icon + len * (14.0f * s) + 2.0f * (10.0f * s);
    const float left = (fw(w) - bar) / 2.0f;
    if (left <= x && x <= left + bar) return hit::Dock{};
    return hit::Outside{};
  }

  const float g = grid_width(m);
  const float left = max0(fw(w) - g) / 2.0f;
  const float top = grid_top(w, h, is_landscape, scale);
  const float bottom = is_landscape ? band.grid_bottom : band.grid_bottom - 64.0f * fw(w) / 480.0f;
  // Written as a negated conjunction so that a NaN coordinate lands outside.
  if (!(left <= x && x < left + g && top <= y && y < bottom)) return hit::Outside{};
  // Dividing by the pitch gives a gap to the cell on its left or above. At 1920 × 1080 and scale
  // 1, x = 200 is just past column 1 and (200 - 24) / 89.33 still gives 1.
  return hit::Cell{clamp_index((x - left) / (m.cell_w + m.gap_x), m.columns),
                   clamp_index((y - top) / (m.cell_h + m.gap_y), m.rows)};
}

std::optional<std::size_t> dock_insert_index(std::uint32_t w, std::uint32_t h, std::size_t dock_len, bool check_room,
                                             bool is_landscape, float x, float y, float scale) {
  if (!is_landscape) return std::nullopt;
  const float u = orientation_unit(w, h, scale);
  const Landscape l = landscape(w, h, scale);
  const float d = l.dock_icon;
  if (fw(h) - 2.0f * (12.0f * u) - (1.225f * d + 0.25f * d + 0.225f * d) > y) return std::nullopt;

  const float icon = bar_icon(l.metrics.cell_w, scale_unit(scale));
  const float p = 14.0f * u;
  const float q = 10.0f * u;
  const float len = static_cast<float>(dock_len);
  const float bar = (len + 1.0f) * icon + len * p + 2.0f * q;
  const float left = (fw(w) - bar) / 2.0f;
  if (x < left || x > left + bar) return std::nullopt;
  // Measures the bar as it would be with one more item, the same limit dock_capacity solves for.
  if (check_room && (len + 2.0f) * icon + (len + 1.0f) * p + 2.0f * q > grid_width(l.metrics)) return std::nullopt;

  const float first = (fw(w) - ((len + 1.0f) * icon + len * p)) / 2.0f + icon + p;
  const float pitch = p + icon;
  // Half a pitch is added so the slot changes midway between the left edges of neighbouring items.
  // With first = 869.5 and a pitch of 65, x = 900 gives 0 and x = 940 gives 1. Points over the
  // launcher button come out as 0.
  const std::uint64_t slot = count_u64((x - first + pitch / 2.0f) / pitch);
  return static_cast<std::size_t>(slot > dock_len ? dock_len : slot);
}

std::size_t dock_capacity(std::uint32_t w, std::uint32_t h, float scale) {
  if (w <= h) return 5;
  const float s = scale_unit(scale);
  const GridMetrics m = landscape(w, h, scale).metrics;
  const float icon = bar_icon(m.cell_w, s);
  // The bar width equation solved for the item count: the launcher icon and both paddings come
  // off, and each item costs an icon and a gap.
  const std::uint64_t n = count_u64((grid_width(m) - icon - 2.0f * (10.0f * s)) / (icon + 14.0f * s));
  return static_cast<std::size_t>(n < 1 ? 1 : n);
}

std::uint32_t paged_dock_slots(std::uint32_t w, std::uint32_t h, bool is_landscape, std::size_t items, float scale) {
  const std::uint32_t columns = grid_metrics(w, h, is_landscape, scale).columns;
  const std::size_t shown = std::min(items, dock_capacity(w, h, scale));
  return std::max(columns, static_cast<std::uint32_t>(std::min<std::size_t>(shown, UINT32_MAX)));
}

float paged_side_padding(std::uint32_t w, bool landscape, float scale) {
  return landscape ? 24.0f * scale_unit(scale) : round_f(0.0583f * fw(w));
}

PagedDock paged_dock(std::uint32_t w, std::uint32_t h, bool landscape, std::size_t items, float scale) {
  const GridMetrics m = grid_metrics(w, h, landscape, scale);
  PagedDock d;
  d.padding = paged_side_padding(w, landscape, scale);
  d.slots = paged_dock_slots(w, h, landscape, items, scale);
  d.gap = m.gap_x;
  const float avail = max0(fw(w) - 2.0f * d.padding);
  d.slot = max0(avail - static_cast<float>(d.slots - 1) * d.gap) / static_cast<float>(d.slots);
  // Whole pixels are used only when the slots outnumber the columns. With 27 items on 21 columns
  // at width 1920, a slot is 65.48 and the cell 65.
  d.cell = d.slots > m.columns ? std::min(m.cell_w, std::floor(d.slot)) : m.cell_w;
  return d;
}

CellSizes cell_sizes(std::uint32_t w, std::uint32_t h, bool is_landscape, float scale) {
  const GridMetrics m = grid_metrics(w, h, is_landscape, scale);
  if (is_landscape) {
    const float s = scale_unit(scale);
    const float icon = max_or(round_f(0.72f * m.cell_w), 40.0f * s, 40.0f * s);
    // The label size and text size stay unscaled because the toolkit multiplies text by the scale;
    // the gap is a plain length and is scaled here.
    return {saturate_cast<std::uint32_t>(icon), 10.0f, 8.0f * s, 10.0f};
  }
  const float label = round_f(0.0187f * fw(w));
  return {saturate_cast<std::uint32_t>(m.cell_w), label, label / 2.0f, surface_text_px(label, scale)};
}

StripPlacement strip_placement(std::uint32_t image_w, std::uint32_t image_h, std::size_t pages, std::uint32_t w,
                               std::uint32_t h, float position) {
  const float iw = image_h != 0 ? fw(image_w) * fw(h) / fw(image_h) : fw(w);
  const float n = static_cast<float>(pages > 1 ? pages : 1);
  const float quarter = 0.25f * fw(w);
  const float spare = max0(iw - n * fw(w)) / 2.0f;
  // Half the image width beyond n screens is hidden on each side, up to a quarter of a screen.
  const float margin = std::isnan(spare) ? quarter : (spare < quarter ? spare : quarter);
  const float travel = iw - 2.0f * margin;
  // A wide enough image moves one screen per page; otherwise its spare width is shared over the n
  // - 1 steps. An image drawn 1200 wide on a 500 wide surface with 3 pages moves 350 per page, so
  // its right edge meets the screen's on the last.
  const float shift = travel >= n * fw(w) ? fw(w) : max0(travel - fw(w)) / (n - 1.0f > 1.0f ? n - 1.0f : 1.0f);
  return {iw, -(shift * position + margin)};
}

}  // namespace halvoris::homescreen::view
