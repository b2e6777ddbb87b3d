// The home grid's geometry: golden values worked out from the formulas in 32-bit floats, hits at cell
// and dock edges, dock slots, and the column search on every width.
#include "homescreen/view/geometry.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace halvoris::homescreen::view {
namespace {

// Largest difference in pixels accepted for the golden floats, which are written with at most five
// decimals. Column and row counts are compared exactly, because a slip there means a whole column
// or row too many or too few.
constexpr float kTol = 0.005f;

// One surface and the metrics it must give. The orientation is an input of its own, not derived
// from w and h, so a row has to set a flag that matches its size.
struct MetricsCase {
  std::uint32_t w, h;
  float scale;
  bool landscape;
  GridMetrics want;
  // Where the band under the grid starts and where it ends. On the 480x960 phone the rows stop 64
  // px above grid_bottom: 60 + 6 × 82 + 5 × 47.21 = 788.05 against 852.05. At 1920x1080 they run
  // right down to it: 52 + 10 × 85.333 + 9 × 7.107 = 969.3.
  float grid_bottom, content_bottom;
};

// Builds the test name from the inputs. GoogleTest wants every name in a suite to be unique and
// free of dots, so the scale is multiplied by ten and cut to an integer: 1.5 becomes
// "2400x1080_scale15_landscape". Two rows that differ only beyond the first decimal of the scale,
// such as 1.2 and 1.25, would both read 12 and clash.
std::string metrics_name(const ::testing::TestParamInfo<MetricsCase>& info) {
  const auto& c = info.param;
  return fmt::format("{}x{}_scale{}_{}", c.w, c.h, static_cast<int>(c.scale * 10), c.landscape ? "landscape" : "portrait");
}

// GoogleTest finds this overload by the namespace of its argument, so it has to stay in the
// namespace of MetricsCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.w << "x" << c.h << " at " << c.scale; }

class GridMetricsTable : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(GridMetricsTable, MatchesGoldenValues) {
  const auto& c = GetParam();
  const GridMetrics m = grid_metrics(c.w, c.h, c.landscape, c.scale);
  EXPECT_EQ(m.columns, c.want.columns);
  EXPECT_EQ(m.rows, c.want.rows);
  EXPECT_NEAR(m.cell_w, c.want.cell_w, kTol);
  EXPECT_NEAR(m.cell_h, c.want.cell_h, kTol);
  EXPECT_NEAR(m.gap_x, c.want.gap_x, kTol);
  EXPECT_NEAR(m.gap_y, c.want.gap_y, kTol);
  // The band comes from a separate call with the same four inputs, so a row also pins that the two
  // functions agree on the surface they describe.
  const GridBand band = grid_band(c.w, c.h, c.landscape, c.scale);
  EXPECT_NEAR(band.grid_bottom, c.grid_bottom, kTol);
  EXPECT_NEAR(band.content_bottom, c.content_bottom, kTol);
}

// Each want lists columns, rows, cell width, cell height, column gap and row gap. A row can be
// checked by adding up the width: in portrait 5 × 62 + 4 × 28 = 422 px, centred in 480 from x =
// 29; in landscape 21 × 85.333 + 20 × 4 = 1872 px, which is 1920 less 24 px on either side.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, GridMetricsTable,
    ::testing::Values(
        // The reference phone: the grid runs from 60 to 788.05, the dock band from 852.05 to 928.
        MetricsCase{480, 960, 1, false, {5, 6, 62, 82, 28, 47.21f}, 852.05f, 928},
        MetricsCase{1080, 2340, 1, false, {5, 7, 140, 182, 63, 96.41666f}, 2096.5f, 2268},
        MetricsCase{720, 1440, 1, false, {5, 6, 94, 122, 42, 74.57f}, 1276.85f, 1392},
        // The scale only moves the status strip in portrait.
        MetricsCase{1080, 2340, 2, false, {5, 7, 140, 182, 63, 91.75f}, 2096.5f, 2268},
        MetricsCase{1080, 2400, 1, false, {5, 8, 140, 182, 63, 65.21429f}, 2156.5f, 2328},
        MetricsCase{320, 480, 1, false, {5, 4, 42, 56, 19, 30.40555f}, 407.21664f, 458.66666f},
        MetricsCase{480, 480, 1, false, {5, 2, 62, 82, 28, 84.05f}, 372.05f, 448},
        // No height at all still gives one row.
        MetricsCase{100, 0, 1, false, {5, 1, 13, 19, 6, 6}, -47.925f, -32},
        MetricsCase{1920, 1080, 1, true, {21, 10, 85.33334f, 85.33334f, 4, 7.1074f}, 969.3f, 1056},
        MetricsCase{2400, 1080, 1.5f, true, {18, 6, 123.66666f, 123.66666f, 6, 19.64f}, 918.2f, 1044},
        MetricsCase{1280, 720, 1, true, {14, 6, 84.28571f, 84.28571f, 4, 10.31714f}, 609.3f, 696},
        MetricsCase{2340, 1080, 2, true, {13, 4, 165.23077f, 165.23077f, 8, 32.92564f}, 863.7f, 1032},
        MetricsCase{1024, 600, 1, true, {11, 4, 85.09091f, 85.09091f, 4, 32.31211f}, 489.3f, 576},
        // Usable width 240: two columns are too wide and three too narrow; the search still ends.
        MetricsCase{288, 200, 1, true, {2, 1, 118, 118, 4, 4}, 55.3f, 176},
        MetricsCase{298, 200, 1, true, {3, 1, 80.66666f, 80.66666f, 4, 4}, 94.4f, 176},
        // A tiny surface keeps two columns below 80 px rather than one.
        MetricsCase{10, 5, 1, true, {2, 2, 78, 78, 4, 4}, -98.9f, -19}),
    metrics_name);

// Tries 4000 widths at each of five scales. The column and row counts use ASSERT, so the first bad
// width stops the test; the cell sizes use EXPECT and go on to report the other widths.
TEST(GridMetrics, ColumnSearchEndsOnEveryWidth) {
  // Would hang, not fail, if the search could loop; the band without an admissible count included.
  for (float scale : {1.0f, 1.25f, 1.5f, 2.0f, 3.0f}) {
    for (std::uint32_t w = 1; w <= 4000; ++w) {
      // Half the width keeps the surface wider than tall throughout, and w = 1 gives a height of
      // 0, which must still yield one row.
      const std::uint32_t h = w / 2;
      const GridMetrics m = grid_metrics(w, h, true, scale);
      ASSERT_GE(m.columns, 2u) << w;
      ASSERT_GE(m.rows, 1u) << w;
      // Landscape cells are square, unlike portrait ones such as 62 x 82.
      EXPECT_FLOAT_EQ(m.cell_w, m.cell_h);
      const float u = orientation_unit(w, h, scale);
      // The width the columns share: the surface less 24U on each side, but never under 160U. On
      // the 10 px wide surface of the table the floor applies, and two columns get (160 - 4) / 2 =
      // 78 px.
      const float usable = std::max(160.0f * u, static_cast<float>(w) - 48.0f * u);
      // Two columns of at least 80U fit: the cell lands within [80U, 112U].
      if (usable >= 248.0f * u + 1.0f) {
        // 248U is three cells of 80U with two gaps of 4U. From there on some count always lands in
        // the range, since n columns cover usable widths from 84n - 4 to 116n - 4 units and these
        // spans overlap from n = 3 up. Just below it, at 240U, two columns give 118U and three
        // give 77.3U, so the bounds cannot be asked for. The extra pixel in the condition and the
        // 0.01 here leave room for float rounding.
        EXPECT_GE(m.cell_w, 80.0f * u - 0.01f) << w << " at " << scale;
        EXPECT_LE(m.cell_w, 112.0f * u + 0.01f) << w << " at " << scale;
      }
    }
  }
  // Extreme sizes and scales end too.
  EXPECT_GE(grid_metrics(4'000'000'000u, 1, true, 1).columns, 2u);
  // With an infinite scale the sizes mean nothing, so only the end of the search and the minimum
  // of two columns are asked for. A NaN scale must behave exactly like scale 1.
  EXPECT_GE(grid_metrics(100, 10, true, std::numeric_limits<float>::infinity()).columns, 2u);
  EXPECT_EQ(grid_metrics(100, 10, true, std::numeric_limits<float>::quiet_NaN()),
            grid_metrics(100, 10, true, 1.0f));
}

// One point on a surface. The expected hit holds the kind and, for a cell, the column first and
// then the row, both from zero.
struct HitCase {
  const char* name;
  std::uint32_t w, h;
  std::size_t dock_len;
  float x, y;
  GridHit want;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTestTable : public ::testing::TestWithParam<HitCase> {};

// hit_test gets no orientation flag, so it has to work out portrait or landscape from the size
// alone. The scale is 1 in all these cases.
TEST_P(HitTestTable, FindsCellDockOrNothing) {
  const auto& c = GetParam();
  EXPECT_EQ(hit_test(c.w, c.h, c.dock_len, c.x, c.y, 1.0f), c.want);
}

// 480×960: grid 422 px wide from x = 29, rows from y = 60 with a pitch of 129.21, bottom at 788.05.
// 1920×1080: grid from x = 24 and y = 52, pitch 89.33; the dock bar is 71 px wide with no items.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTestTable,
    ::testing::Values(HitCase{"PortraitFirstCellCorner", 480, 960, 4, 29, 60, hit::Cell{0, 0}},
                      HitCase{"PortraitLeftOfGrid", 480, 960, 4, 28.9f, 60, hit::Outside{}},
                      HitCase{"PortraitAboveGrid", 480, 960, 4, 100, 59.9f, hit::Outside{}},
                      HitCase{"PortraitGapBelongsToCellBefore", 480, 960, 4, 118.9f, 189.2f, hit::Cell{0, 0}},
                      HitCase{"PortraitNextColumnStarts", 480, 960, 4, 119, 100, hit::Cell{1, 0}},
                      HitCase{"PortraitNextRowStarts", 480, 960, 4, 100, 189.3f, hit::Cell{0, 1}},
                      HitCase{"PortraitLastColumnEdge", 480, 960, 4, 450.9f, 700, hit::Cell{4, 4}},
                      HitCase{"PortraitRightOfGrid", 480, 960, 4, 451, 700, hit::Outside{}},
                      HitCase{"PortraitGridBottomIsOutside", 480, 960, 4, 100, 788.06f, hit::Outside{}},
                      HitCase{"PortraitGridBottomExactlyIsDock", 480, 960, 4, 5, 852.05f, hit::Dock{}},
                      HitCase{"PortraitSurfaceBottomIsDock", 480, 960, 0, 470, 960, hit::Dock{}},
                      HitCase{"PortraitBelowSurface", 480, 960, 4, 100, 960.1f, hit::Outside{}},
                      HitCase{"ZeroWidth", 0, 960, 4, 0, 0, hit::Outside{}},
                      HitCase{"ZeroHeight", 480, 0, 4, 0, 0, hit::Outside{}},
                      HitCase{"LandscapeFirstCell", 1920, 1080, 0, 24, 52, hit::Cell{0, 0}},
                      HitCase{"LandscapeSecondColumn", 1920, 1080, 0, 113.4f, 52, hit::Cell{1, 0}},
                      HitCase{"LandscapeLastCell", 1920, 1080, 0, 1895.9f, 969.2f, hit::Cell{20, 9}},
                      HitCase{"LandscapeEmptyDockLeftEdge", 1920, 1080, 0, 924.5f, 1000, hit::Dock{}},
                      HitCase{"LandscapeEmptyDockRightEdge", 1920, 1080, 0, 995.5f, 1000, hit::Dock{}},
                      HitCase{"LandscapeBesideEmptyDock", 1920, 1080, 0, 924.4f, 1000, hit::Outside{}},
                      // Three items widen the bar to 266 px, from x = 827.
                      HitCase{"LandscapeDockGrowsWithItems", 1920, 1080, 3, 827, 1000, hit::Dock{}},
                      HitCase{"LandscapeBesideLongerDock", 1920, 1080, 3, 826.9f, 1000, hit::Outside{}}),
    [](const auto& info) { return std::string(info.param.name); });

// One drop point on a 1920x1080 surface. An empty want means that the dock offers no slot there,
// which is different from slot 0, the place before the first item.
struct InsertCase {
  const char* name;
  std::size_t dock_len;
  bool check_room, landscape;
  float x, y;
  std::optional<std::size_t> want;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class DockInsertTable : public ::testing::TestWithParam<InsertCase> {};

// The slot changes at the middle of an item, not at its edge. With three items the first boundary
// is 902 + 65 / 2 = 934.5, so 934.4 gives 0 and 934.6 gives 1; at x = 1000, (1000 - 902) / 65 is
// about 1.51, which rounds to 2. The room check refuses a slot when the dock is at its capacity,
// here 27.
TEST_P(DockInsertTable, PicksSlot) {
  const auto& c = GetParam();
  EXPECT_EQ(dock_insert_index(1920, 1080, c.dock_len, c.check_room, c.landscape, c.x, c.y, 1.0f), c.want);
}

// 1920×1080 with three items: bar from 827 to 1093, first item slot at 902, pitch 65; with 26 items the
// first slot is at 154.5, with 27 at 122.
INSTANTIATE_TEST_SUITE_P(
    Points, DockInsertTable,
    ::testing::Values(InsertCase{"OverLauncherGivesZero", 3, false, true, 827, 1000, 0},
                      InsertCase{"BeforeFirstBoundary", 3, false, true, 934.4f, 1000, 0},
                      InsertCase{"AfterFirstBoundary", 3, false, true, 934.6f, 1000, 1},
                      InsertCase{"ThirdItem", 3, false, true, 1000, 1000, 2},
                      InsertCase{"RightEndGivesLength", 3, false, true, 1093, 1000, 3},
                      InsertCase{"RightOfBar", 3, false, true, 1093.1f, 1000, std::nullopt},
                      InsertCase{"LeftOfBar", 3, false, true, 826.9f, 1000, std::nullopt},
                      InsertCase{"AboveBand", 3, false, true, 1000, 969.2f, std::nullopt},
                      InsertCase{"PortraitHasNoSlot", 3, false, false, 1000, 1000, std::nullopt},
                      InsertCase{"RoomLeftForOneMore", 26, true, true, 960, 1000, 12},
                      InsertCase{"NoRoomEvenOverTheBar", 27, true, true, 960, 1000, std::nullopt},
                      InsertCase{"FullDockWithoutRoomCheck", 27, false, true, 960, 1000, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// In portrait the capacity is the five grid columns, whatever the scale, and a square surface
// counts as portrait. In landscape it depends on the bar: at 1920x1080, 27 items take 71 + 27 × 65
// = 1826 px, and one more would take 1891 px, past the 1872 px between the margins.
TEST(DockCapacity, BySurface) {
  struct Case {
    std::uint32_t w, h;
    float scale;
    std::size_t want;
  };
  for (const Case& c : {Case{480, 960, 1, 5}, Case{1080, 2340, 3, 5}, Case{480, 480, 1, 5}, Case{1920, 1080, 1, 27},
                        Case{2400, 1080, 1.5f, 23}, Case{1280, 720, 1, 17}, Case{1024, 600, 1, 13},
                        Case{288, 200, 1, 1}, Case{10, 5, 1, 1}}) {
    EXPECT_EQ(dock_capacity(c.w, c.h, c.scale), c.want) << c.w << "x" << c.h << " at " << c.scale;
  }
}

// The cases go by precedence: an explicit mode beats the hint, the hint beats the shape, and the
// shape counts only in Auto without a hint. Then only a surface wider than tall is a desktop; a
// square one is paged.
TEST(HomeLayout, ModeHintAndShape) {
  using config::DisplayMode;
  struct Case {
    DisplayMode mode;
    std::optional<bool> hint;
    std::uint32_t w, h;
    HomeLayout want;
  };
  for (const Case& c : {
           Case{DisplayMode::Desktop, true, 480, 960, HomeLayout::Desktop},
           Case{DisplayMode::Mobile, false, 1920, 1080, HomeLayout::Paged},
           Case{DisplayMode::Auto, false, 480, 960, HomeLayout::Desktop},
           Case{DisplayMode::Auto, true, 1920, 1080, HomeLayout::Paged},
           Case{DisplayMode::Auto, std::nullopt, 1920, 1080, HomeLayout::Desktop},
           Case{DisplayMode::Auto, std::nullopt, 1080, 1080, HomeLayout::Paged},
           Case{DisplayMode::Auto, std::nullopt, 480, 960, HomeLayout::Paged},
       }) {
    EXPECT_EQ(home_layout(c.mode, c.hint, c.w, c.h), c.want)
        << static_cast<int>(c.mode) << " " << (c.hint ? (*c.hint ? "1" : "0") : "-") << " " << c.w << "x" << c.h;
  }
}

// The expected values are icon, label, gap and label text size, compared exactly. In portrait the
// icon is as wide as the cell; in landscape it is smaller, 61 px in a cell of 85.33.
TEST(CellSizes, IconLabelAndGap) {
  EXPECT_EQ(cell_sizes(480, 960, false, 1), (CellSizes{62, 9, 4.5f, 9}));
  EXPECT_EQ(cell_sizes(1080, 2340, false, 1), (CellSizes{140, 20, 10, 20}));
  // A phone at output scale 3: the label keeps its share of the width, its text a third of it in the
  // toolkit's (scaled) text pixels.
  EXPECT_EQ(cell_sizes(1080, 2340, false, 3), (CellSizes{140, 20, 10, 20.0f / 3}));
  // 720 × 9 / 480 is 13.5, but the label is a whole 13 px. The gap is half the label, 6.5, and the
  // text is 13 divided by the scale of 2, which happens to be 6.5 too.
  EXPECT_EQ(cell_sizes(720, 1440, false, 2), (CellSizes{94, 13, 6.5f, 6.5f}));
  EXPECT_EQ(cell_sizes(1920, 1080, true, 1), (CellSizes{61, 10, 8, 10}));
  EXPECT_EQ(cell_sizes(2400, 1080, true, 1.5f), (CellSizes{89, 10, 12, 10}));
  EXPECT_EQ(landscape_dock_icon(grid_metrics(1920, 1080, true, 1).cell_w, 1), 51u);
  // This height ties in with the table above: the content ends at 1056, and 1056 - 86.7 = 969.3 is
  // the golden grid_bottom for this surface.
  EXPECT_NEAR(landscape_dock_band(1920, 1080, 1), 86.7f, 0.001f);
  // A cell of 10 px does not pull the icon down with it; the icon keeps a minimum size.
  EXPECT_EQ(landscape_dock_icon(10, 2), 80u);
  EXPECT_FLOAT_EQ(grid_top(480, 960, false, 1), 60);
  EXPECT_FLOAT_EQ(grid_top(1920, 1080, true, 2), 104);
}

// The surface is 480x960 in every case. A 960 px wide picture has 480 px to spare over two page
// steps, so it moves 240 px a page and sits at -480 on the last. A 2400 px one is wider than three
// pages, so it starts 120 px in, a quarter of the surface width, and moves a full page: -120 - 480
// = -600.
TEST(StripPlacement, ScrollsParallaxOrKeepsMargin) {
  struct Case {
    const char* name;
    std::uint32_t iw, ih;
    std::size_t pages;
    float position;
    StripPlacement want;
  };
  for (const Case& c : {
           Case{"ExactlyPagesWideScrollsAPagePerPage", 1440, 960, 3, 1, {1440, -480}},
           Case{"NarrowerMovesLess", 960, 960, 3, 2, {960, -480}},
           Case{"WiderKeepsAQuarterMargin", 2400, 960, 3, 1, {2400, -600}},
           Case{"HalfHeightImageIsScaledUp", 720, 480, 3, 0.5f, {1440, -240}},
           Case{"NoPixelHeightDrawsSurfaceWide", 100, 0, 1, 0, {480, 0}},
           Case{"NoPagesCountsAsOne", 480, 960, 0, 0, {480, 0}},
       }) {
    const StripPlacement got = strip_placement(c.iw, c.ih, c.pages, 480, 960, c.position);
    EXPECT_FLOAT_EQ(got.image_w, c.want.image_w) << c.name;
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.name;
  }
}

}  // namespace
}  // namespace halvoris::homescreen::view
