/*
 * Checks the calendar's date arithmetic on plain values, with no shell or view. One table takes a
 * month through its length, its first weekday, its leading blanks and the cells built from them,
 * so that the four results have to agree with each other. A second table steps a month back and
 * forward, across year ends and at the limits of the year's integer type. Months 0 and 13 appear
 * in both tables and count as January and December.
 */
#include "overlays/calendar.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvoris::overlays::calendar {
namespace {

struct MonthCase {
  const char* label;
  YearMonth ym;
  std::uint8_t days;
  std::uint8_t first;  // 0 = Sunday
  std::uint8_t blanks;  // weeks starting on Monday
};

class MonthTest : public ::testing::TestWithParam<MonthCase> {};

// The weekday counts from Sunday and the blanks from Monday, so blanks are (first + 6) % 7:
// Thursday, 4, gives 3 and Sunday, 0, gives 6.
TEST_P(MonthTest, LengthFirstDayAndCells) {
  const auto& c = GetParam();
  EXPECT_EQ(days_in_month(c.ym), c.days);
  EXPECT_EQ(first_weekday(c.ym), c.first);
  EXPECT_EQ(leading_blanks(c.ym), c.blanks);

  const auto cells = month_cells(c.ym);
  std::size_t days = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i < c.blanks || i >= c.blanks + c.days) {
      EXPECT_EQ(cells[i], std::nullopt) << "cell " << i;
    } else {
      EXPECT_EQ(cells[i], i - c.blanks + 1) << "cell " << i;
      ++days;
    }
  }
  // The loop runs only over the cells there are, so a list too short for the month would pass it;
  // the count catches that.
  EXPECT_EQ(days, c.days);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, MonthTest,
    ::testing::Values(
        MonthCase{"feb_2024_leap", {2024, 2}, 29, 4, 3}, MonthCase{"feb_2100_not_leap", {2100, 2}, 28, 1, 0},
        MonthCase{"feb_2000_leap", {2000, 2}, 29, 2, 1}, MonthCase{"feb_2023", {2023, 2}, 28, 3, 2},
        MonthCase{"starts_monday_no_blanks", {2024, 1}, 31, 1, 0},
        MonthCase{"starts_tuesday", {2024, 10}, 31, 2, 1}, MonthCase{"starts_wednesday", {2025, 1}, 31, 3, 2},
        MonthCase{"starts_thursday", {2024, 8}, 31, 4, 3}, MonthCase{"starts_friday", {2024, 11}, 30, 5, 4},
        MonthCase{"starts_saturday", {2024, 6}, 30, 6, 5},
        // 31 days from a Sunday: 6 blanks, 37 cells used, 5 blank at the end.
        MonthCase{"starts_sunday_fills_37", {2024, 12}, 31, 0, 6},
        MonthCase{"september", {2025, 9}, 30, 1, 0}, MonthCase{"year_1", {1, 1}, 31, 1, 0},
        MonthCase{"before_year_1", {0, 3}, 31, 3, 2},
        MonthCase{"month_0_is_january", {2025, 0}, 31, 3, 2},
        MonthCase{"month_13_is_december", {2024, 13}, 31, 0, 6}),
    [](const auto& info) { return std::string(info.param.label); });

// A month with both its neighbours.
struct StepCase {
  const char* label;
  YearMonth from;
  YearMonth previous;
  YearMonth next;
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, MovesAcrossYears) {
  EXPECT_EQ(previous_month(GetParam().from), GetParam().previous);
  EXPECT_EQ(next_month(GetParam().from), GetParam().next);
}

// Year 0 exists here, between -1 and 1. At either limit the step stays on the same month instead
// of overflowing. The lowest year is written as a subtraction because 2147483648 doesn't fit an
// int literal.
INSTANTIATE_TEST_SUITE_P(
    Calendar, StepTest,
    ::testing::Values(StepCase{"january", {2025, 1}, {2024, 12}, {2025, 2}},
                      StepCase{"december", {2025, 12}, {2025, 11}, {2026, 1}},
                      StepCase{"midyear", {2025, 6}, {2025, 5}, {2025, 7}},
                      StepCase{"month_0_as_january", {2025, 0}, {2024, 12}, {2025, 2}},
                      StepCase{"month_13_as_december", {2025, 13}, {2025, 11}, {2026, 1}},
                      StepCase{"across_year_0", {0, 1}, {-1, 12}, {0, 2}},
                      StepCase{"negative_year", {-1, 12}, {-1, 11}, {0, 1}},
                      StepCase{"saturates_at_the_last_year", {2147483647, 12}, {2147483647, 11}, {2147483647, 12}},
                      StepCase{"saturates_at_the_first_year", {-2147483647 - 1, 1}, {-2147483647 - 1, 1},
                               {-2147483647 - 1, 2}}),
    [](const auto& info) { return std::string(info.param.label); });

// The rule of 4, 100 and 400 holds below year 1 too: 0 and -4 are leap years, -100 is not.
TEST(Calendar, LeapYears) {
  for (auto [year, leap] : {std::pair{2024, true}, {2023, false}, {1900, false}, {2000, true}, {2100, false},
                            {2400, true}, {0, true}, {-4, true}, {-100, false}}) {
    EXPECT_EQ(is_leap_year(year), leap) << year;
  }
}

// The function takes the year first, the message stores the month first.
TEST(Calendar, MonthMessage) {
  EXPECT_EQ(calendar_month_message(2024, 12), Message(message::CalendarShowMonth{12, 2024}));
}

}  // namespace
}  // namespace halvoris::overlays::calendar
