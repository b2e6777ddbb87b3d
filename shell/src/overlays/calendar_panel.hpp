#pragma once
// The calendar panel: one month as a card at the top of the screen, below the status strip, with
// buttons for the month before and after. It only shows dates; days cannot be picked.
#include <cstdint>
#include <optional>

#include "overlays/calendar.hpp"
#include "ovk/element.hpp"

namespace halvoris::overlays::calendar {

struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  bool operator==(const Date&) const = default;
};

// What the month view is built from.
struct MonthView {
  std::optional<float> width;  // px; none: the fixed text sizes
  // The output scale. The card's text sizes, gaps, paddings, corners and arrows are lengths of one
  // design, drawn at that many pixels per unit: the toolkit scales the texts by it, the card the rest.
  float scale = 1;
  Date today;
  Date selected;
  YearMonth view;  // month as stored: 0 and above 12 are brought into range
  std::uint8_t first_weekday = kMonday;
};

// Text sizes and the header height, from the view's width.
struct Sizes {
  float weekday = 12;
  float day = 14;
  float title = 16;
  float header = 34;  // max(title + 16, 34)
  bool operator==(const Sizes&) const = default;
};
[[nodiscard]] Sizes sizes_for(std::optional<float> width);

// The card's width on a W × H surface: all of W in portrait, 0.3 W otherwise (a square included).
[[nodiscard]] float panel_width(std::uint32_t w, std::uint32_t h);

// The card: header with month arrows, weekday names, 42 day cells.
[[nodiscard]] ovk::Element month_view(const MonthView& v);

// The overlay's view: the card centred at the top, moved down below the status strip.
[[nodiscard]] ovk::Element panel_view(const MonthView& v, std::uint32_t output_scale);

}  // namespace halvoris::overlays::calendar
