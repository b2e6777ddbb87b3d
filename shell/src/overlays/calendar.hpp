#pragma once
// The calendar panel's month arithmetic: which month is shown, its neighbours, its length and where its
// first day falls in a grid of six weeks.
#include <array>
#include <cstdint>
#include <optional>

#include "message.hpp"

namespace halvoris::overlays {

// The month-change message of the panel's previous and next buttons.
[[nodiscard]] Message calendar_month_message(std::int32_t year, std::uint8_t month);

namespace calendar {

struct YearMonth {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1 to 12
  bool operator==(const YearMonth&) const = default;
};

inline constexpr std::uint8_t kMonday = 1;  // weekdays count from 0 = Sunday
inline constexpr std::size_t kCells = 42;   // six weeks, whatever the month

// The stored month as shown: 0 is taken as January, anything above 12 as December.
[[nodiscard]] std::uint8_t shown_month(std::uint8_t month);

// The month before and after (the year saturates at the ends of its range).
[[nodiscard]] YearMonth previous_month(YearMonth ym);
[[nodiscard]] YearMonth next_month(YearMonth ym);

// Gregorian: divisible by 4 and not by 100, or divisible by 400.
[[nodiscard]] bool is_leap_year(std::int32_t year);
[[nodiscard]] std::uint8_t days_in_month(YearMonth ym);

// Weekday of the month's first day, 0 = Sunday.
[[nodiscard]] std::uint8_t first_weekday(YearMonth ym);

// Blank cells before day 1 in a week that starts on `week_start`.
[[nodiscard]] std::uint8_t leading_blanks(YearMonth ym, std::uint8_t week_start = kMonday);

// The 42 cells: the day number, or none for a blank before or after the month.
[[nodiscard]] std::array<std::optional<std::uint8_t>, kCells> month_cells(YearMonth ym,
                                                                          std::uint8_t week_start = kMonday);

}  // namespace calendar
}  // namespace halvoris::overlays
