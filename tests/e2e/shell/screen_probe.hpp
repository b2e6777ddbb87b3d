#pragma once
// Probes of what the shell shows on a screenshot: boxes of pixels of a kind, icon rows whose colours are
// known and their labels, and waits for a screen that shows what a step should. Shared by the tests that
// look at the shell as a person would.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "png_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace halvoris::e2e {

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  [[nodiscard]] bool empty() const { return x1 < x0; }
  [[nodiscard]] int width() const { return x1 - x0 + 1; }
  [[nodiscard]] int height() const { return y1 - y0 + 1; }
  void add(int x, int y);
};

// The box round every pixel of the rectangle (the whole picture by default) for which `f` holds.
[[nodiscard]] Box find(const bench::Png& png, const std::function<bool(bench::Rgba)>& f, int x0 = 0, int y0 = 0,
                       int x1 = -1, int y1 = -1);
// The box round the pixels within 6 of an RGBA colour.
[[nodiscard]] Box find_colour(const bench::Png& png, std::uint32_t colour);

// The light wallpaper, not sway's background beneath the shell.
[[nodiscard]] bool light(bench::Rgba p);
// Label ink on the light theme: its text colours are dark, the wallpaper is light.
[[nodiscard]] bool ink(bench::Rgba p);
// The light wallpaper's sun: #FFFDF7, warmer than the white glow round it and the sky.
[[nodiscard]] bool sun(bench::Rgba p);

// How wide the dark ink (every channel below 90: the light theme's text and icons) spreads across the
// rows y0 to y1 and the columns x0 to x1, each end left out; 0 without any.
[[nodiscard]] int ink_width(const bench::Png& png, int x0, int x1, int y0, int y1);

// The quick-settings panel of the light theme hangs from the top edge of its Wi-Fi tile: the first row
// below the status strip (28 px) where `column`, through the tile, shows the card's white; none before
// the panel shows.
[[nodiscard]] std::optional<int> panel_top(const bench::Png& png, int column = 80);

// Icon colours far from each other, for the first applications, so that a screenshot finds each one;
// the others get a light grey that is not label ink.
inline constexpr std::uint32_t kIconColours[] = {0xff0000ff, 0x00c000ff, 0x0000ffff, 0xffc000ff, 0xff00ffff,
                                                 0x00c0c0ff, 0xff8000ff, 0x8000ffff, 0x808000ff, 0x008080ff};
inline constexpr std::uint32_t kIconGrey = 0xc8d0d8ff;
// `count` applications with long names ("Atlas Calendar 100", ...), sorted by name in their order, with
// the colours above.
[[nodiscard]] std::vector<FixtureApp> long_named_apps(std::size_t count);

// The cells of a row of icons whose colours are known, left to right, and the band of their labels.
struct GridRow {
  std::vector<Box> icons;
  int label_top = 0, label_bottom = 0;
  int right_end = -1;  // where the last cell's label may reach unseen; -1: the screen's edge
};
[[nodiscard]] std::optional<GridRow> grid_row(const bench::Png& png, const std::uint32_t* colours, std::size_t n);
// The coloured icons the picture shows, grouped into rows (tops within 4 px), each row left to right;
// none when any of them is missing or cut.
[[nodiscard]] std::optional<std::vector<GridRow>> coloured_rows(const bench::Png& png);
// Every label of the row lies inside its cell (the icon boxes of the row are its cells) and, when `cut`,
// ends in dots there; the gaps between cells and the margins beside the grid hold no ink.
void expect_labels_inside(const bench::Png& png, const GridRow& row, const std::string& where, bool cut = true);

// The first two rows of cells (the ten coloured icons, five a row), once a screenshot shows them, each
// row's labels checked to lie inside their cells.
struct TwoRows {
  bench::Png png;
  GridRow first, second;
};
[[nodiscard]] std::optional<TwoRows> two_rows_shown(const ShellSession& s, const std::string& name);

// The middle of the current page's dot, the wide dark one in the row of dots above the dock of a screen
// 1080 px wide in the light theme; none when no such dot is drawn.
[[nodiscard]] std::optional<int> current_dot_middle(const bench::Png& png);

// The quick-settings panel open on a 720 px wide screen in the light theme: enough of its tiles' white
// card pixels where the Wi-Fi tile sits, in the left half below the header. The home screen's wallpaper
// has none this white (its sun, the nearest, lies to the right of the Wi-Fi tile).
[[nodiscard]] bool shows_panel(const bench::Png& png);

// The share of a 16-pixel grid of samples where two screenshots of one size differ.
[[nodiscard]] double changed_share(const bench::Png& a, const bench::Png& b);

// True once the screen stops changing: a screenshot like the one before it. An overlay that slides in
// or a wallpaper still being painted is not what a person would stop to look at.
class Settled {
 public:
  bool operator()(const bench::Png& p);

 private:
  std::optional<bench::Png> last_;
};

// The toolkit's reports of text drawn past its box (ovk/text_overflow.hpp) in a shell's log, one a line,
// without their prefix.
[[nodiscard]] std::vector<std::string> text_overflows(const std::string& log);

// Screenshots named `name`, of every output or of the one named, until one shows what `seen` looks for;
// a failure (and none) at the deadline.
[[nodiscard]] std::optional<bench::Png> wait_screen(const ShellSession& s, const std::string& name,
                                                    const std::function<bool(const bench::Png&)>& seen,
                                                    std::chrono::milliseconds deadline = std::chrono::seconds(15),
                                                    const std::string& output = {});

// "quartz.desktop" named `name`, with a red icon (kQuartzColour), alone on the first home page at its
// cell (2, 3) under an empty dock: the application and the settings, for a 720 x 1440 screen in `theme`.
inline constexpr std::uint32_t kQuartzColour = 0xff0000ff;
[[nodiscard]] std::vector<FixtureApp> quartz_app(const std::string& name = "Quartz Mail");
[[nodiscard]] std::string quartz_page_settings(const std::string& theme = "light");
// On that screen, once it shows the red icon in `icon`: a long press opens the icon's edit menu, 32 px
// above its cell, and a click on the menu's third entry asks to uninstall the application, which the
// shell answers with a notice on its on-screen display. False when the menu did not show (screenshots
// named `name`-menu) or the pointer failed.
[[nodiscard]] bool ask_to_uninstall(const ShellSession& s, bench::VirtualPointer& pointer, const Box& icon,
                                    const std::string& name);

// Two home pages: the applications before `split` on the first, the others on the second, five a row;
// an empty dock that always shows, and `theme` ("light" or "dark").
[[nodiscard]] std::string home_settings(const std::vector<FixtureApp>& apps, std::size_t split,
                                        const std::string& theme = "light");

}  // namespace halvoris::e2e
