/*
 * Does the month arithmetic behind the calendar grid, without reading any clock. Months are
 * stepped as one running number, and first_weekday, leading_blanks and month_cells build on each
 * other to place the days. Month numbers pass through shown_month first, so a stored 0 or 13 still
 * gives a usable month.
 */
#include "overlays/calendar.hpp"

#include <algorithm>
#include <limits>

namespace halvoris::overlays {

Message calendar_month_message(std::int32_t year, std::uint8_t month) {
  return message::CalendarShowMonth{month, year};
}

namespace calendar {

namespace {

// Floor division and a remainder that is never negative, as month and weekday sums need.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division rounds toward zero, so -1 / 12 gives 0; the differing signs bring it down to -1, and
  // floor_mod then gives 11.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Takes months counted from 0 at January of year 0: 24299 is 12 * 2024 + 11, December 2024.
YearMonth from_index(std::int64_t n) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  const std::int64_t year = floor_div(n, 12);
  if (year < lo) return {static_cast<std::int32_t>(lo), 1};
  if (year > hi) return {static_cast<std::int32_t>(hi), 12};
  return {static_cast<std::int32_t>(year), static_cast<std::uint8_t>(floor_mod(n, 12) + 1)};
}

}  // namespace

std::uint8_t shown_month(std::uint8_t month) { return std::clamp<std::uint8_t>(month, 1, 12); }

YearMonth previous_month(YearMonth ym) {
  const std::int64_t n = 12 * static_cast<std::int64_t>(ym.year) + shown_month(ym.month);
  // The sum is one-based: January 2025 gives 24301, and minus 2 is December 2024. Left as it is,
  // it already names the next month.
  return from_index(n - 2);
}

YearMonth next_month(YearMonth ym) {
  const std::int64_t n = 12 * static_cast<std::int64_t>(ym.year) + shown_month(ym.month);
  return from_index(n);
}

bool is_leap_year(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint8_t days_in_month(YearMonth ym) {
  switch (shown_month(ym.month)) {
    case 2: return is_leap_year(ym.year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
  }
}

std::uint8_t first_weekday(YearMonth ym) {
  // Zeller's congruence, January and February counted as months 13 and 14 of the year before; its
  // 0 is Saturday.
  std::int64_t m = shown_month(ym.month);
  std::int64_t y = ym.year;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const std::int64_t k = floor_mod(y, 100);
  const std::int64_t j = floor_div(y, 100);
  // March 2024 has k = 24 and j = 20: 1 + 10 + 24 + 6 + 5 + 100 = 146, and 146 mod 7 is 6, Friday;
  // the shift below makes that 5.
  const std::int64_t h = floor_mod(1 + (13 * (m + 1)) / 5 + k + k / 4 + floor_div(j, 4) + 5 * j, 7);
  return static_cast<std::uint8_t>((h + 6) % 7);
}

std::uint8_t leading_blanks(YearMonth ym, std::uint8_t week_start) {
  // Friday (5) in a week from Monday (1) leaves 4 blanks; Sunday gives -1, which wraps to 6.
  return static_cast<std::uint8_t>(floor_mod(static_cast<std::int64_t>(first_weekday(ym)) - week_start, 7));
}

std::array<std::optional<std::uint8_t>, kCells> month_cells(YearMonth ym, std::uint8_t week_start) {
  std::array<std::optional<std::uint8_t>, kCells> cells{};
  const int lead = leading_blanks(ym, week_start);
  const int len = days_in_month(ym);
  for (int i = 0; i < static_cast<int>(kCells); ++i) {
    // At most 6 blanks and 31 days make 37, so a month always fits the 42 cells.
    const int day = i - lead + 1;
    if (day >= 1 && day <= len) cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(day);
  }
  return cells;
}

}  // namespace calendar
}  // namespace halvoris::overlays
