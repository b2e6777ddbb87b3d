// The whole shell as a person sees it: every overlay the compositor can ask for on the socket, at a
// phone's two common sizes, at scale 1 and at the output scales those panels ship with (2 and 3), and on
// a desktop screen, light and dark, photographed under the build tree (e2e-out/halvoris/look-*.png) and
// probed for the faults a look found before: labels that leave their cells or outgrow them, a stretched
// wallpaper, a frame round the power menu, a search field shorter than its text, calendar arrows left
// small beside a grown title, and any text drawn past its box (the toolkit reports them); and the empty
// first home page, whose hint once ran off the screen at scale 2. Run it alone to look at every screen:
//   ctest --test-dir build -R 'LookOnSway|EmptyHomeOnSway' --output-on-failure
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ovk/text_overflow.hpp"
#include "png_probe.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;

struct Look {
  int width, height;  // buffer pixels
  const char* theme;
  int scale = 1;  // the output's: the shell's surfaces are width / scale by height / scale
};

std::string look_name(const ::testing::TestParamInfo<Look>& info) {
  const Look& l = info.param;
  return std::to_string(l.width) + "x" + std::to_string(l.height) + (l.scale > 1 ? "at" + std::to_string(l.scale) : "") +
         "_" + l.theme;
}

// The light sun of the desktop's empty home screen is round: the wallpaper keeps its aspect.
void expect_round_sun(const bench::Png& png) {
  const int W = static_cast<int>(png.width), H = static_cast<int>(png.height);
  // The disc's own colour only: the glow round it is warm as well.
  const Box disc = find(png, [](bench::Rgba p) { return bench::near(p, bench::Rgba{0xff, 0xfd, 0xf7, 0xff}, 1); }, 0, 0,
                        W - 1, H * 2 / 3);
  ASSERT_GT(disc.width(), 60) << "no sun on the wallpaper";
  EXPECT_NEAR(disc.width(), disc.height(), 2) << "the sun is " << disc.width() << " x " << disc.height();
}

// The labels of the coloured icons' rows lie in their cells. A phone's cells are as wide as their icons
// and the long names are cut; a landscape grid's square cells are wider than their icons (four pixels
// apart), and its names may fit.
void expect_row_labels_inside(const bench::Png& png, std::vector<GridRow> rows, bool landscape,
                              const std::string& where) {
  for (GridRow& row : rows) {
    if (landscape && row.icons.size() >= 2) {
      const int pitch = row.icons[1].x0 - row.icons[0].x0;
      for (Box& b : row.icons) {
        const int centre = (b.x0 + b.x1) / 2;
        b.x0 = centre - (pitch - 4) / 2;
        b.x1 = b.x0 + pitch - 5;
      }
      // Grey cells follow the coloured ones on the row: only the gap after the last is its own.
      row.right_end = row.icons.back().x1 + 3;
    }
    expect_labels_inside(png, row, where, !landscape);
  }
}

// The power menu's backdrop, black at 80 %, covers its surface to the last pixel: every pixel of its
// first and last rows and columns is the home screen's at a fifth of its brightness. On the desktop an
// always-visible dock keeps its reserved band at the foot of the screen, which the menu's surface
// (exclusive zone 0) leaves to it: there the surface ends where the dim ends.
void expect_no_frame(const bench::Png& png, const bench::Png& home) {
  const std::uint32_t W = png.width;
  const auto dimmed = [&](std::uint32_t x, std::uint32_t y) {
    const bench::Rgba h = home.at(x, y), p = png.at(x, y);
    return bench::near(p, bench::Rgba{static_cast<std::uint8_t>(h.r / 5), static_cast<std::uint8_t>(h.g / 5),
                                      static_cast<std::uint8_t>(h.b / 5), 0xff}, 3);
  };
  std::uint32_t H = png.height;
  while (H > png.height / 2 && !dimmed(8, H - 1)) --H;
  ASSERT_GT(H, png.height * 9 / 10) << "the backdrop ends " << png.height - H << " px above the foot of the screen";
  for (std::uint32_t x = 0; x < W; x += 7) {
    EXPECT_TRUE(dimmed(x, 0)) << "row 0 at x = " << x;
    EXPECT_TRUE(dimmed(x, H - 1)) << "the last row at x = " << x;
  }
  for (std::uint32_t y = 0; y < H; y += 11) {
    EXPECT_TRUE(dimmed(0, y)) << "column 0 at y = " << y;
    EXPECT_TRUE(dimmed(W - 1, y)) << "the last column at y = " << y;
  }
}

// The first line of label ink from the top of a band: the rows with ink in columns x0 to x1, from the
// first such row down to the last one before a row without any.
Box first_ink_line(const bench::Png& png, int x0, int x1, int y0, int y1) {
  Box line;
  for (int y = y0; y <= y1; ++y) {
    const Box row = find(png, ink, x0, y, x1, y);
    if (row.empty()) {
      if (!line.empty()) break;
      continue;
    }
    line.add(row.x0, y);
    line.add(row.x1, y);
  }
  return line;
}

// The launcher's search row: its field (the light card's grey pill) holds the placeholder or the query
// whole, and the search icon beside it is no taller than the field. At scale 3 the field was once
// shorter than the icon and than its own text, which lost its top.
void expect_search_row_whole(const bench::Png& png, int scale) {
  const int W = static_cast<int>(png.width), H = static_cast<int>(png.height);
  const int top = 28 * scale;
  const Box card = find(png, [](bench::Rgba p) { return bench::near(p, bench::Rgba{255, 255, 255, 255}, 1); }, 0, top,
                        W - 1, H / 5);
  ASSERT_FALSE(card.empty()) << "no search row";
  const Box field = find(png, [](bench::Rgba p) { return bench::near(p, bench::Rgba{0xe9, 0xed, 0xf2, 0xff}, 2); },
                         card.x0, card.y0, card.x1, card.y1);
  ASSERT_GT(field.width(), W / 2) << "no search field in the row";
  const Box icon = find(png, ink, card.x0, card.y0, field.x0 - 1, card.y1);
  ASSERT_FALSE(icon.empty()) << "no search icon";
  EXPECT_LE(icon.height(), field.height()) << "the search icon is taller than the field";
  const Box text = find(png, ink, field.x0 + 2, card.y0 - 20, field.x1 - 2, card.y1 + 20);
  ASSERT_FALSE(text.empty()) << "no text in the field";
  EXPECT_GE(text.y0, field.y0 + 2) << "the field's text reaches its top edge";
  EXPECT_LE(text.y1, field.y1 - 2) << "the field's text reaches its bottom edge";
}

// The calendar's month arrows keep their size beside the month's title: at scale 3 they once stayed the
// size of scale 1 while the title grew three times.
void expect_calendar_arrows_in_proportion(const bench::Png& png, int scale) {
  const int W = static_cast<int>(png.width), H = static_cast<int>(png.height);
  const Box title = first_ink_line(png, W / 3, W * 2 / 3, 28 * scale, H / 4);
  ASSERT_FALSE(title.empty()) << "no month title";
  const Box arrow = find(png, ink, 0, title.y0 - title.height(), W / 8, title.y1 + title.height());
  ASSERT_FALSE(arrow.empty()) << "no arrow beside the title";
  EXPECT_GE(arrow.height() * 10, title.height() * 6)
      << "the arrow is " << arrow.height() << " px high beside a title of " << title.height();
}

struct Overlay {
  const char* name;
  const char* request;
  // What shows once the overlay is up, given the home screen before it.
  std::function<bool(const bench::Png& shot, const bench::Png& home)> up;
  // The faults to look for on it.
  std::function<void(const bench::Png& shot, const bench::Png& home, const Look& look)> probe;
};

const std::vector<Overlay>& overlays() {
  static const std::vector<Overlay> list = {
      {"launcher", R"({"action":"toggle_launcher"})",
       [](const bench::Png& p, const bench::Png&) { return coloured_rows(p).has_value(); },
       [](const bench::Png& p, const bench::Png&, const Look& look) {
         if (std::string(look.theme) != "light") return;
         const auto rows = coloured_rows(p);
         ASSERT_TRUE(rows);
         expect_row_labels_inside(p, *rows, look.width > look.height, "launcher");
         if (look.width <= look.height) expect_search_row_whole(p, look.scale);
       }},
      {"search", R"({"action":"launcher_search_open","query":"harbor"})",
       // Only the Harbor applications, whose icons are grey: none of the coloured ones.
       [](const bench::Png& p, const bench::Png&) {
         return find_colour(p, kIconColours[0]).empty() && find_colour(p, kIconGrey).width() > 32;
       },
       [](const bench::Png& p, const bench::Png&, const Look& look) {
         if (std::string(look.theme) == "light" && look.width <= look.height) expect_search_row_whole(p, look.scale);
       }},
      {"quick-settings", R"({"action":"open_quick_settings"})",
       [](const bench::Png& p, const bench::Png& home) { return changed_share(p, home) > 0.02; }, nullptr},
      // A card over the top of the screen, light on the light wallpaper: a tenth of the screen or less.
      {"calendar", R"({"action":"toggle_calendar"})",
       [](const bench::Png& p, const bench::Png& home) { return changed_share(p, home) > 0.03; },
       [](const bench::Png& p, const bench::Png&, const Look& look) {
         if (std::string(look.theme) == "light" && look.width <= look.height)
           expect_calendar_arrows_in_proportion(p, look.scale);
       }},
      {"power-menu", R"({"action":"show_power_menu"})",
       // Black at 80 % over the screen, the rows' white labels in its middle.
       [](const bench::Png& p, const bench::Png&) {
         const auto q = p.at(p.width / 2, p.height / 6);
         const int W = static_cast<int>(p.width), H = static_cast<int>(p.height);
         return q.r < 70 && q.g < 70 && q.b < 70 &&
                !find(p, [](bench::Rgba c) { return c.r > 230 && c.g > 230 && c.b > 230; }, W / 4, H / 3, W * 3 / 4,
                      H * 2 / 3)
                     .empty();
       },
       [](const bench::Png& p, const bench::Png& home, const Look&) { expect_no_frame(p, home); }},
  };
  return list;
}

class LookOnSway : public ::testing::TestWithParam<Look> {};

TEST_P(LookOnSway, EveryOverlayOpensAndClosesAsAPersonWouldSeeIt) {
  const Look look = GetParam();
  const bool desktop = look.width > look.height;
  const bool light_theme = std::string(look.theme) == "light";
  const std::string tag = "look-" + look_name({look, 0});
  // 300 applications with long names, the first twenty on two home pages.
  const auto apps = long_named_apps(300);
  ShellSession s({.width = look.width,
                  .height = look.height,
                  .settings = home_settings(std::vector<FixtureApp>(apps.begin(), apps.begin() + 20), 10, look.theme),
                  .apps = apps,
                  .sway_config = "output HEADLESS-1 scale " + std::to_string(look.scale) + "\n"});
  bench::Env env = {{"QUARN_MOBILE", desktop ? "0" : "1"}, {ovk::kTextOverflowVariable, "1"}};
  if (look.scale > 1) env["WAYLAND_DEBUG"] = "client";  // to know when it draws at the output's scale
  s.start({.env = env});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  if (look.scale > 1) {
    ASSERT_TRUE(s.wait_drawn_at_scale(look.scale)) << "never drawn at the output's scale";
  }

  // The home screen: on the phone, its first page's coloured icons; on the desktop, the wallpaper.
  Settled home_settled;
  const auto home = wait_screen(s, tag + "-home", [&](const bench::Png& p) {
    if (!home_settled(p)) return false;
    if (!desktop) return coloured_rows(p).has_value();
    // The wallpaper: neither sway's background nor the grey of an output nothing has drawn on yet.
    const bench::Rgba q = p.at(p.width / 2, p.height / 3);
    return !bench::near(q, bench::rgba(kSwayBackground), 8) && !bench::near(q, bench::Rgba{0x40, 0x40, 0x40, 0xff}, 4);
  });
  ASSERT_TRUE(home) << s.log();
  if (light_theme) {
    if (const auto rows = coloured_rows(*home); rows && !desktop) expect_row_labels_inside(*home, *rows, false, "home page");
    if (desktop) expect_round_sun(*home);
  }

  for (const Overlay& o : overlays()) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(s.request(o.request)) << s.log();
    Settled settled;
    const auto shot =
        wait_screen(s, tag + "-" + o.name, [&](const bench::Png& p) { return settled(p) && o.up(p, *home); });
    ASSERT_TRUE(shot) << s.log();
    if (o.probe) o.probe(*shot, *home, look);
    // Every overlay goes when the compositor shows the home screen, and the home screen is as it was.
    ASSERT_TRUE(s.request(R"({"action":"show_homescreen"})")) << s.log();
    ASSERT_TRUE(wait_screen(s, tag + "-" + o.name + "-closed",
                            [&](const bench::Png& p) { return changed_share(p, *home) < 0.01; }))
        << s.log();
  }
  // No text on any of them was drawn past the box its layout gave it.
  for (const std::string& report : text_overflows(s.log())) ADD_FAILURE() << look_name({look, 0}) << ": " << report;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LookOnSway,
                         ::testing::Values(Look{720, 1440, "light"}, Look{720, 1440, "dark"},
                                           Look{1080, 2340, "light"}, Look{1080, 2340, "dark"},
                                           Look{1920, 1080, "light"}, Look{1920, 1080, "dark"},
                                           Look{720, 1440, "light", 2}, Look{720, 1440, "dark", 2},
                                           Look{1080, 2340, "light", 3}, Look{1080, 2340, "dark", 3}),
                         look_name);

// The first start's empty home page: its title and hint lie between the grid's side margins at the phone
// sizes and scales that ship. Its texts grow with the output scale: at scale 2 on a 720 px wide panel the
// hint once ran off the right edge, and later ended in dots with the page's room below it unused.
class EmptyHomeOnSway : public ::testing::TestWithParam<Look> {};

TEST_P(EmptyHomeOnSway, TheHintStaysOnTheScreen) {
  const Look look = GetParam();
  ShellSession s({.width = look.width,
                  .height = look.height,
                  .settings = "[shell]\ntheme = \"light\"\n\n[dock]\nitems = []\n\n[[mobile.pages]]\n",
                  .sway_config = "output HEADLESS-1 scale " + std::to_string(look.scale) + "\n"});
  bench::Env env = {{"QUARN_MOBILE", "1"}};
  if (look.scale > 1) env["WAYLAND_DEBUG"] = "client";  // to know when it draws at the output's scale
  s.start({.env = env});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  if (look.scale > 1) {
    ASSERT_TRUE(s.wait_drawn_at_scale(look.scale)) << "never drawn at the output's scale";
  }
  const int W = look.width, H = look.height;
  // Two lines of ink, the title and the hint below it, and nothing else on the light wallpaper.
  Box title, hint;
  Settled settled;
  const auto shot = wait_screen(s, "empty-home-" + look_name({look, 0}), [&](const bench::Png& p) {
    if (!settled(p)) return false;
    title = first_ink_line(p, 0, W - 1, 0, H - 1);
    hint = title.empty() ? Box{} : first_ink_line(p, 0, W - 1, title.y1 + 1, H - 1);
    return !hint.empty();
  });
  ASSERT_TRUE(shot) << s.log();
  // The grid's side padding, round(0.0583 × width), is the margin the texts stay within.
  const int margin = static_cast<int>(std::lround(0.0583 * W));
  for (const auto& [name, line] : {std::pair{"title", title}, std::pair{"hint", hint}}) {
    SCOPED_TRACE(name);
    EXPECT_GE(line.x0, margin - 1) << "starts in the left margin";
    EXPECT_LE(line.x1, W - margin) << "runs into the right margin or off the screen";
  }
  EXPECT_LT(hint.y1, H / 2) << "the hint is not below the title, in the upper half";
  // Where the hint is wider than the screen (scale 2 and 3) it takes a second line below the first,
  // whole, rather than ending in dots; at scale 1 it is one line.
  const Box second = first_ink_line(*shot, 0, W - 1, hint.y1 + 1, H / 2);
  EXPECT_EQ(!second.empty(), look.scale > 1) << "a second line of the hint";
  if (!second.empty()) {
    EXPECT_GE(second.x0, margin - 1);
    EXPECT_LE(second.x1, W - margin);
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, EmptyHomeOnSway,
                         ::testing::Values(Look{720, 1440, "light"}, Look{720, 1440, "light", 2},
                                           Look{1080, 2340, "light", 3}),
                         look_name);

}  // namespace
