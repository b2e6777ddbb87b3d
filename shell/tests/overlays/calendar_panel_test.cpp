// The calendar panel's tree: sizes from the width, the month shown, its arrows' messages, the 42 cells
// and today's highlight.
#include <gtest/gtest.h>

#include <cmath>

#include "overlays/calendar_panel.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::overlays::calendar {
namespace {

namespace m = message;
namespace tree = testing::tree;

// A row of the size table. No width at all is a case of its own, and must give the same sizes as a
// 1080 wide phone.
struct SizeCase {
  const char* name;
  std::optional<float> width;
  Sizes want;
};

class CalendarSizes : public ::testing::TestWithParam<SizeCase> {};

// The fields are compared one by one with a tolerance, since the narrow case expects quotients
// such as 144 / 14 that a float can't hold exactly.
TEST_P(CalendarSizes, FollowTheWidthWithinTheirBounds) {
  const auto got = sizes_for(GetParam().width);
  const auto& w = GetParam().want;
  EXPECT_NEAR(got.weekday, w.weekday, 1e-3);
  EXPECT_NEAR(got.day, w.day, 1e-3);
  EXPECT_NEAR(got.title, w.title, 1e-3);
  EXPECT_NEAR(got.header, w.header, 1e-3);
}

// For Narrow200, 200 less 16 of padding a side is 168, and six gaps of 4 between seven columns
// leave 144. A cell is then 20.57 wide and the weekday size half of that, 10.29, while the day
// size has already stopped at 8. Tiny40 gives the lower bounds 8, 8 and 10; the header stays 34 in
// every row.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarSizes,
    ::testing::Values(SizeCase{"NoWidth", std::nullopt, {12, 14, 16, 34}},
                      SizeCase{"Phone1080", 1080.0f, {12, 14, 16, 34}},
                      // inner 168, cell 144 / 7: weekday names shrink, the title follows the inner width.
                      SizeCase{"Narrow200", 200.0f, {144.0f / 14.0f, 8, 116.0f / 9.8f, 34}},
                      // So narrow that every size sits at its lower bound.
                      SizeCase{"Tiny40", 40.0f, {8, 8, 10, 34}}),
    [](const auto& i) { return std::string(i.param.name); });

// A screen size and the panel width expected for it.
struct WidthCase {
  const char* name;
  std::uint32_t w, h;
  float want;
};

class CalendarWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(CalendarWidth, WholeWidthInPortraitElseThreeTenths) {
  EXPECT_FLOAT_EQ(panel_width(GetParam().w, GetParam().h), GetParam().want);
}

// Only a screen taller than wide gets the whole width: 1080 x 2340 gives 1080, while 1920 x 1080
// gives 0.3 x 1920 = 576. The square case settles the tie, 1000 x 1000 giving 300 like a landscape
// screen.
INSTANTIATE_TEST_SUITE_P(Table, CalendarWidth,
                         ::testing::Values(WidthCase{"Portrait", 1080, 2340, 1080.0f},
                                           WidthCase{"Landscape", 1920, 1080, 576.0f},
                                           WidthCase{"Square", 1000, 1000, 300.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

// Builds the input of month_view without a running shell. Today is fixed at 16 December 2026, so
// no result depends on the day the tests run, and the month goes in as given, so that 0 and 13
// reach the view unchanged.
MonthView view_of(YearMonth ym, Date today = {2026, 12, 16}) {
  MonthView v;
  v.width = 400.0f;
  v.today = today;
  v.selected = today;
  v.view = ym;
  return v;
}

// The arrows are compared as whole messages. CalendarShowMonth takes the month first and YearMonth
// the year first, so the two brace lists of one row read in opposite orders.
struct ShownCase {
  const char* name;
  YearMonth stored;
  const char* title;
  Message previous, next;
};

class CalendarShown : public ::testing::TestWithParam<ShownCase> {};

// The title has to be the first text of the tree and the previous arrow has to come before the
// next one, because texts and presses are both compared by position.
TEST_P(CalendarShown, TitleAndTheArrowsMonths) {
  testing::ShellHarness h;  // the test theme: no catalogue icons
  h.start();
  const auto view = month_view(view_of(GetParam().stored));
  const auto texts = tree::texts(view);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], GetParam().title);
  EXPECT_EQ(tree::presses(view), (std::vector<Message>{GetParam().previous, GetParam().next}));
  // Without the theme's arrow icons the buttons show the glyphs.
  const auto buttons = tree::all<ovk::element::Button>(view);
  // Stops here on a wrong count, since the lines below index both buttons.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(tree::label(*buttons[0]), "‹");
  EXPECT_EQ(tree::label(*buttons[1]), "›");
}

// The arrows carry the year along: from January 2025 back to December 2024, from December 2025 on
// to January 2026. A stored month out of range is first pulled to the nearest real one, so {2026,
// 0} has the title and the arrows of January 2026, and {2026, 13} those of December.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarShown,
    ::testing::Values(
        ShownCase{"January2025", {2025, 1}, "January 2025", m::CalendarShowMonth{12, 2024}, m::CalendarShowMonth{2, 2025}},
        ShownCase{"December2025", {2025, 12}, "December 2025", m::CalendarShowMonth{11, 2025}, m::CalendarShowMonth{1, 2026}},
        ShownCase{"MonthZeroIsJanuary", {2026, 0}, "January 2026", m::CalendarShowMonth{12, 2025}, m::CalendarShowMonth{2, 2026}},
        ShownCase{"Month13IsDecember", {2026, 13}, "December 2026", m::CalendarShowMonth{11, 2026}, m::CalendarShowMonth{1, 2027}}),
    [](const auto& i) { return std::string(i.param.name); });

// The second wrapping grid holds the day cells.
const ovk::element::WrapGrid& day_grid(const ovk::Element& view) {
  // The vector is local, but its pointers lead into the tree of view, so the returned reference
  // holds for as long as the caller keeps that view. That is why the tests store the view in a
  // variable first.
  const auto grids = tree::all<ovk::element::WrapGrid>(view);
  EXPECT_EQ(grids.size(), 2u);
  return *grids.at(1);
}

// Leading is the number of blank cells before day 1, which is also the grid index of day 1.
struct CellsCase {
  const char* name;
  YearMonth ym;
  std::size_t leading, days;
};

class CalendarCells : public ::testing::TestWithParam<CellsCase> {};

// The grid has six rows of seven whatever the month, so its height doesn't change from month to
// month. A day is a Container and a blank a Spacer; the blanks have to be there as children, or
// the days after them would slide into the wrong column.
TEST_P(CalendarCells, FortyTwoCellsWithBlanksAroundTheDays) {
  const auto view = month_view(view_of(GetParam().ym));
  const auto& grid = day_grid(view);
  ASSERT_EQ(grid.children.size(), 42u);
  EXPECT_EQ(grid.columns, 7u);
  for (std::size_t i = 0; i < grid.children.size(); ++i) {
    const bool day = i >= GetParam().leading && i < GetParam().leading + GetParam().days;
    const auto* c = grid.children[i].as<ovk::element::Container>();
    ASSERT_EQ(c != nullptr, day) << "cell " << i;
    if (!day) {
      EXPECT_NE(grid.children[i].as<ovk::element::Spacer>(), nullptr) << "cell " << i;
      continue;
    }
    // With 6 leading blanks, cell 6 reads "1" and cell 36 reads "31"; cells 37 to 41 are blank
    // again.
    EXPECT_EQ(c->child->as<ovk::element::Text>()->text, std::to_string(i - GetParam().leading + 1));
  }
}

// October 2023 reaches furthest into the grid, to cell 36. February 2100 has 28 days because a
// century year not divisible by 400 is no leap year.
INSTANTIATE_TEST_SUITE_P(Table, CalendarCells,
                         ::testing::Values(CellsCase{"StartsOnMonday", {2024, 1}, 0, 31},
                                           CellsCase{"StartsOnSunday31Days", {2023, 10}, 6, 31},
                                           CellsCase{"LeapFebruary", {2024, 2}, 3, 29},
                                           CellsCase{"February2100", {2100, 2}, 0, 28}),
                         [](const auto& i) { return std::string(i.param.name); });

// The first of the two grids is the row of names. It is wrapped in an Element of its own so that
// the texts collected are its seven letters and not the day numbers too.
TEST(CalendarPanel, WeekdayNamesStartOnMonday) {
  const auto view = month_view(view_of({2026, 12}));
  const auto grids = tree::all<ovk::element::WrapGrid>(view);
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_EQ(tree::texts(ovk::Element(*grids[0])), (std::vector<std::string>{"M", "T", "W", "T", "F", "S", "S"}));
}

// A month to show while today stays 16 December 2026.
struct TodayCase {
  const char* name;
  YearMonth ym;
  bool highlighted;
};

class CalendarToday : public ::testing::TestWithParam<TodayCase> {};

// A background is what marks a cell. The texts of all marked cells are gathered and compared as a
// list, so a missing mark and a second one both fail.
TEST_P(CalendarToday, OnlyTodayOfTheCurrentMonthIsMarked) {
  const auto pal = ovk::theme::palette();
  const auto view = month_view(view_of(GetParam().ym));
  std::vector<std::string> marked;
  for (const auto& cell : day_grid(view).children) {
    const auto* c = cell.as<ovk::element::Container>();
    if (!c || !c->background) continue;
    EXPECT_EQ(tree::solid_color(c->background), pal.accent);
    EXPECT_EQ(c->child->as<ovk::element::Text>()->color, pal.surface);
    marked.push_back(c->child->as<ovk::element::Text>()->text);
  }
  EXPECT_EQ(marked, GetParam().highlighted ? std::vector<std::string>{"16"} : std::vector<std::string>{});
}

// December 2025 shares the month number with today, so comparing the month without the year would
// mark its 16th.
INSTANTIATE_TEST_SUITE_P(Table, CalendarToday,
                         ::testing::Values(TodayCase{"ThisMonth", {2026, 12}, true},
                                           TodayCase{"MonthBefore", {2026, 11}, false},
                                           TodayCase{"SameMonthOtherYear", {2025, 12}, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// Goes through the messages rather than a hand-made MonthView: the calendar opens on the current
// month, then CalendarShowMonth moves it to March 2027, and the overlay has to show that stored
// month. The screen is portrait, hence the bound of the whole 1080.
TEST(CalendarPanel, TheOverlayShowsTheStoredMonthBelowTheStatusStrip) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340, 2.0f);
  s.scale = 2;
  h.turn(m::ToggleCalendar{});
  ASSERT_TRUE(s.calendar_open);
  h.turn(m::CalendarShowMonth{3, 2027});
  const auto view = overlays::calendar_view(s);
  const auto* stack = view.as<ovk::element::Stack>();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children.size(), 1u);
  const auto& placement = stack->children[0].placement;
  EXPECT_EQ(placement.h_align, ovk::HAlign::Center);
  EXPECT_EQ(placement.v_align, ovk::VAlign::Start);
  EXPECT_EQ(placement.offset, (ovk::StackOffset{0, 56}));
  const auto* bound = stack->children[0].element.as<ovk::element::Container>();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->max_width, 1080.0f);
  EXPECT_EQ(tree::texts(view).at(0), "March 2027");
}

// At output scale 3 the toolkit draws the texts three times as large: the card's gaps, paddings and
// corners grow with them, and its text sizes are those of a third of the width.
TEST(CalendarPanel, TheCardGrowsWithTheScaleAsItsTextsDo) {
  // Width and scale grow together, so width over scale is 360 both times and the text sizes must
  // come out equal, 16 and 14. The lengths in px do grow: at 3 the card padding is 48, the gap 12
  // and a cell's corner 54.
  for (const float k : {1.0f, 3.0f}) {
    SCOPED_TRACE(k);
    MonthView v = view_of({2026, 12});
    v.width = 360.0f * k;
    v.scale = k;
    const auto view = month_view(v);
    // The view's outer container only holds the card, which is the container inside it.
    const auto* card = view.as<ovk::element::Container>()->child->as<ovk::element::Container>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->padding_top, ovk::Length::px(16 * k));
    EXPECT_EQ(card->radii, ovk::CornerRadii::all(16 * k));
    EXPECT_EQ(day_grid(view).column_spacing, ovk::Length::px(4 * k));
    const auto texts = tree::all<ovk::element::Text>(view);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0]->size, ovk::Length::px(16)) << "the title";
    for (const auto& cell : day_grid(view).children) {
      if (const auto* c = cell.as<ovk::element::Container>()) {
        EXPECT_EQ(c->padding_top, ovk::Length::px(8 * k));
        EXPECT_EQ(c->radii, ovk::CornerRadii::all(18 * k));
        EXPECT_EQ(c->child->as<ovk::element::Text>()->size, ovk::Length::px(14));
      }
    }
  }
}

// The names come from the toolkit's table, in the language start-up chose for the shell.
TEST(CalendarPanel, InGermanTheMonthAndTheWeekdayLettersAreGerman) {
  // Declared before the harness, so the locale is in place when start() runs and is released only
  // after the harness has gone.
  testing::LocaleFrom german("de_DE.UTF-8");
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  h.turn(m::ToggleCalendar{});  // opens on today, 16 December 2026
  ASSERT_TRUE(s.calendar_open);
  const auto view = overlays::calendar_view(s);
  EXPECT_EQ(tree::texts(view).at(0), "Dezember 2026");
  const auto grids = tree::all<ovk::element::WrapGrid>(view);
  ASSERT_EQ(grids.size(), 2u);
  // Tuesday and Thursday are D here, Dienstag and Donnerstag, where the English row has T.
  EXPECT_EQ(tree::texts(ovk::Element(*grids[0])),
            (std::vector<std::string>{"M", "D", "M", "D", "F", "S", "S"}));
}

}  // namespace
}  // namespace halvoris::overlays::calendar
