// Arranging the home screen of the real shell on a headless sway, with the bench's virtual pointer: an
// icon held, dragged to the screen edge until the next page shows, and dropped there, with the settings
// file rewritten; a long press that opens the edit menu, and its information entry that opens the app
// information card; the drag and the menu also on the GLES back-end; a tap on the menu right after the
// hold, which must not reach the held icon. Every application has an icon of one colour, so screenshots
// tell where each icon is and how large it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using bench::rgba;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::Backend;
using halvoris::e2e::FixtureApp;
using halvoris::e2e::ShellSession;

constexpr int kWidth = 720, kHeight = 1440;

// The portrait grid of a 720 × 1440 surface at scale 1: 5 columns of 94 px cells 42 px apart, centred
// (from x = 41), drawn as 93.6 px columns from x = 42; 6 rows of 122 px cells 74.57 px apart from y = 76.
// Icons are 94 px at the top of their cell; the hit areas end at y = 1180.85 and the edge zones are 36 px.
constexpr double kColumnLeft = 42, kColumnPitch = 135.6, kColumnWidth = 93.6;
constexpr double kRowTop = 76, kRowPitch = 122 + 74.57, kCellHeight = 122, kIcon = 94;
constexpr double kDraggedIcon = 56;

double cell_x(std::uint32_t col) {
  return kColumnLeft + col * kColumnPitch + kColumnWidth / 2;
}
double cell_y(std::uint32_t row) {
  return kRowTop + row * kRowPitch + kCellHeight / 2;
}
double icon_y(std::uint32_t row) {
  return kRowTop + row * kRowPitch + kIcon / 2;
}

constexpr std::uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kYellow = 0xffff00ff;

// ---- the layout, and the settings file it is written as ----

struct Item {
  std::string app;  // desktop id without ".desktop"
  std::uint32_t col, row;
};
using Pages = std::vector<std::vector<Item>>;

// The settings file exactly as the shell writes it, for this home-screen layout (the dock stays empty).
std::string settings_text(const Pages& pages) {
  std::string t =
      "[shell]\nlock_timeout_secs = 300\nscreen_off_timeout_secs = 60\ntheme = \"light\"\nswipe_threshold = "
      "0.5\n"
      "splash_timeout_secs = 15\nrestore_session = false\n\n[display]\nmode = \"auto\"\n\n[dock]\nitems = "
      "[]\n"
      "always_visible = true\n";
  if (pages.empty()) t += "\n[mobile]\npages = []\n";
  for (const auto& page : pages) {
    t += "\n[[mobile.pages]]\n";
    if (page.empty()) t += "items = []\n";
    for (const Item& i : page)
      t += "\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = \"" + i.app + ".desktop\"\ncell = [\n    " +
           std::to_string(i.col) + ",\n    " + std::to_string(i.row) + ",\n]\n";
  }
  return t + "\n[desktop]\nitems = []\n";
}

// A page of `colour` applications named "<prefix>-NN" on the first `count` cells, row by row.
std::vector<Item> filled_page(const std::string& prefix, std::size_t count) {
  std::vector<Item> page;
  for (std::size_t i = 0; i < count; ++i) {
    page.push_back({prefix + "-" + std::to_string(i), static_cast<std::uint32_t>(i % 5),
                    static_cast<std::uint32_t>(i / 5)});
  }
  return page;
}

// One fixture application per item, each in its colour.
std::vector<FixtureApp> apps_for(const Pages& pages,
                                 const std::function<std::uint32_t(const std::string&)>& colour) {
  std::vector<FixtureApp> apps;
  for (const auto& page : pages)
    for (const Item& i : page) apps.push_back({.id = i.app, .name = i.app, .colour = colour(i.app)});
  return apps;
}

// ---- looking at screenshots ----

// Where the pixels of one colour lie in a region of a screenshot.
struct Box {
  std::uint32_t count = 0;
  double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
  [[nodiscard]] double width() const { return count ? x1 - x0 + 1 : 0; }
  [[nodiscard]] double height() const { return count ? y1 - y0 + 1 : 0; }
  [[nodiscard]] double cx() const { return (x0 + x1 + 1) / 2; }
  [[nodiscard]] double cy() const { return (y0 + y1 + 1) / 2; }
};

Box find(const bench::Png& png, std::uint32_t colour, double x0 = 0, double y0 = 0, double x1 = 1e9,
         double y1 = 1e9) {
  Box b;
  const auto want = rgba(colour);
  const auto xe = static_cast<std::uint32_t>(std::min<double>(x1, png.width));
  const auto ye = static_cast<std::uint32_t>(std::min<double>(y1, png.height));
  for (auto y = static_cast<std::uint32_t>(std::max(0.0, y0)); y < ye; ++y)
    for (auto x = static_cast<std::uint32_t>(std::max(0.0, x0)); x < xe; ++x)
      if (bench::near(png.at(x, y), want, 24)) {
        ++b.count;
        b.x0 = std::min<double>(b.x0, x);
        b.y0 = std::min<double>(b.y0, y);
        b.x1 = std::max<double>(b.x1, x);
        b.y1 = std::max<double>(b.y1, y);
      }
  return b;
}

// A square of `size` (within a few pixels, the pointer's arrow may cover part of it) centred on (x, y).
bool square_at(const Box& b, double x, double y, double size) {
  return b.count > size * size / 2 && std::abs(b.width() - size) <= 4 && std::abs(b.height() - size) <= 4 &&
         std::abs(b.cx() - x) <= 4 && std::abs(b.cy() - y) <= 4;
}

// From (x, y) along the row by `step` while the pixels keep the colour found there: the last such x, where
// a card of one colour ends.
double run_end(const bench::Png& png, double x, double y, int step) {
  const auto row = static_cast<std::uint32_t>(y);
  auto at = static_cast<std::int64_t>(x);
  const bench::Rgba fill = png.at(static_cast<std::uint32_t>(at), row);
  while (at + step >= 0 && at + step < png.width &&
         bench::near(png.at(static_cast<std::uint32_t>(at + step), row), fill, 2))
    at += step;
  return static_cast<double>(at);
}

// The shell on sway with the bench's pointer, in a private home with the given layout.
class ArrangeOnSway : public ::testing::Test {
 protected:
  void start(const Pages& pages, std::vector<FixtureApp> apps, Backend backend,
             std::vector<std::string> fake_tools = {"gsettings"}) {
    backend_ = backend;
    session_ = std::make_unique<ShellSession>(ShellSession::Options{.width = kWidth,
                                                                    .height = kHeight,
                                                                    .input_devices = true,
                                                                    .settings = settings_text(pages),
                                                                    .apps = std::move(apps),
                                                                    .fake_tools = std::move(fake_tools),
                                                                    .backend = backend});
    auto vp = bench::VirtualPointer::create(session_->sway().client_env(), kWidth, kHeight);
    ASSERT_TRUE(vp) << vp.error();
    pointer_.emplace(std::move(*vp));
    // The shell's debug lines say when a long press fires.
    session_->start({.env = {{"QUARN_MOBILE", "1"}, {"SPDLOG_LEVEL", "halvoris::app=debug"}}});
    ASSERT_TRUE(session_->wait_running(20s)) << session_->log();
    ASSERT_TRUE(session_->put_background_beneath_shell());
  }

  void TearDown() override {
    if (session_) session_->shell().stop();
    pointer_.reset();
    session_.reset();
  }

  // Screenshots until `seen` holds for one (returned), or the deadline (nothing; the last one stays
  // under `name` for a person to look at).
  std::optional<bench::Png> wait_screen(const std::string& name,
                                        const std::function<bool(const bench::Png&)>& seen,
                                        std::chrono::milliseconds deadline = 10s) {
    std::optional<bench::Png> last;
    const std::string file = "arrange-" + name + "-" + halvoris::e2e::name_of(backend_);
    const auto end = bench::deadline_in(deadline * halvoris::e2e::patience(backend_));
    do {
      const std::string path = session_->screenshot(file);
      if (!path.empty()) last = bench::read_png(path);
      if (last && last->width > 0 && seen(*last)) return last;
      std::this_thread::sleep_for(100ms);
    } while (Clock::now() < end);
    ADD_FAILURE() << "the screen never showed what " << name
                  << " should: " << std::string(HALVORIS_E2E_OUT) + "/" + file + ".png";
    return std::nullopt;
  }

  bool wait_settings(const std::string& text, std::chrono::milliseconds deadline = 10s) const {
    const auto end = bench::deadline_in(deadline);
    do {
      if (bench::read_file(session_->settings_path().string()) == text) return true;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < end);
    return false;
  }

  void ok(const bench::VirtualPointer::Result& r) const { ASSERT_TRUE(r) << r.error(); }
  // Press on (x, y) and keep the button down until the shell's long press (500 ms) has fired: it times
  // the hold from when its loop sees the press, which a slow frame can put well after the press.
  void hold_at(double x, double y) {
    const std::size_t before = fired_holds();
    ok(pointer_->move_to(x, y));
    ok(pointer_->press());
    const auto end = bench::deadline_in(10s * halvoris::e2e::patience(backend_));
    while (fired_holds() == before && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_GT(fired_holds(), before) << "the long press never fired\n" << session_->log();
  }
  // Long presses on home screen icons so far: each starts the drag of its icon.
  std::size_t fired_holds() const { return handled("StartDrag"); }
  // How many times the shell has handled the message `name` so far.
  std::size_t handled(const std::string& name) const { return bench::count(session_->log(), "Handling " + name + "\n"); }
  // True once the shell has handled `name` more than `before` times, before the deadline.
  bool handled_more(const std::string& name, std::size_t before, std::chrono::milliseconds deadline) const {
    const auto end = bench::deadline_in(deadline * halvoris::e2e::patience(backend_));
    while (handled(name) <= before) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  void click(double x, double y) {
    ok(pointer_->move_to(x, y));
    ok(pointer_->press());
    ok(pointer_->release());
  }

  Backend backend_ = Backend::Software;
  std::unique_ptr<ShellSession> session_;
  std::optional<bench::VirtualPointer> pointer_;
};

// ---- dragging an icon to the next page ----

struct DragCase {
  const char* name;
  Pages before;  // page 0 holds the red "held" application at `from`
  Item from;
  std::uint32_t to_col, to_row;  // the cell of page 1 it is dropped on
  Backend backend = Backend::Software;
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class DragToNextPage : public ArrangeOnSway, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragToNextPage, HoldAtTheEdgeFlipsThePageAndTheDropMovesTheIconThere) {
  const DragCase& c = GetParam();
  auto colour = [](const std::string& app) {
    return app == "held" ? kRed : app.rfind("next", 0) == 0 ? kBlue : kGreen;
  };
  start(c.before, apps_for(c.before, colour), c.backend);
  if (HasFatalFailure()) return;
  const double fx = cell_x(c.from.col), fy = icon_y(c.from.row);
  ASSERT_TRUE(wait_screen("drag-home", [&](const bench::Png& png) {
    return square_at(find(png, kRed), fx, fy, kIcon);
  })) << session_->log();

  ASSERT_NO_FATAL_FAILURE(hold_at(fx, fy));
  // Off the icon, then to the right edge (inside its 36 px zone, above the dock) and held there.
  ok(pointer_->glide_to(fx + 60, fy + 60, 6, 20ms));
  ok(pointer_->glide_to(kWidth - 10, cell_y(1), 10, 20ms));
  // Held there until the next page shows (page 0's green icons gone): the shell counts the hold from
  // when it sees the pointer arrive, which a slow frame can put well after the arrival.
  ASSERT_TRUE(wait_screen("drag-flipped", [&](const bench::Png& png) { return find(png, kGreen).count == 0; }));
  const std::size_t next = c.before.size() > 1 ? c.before[1].size() : 0;
  if (next > 1) {
    // Over page 1's second icon a drop would be refused: the held icon is drawn at 40 %, red over blue.
    ok(pointer_->glide_to(cell_x(1), cell_y(0), 10, 20ms));
    const auto px = static_cast<std::uint32_t>(cell_x(1) - 15),
               py = static_cast<std::uint32_t>(cell_y(0) - 15);
    wait_screen("drag-refused", [&](const bench::Png& png) {
      return bench::near(png.at(px, py), {102, 0, 153, 255}, 24);
    });
  }
  const double tx = cell_x(c.to_col), ty = cell_y(c.to_row);
  ok(pointer_->glide_to(tx, ty, 10, 20ms));

  // Mid-drag: page 1 is shown (page 0's green icons are gone, its own blue ones there) and the held icon
  // follows the pointer at 56 px, fully opaque over the free cell.
  auto mid = wait_screen("drag-mid", [&](const bench::Png& png) {
    const Box first = find(png, kBlue, 0, 0, cell_x(0) + kColumnPitch / 2, cell_y(0) + kRowPitch / 2);
    const bool page_one =
        next == 0 ? find(png, kBlue).count == 0 : square_at(first, cell_x(0), icon_y(0), kIcon);
    return find(png, kGreen).count == 0 && page_one && square_at(find(png, kRed), tx, ty, kDraggedIcon);
  });
  ASSERT_TRUE(mid);

  ok(pointer_->release());
  Pages after = c.before;
  std::erase_if(after[0], [](const Item& i) { return i.app == "held"; });
  if (after.size() < 2) after.emplace_back();
  after[1].push_back({"held", c.to_col, c.to_row});
  EXPECT_TRUE(wait_settings(settings_text(after)))
      << "settings after the drop:\n"
      << bench::read_file(session_->settings_path().string()) << "\nexpected:\n"
      << settings_text(after) << "\n"
      << session_->log();
  // The icon now sits in its new cell of the page on screen, drawn at the grid's size again.
  wait_screen("drag-dropped", [&](const bench::Png& png) {
    return square_at(find(png, kRed), cell_x(c.to_col), icon_y(c.to_row), kIcon);
  });
  EXPECT_TRUE(halvoris::e2e::drawn_with(c.backend, session_->log())) << session_->log();
}

Pages full_first_page(std::size_t more_pages_items) {
  Pages p{filled_page("fill", 30)};
  p[0][12].app = "held";  // column 2, row 2
  if (more_pages_items) p.push_back(filled_page("next", more_pages_items));
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, DragToNextPage,
    ::testing::Values(DragCase{"OntoTheSecondPage", full_first_page(3), {"held", 2, 2}, 3, 2},
                      DragCase{"PastTheLastPageMakesANewOne", full_first_page(0), {"held", 2, 2}, 1, 1},
                      DragCase{"OntoTheSecondPageOnGles", full_first_page(3), {"held", 2, 2}, 3, 2, Backend::Gles}),
    [](const ::testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

// ---- the edit menu and the app information card ----

// A long press, released where it was, leaves the edit menu of the held icon. Its card (at least 260 px
// wide, as wide as its longest row needs; 29.4 px an entry and 84 px of header, divider and padding:
// 201.6 px with the four entries of an idle page icon) sits centred 32 px above the centre of the icon's
// cell, kept 12 px inside the screen; the card's header shows the application's icon at 27 px, 12 px in
// from its corner.
struct MenuCase {
  const char* app;
  std::uint32_t colour;
  std::uint32_t col, row;
  std::optional<double> left;  // where the card starts when a margin holds it; else it is centred on the cell
  double card_y;
};
const MenuCase kMenus[] = {
    // Cell (2, 3) is centred at (360, 726.71): the card's top at 726.71 - 201.6 - 32.
    {"middle", kYellow, 2, 3, std::nullopt, 493.11},
    // Cell (0, 0) is centred at (88, 137): the card is held at the top and left margins, over the icon.
    {"corner", kRed, 0, 0, 12, 12},
};
constexpr double kCardWidth = 260, kCardHeight = 201.6, kHeaderIcon = 27;

class EditMenuOnSway : public ArrangeOnSway, public ::testing::WithParamInterface<Backend> {};

TEST_P(EditMenuOnSway, ALongPressOpensTheEditMenuAndItsInformationEntryTheAppCard) {
  Pages pages{{{"middle", 2, 3}, {"corner", 0, 0}, {"other", 4, 0}, {"more", 1, 5}}};
  start(
      pages,
      apps_for(pages, [](const std::string& app) { return app == "middle" ? kYellow : app == "corner" ? kRed : kGreen; }),
      GetParam());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_screen("menu-home", [&](const bench::Png& png) {
    return square_at(find(png, kRed), cell_x(0), icon_y(0), kIcon) &&
           square_at(find(png, kYellow), cell_x(2), icon_y(3), kIcon);
  })) << session_->log();

  double card_x = 0, card_w = 0;
  for (const MenuCase& m : kMenus) {
    SCOPED_TRACE(m.app);
    ASSERT_NO_FATAL_FAILURE(hold_at(cell_x(m.col), icon_y(m.row)));
    ok(pointer_->release());
    const std::string name = std::string("menu-") + m.app;
    // Clamped to the corner, the card covers the held icon (once the dragged icon of the hold is gone).
    const bool covers = m.left && m.card_y == 12;
    Box header;
    auto menu = wait_screen(name, [&](const bench::Png& png) {
      header = find(png, m.colour, 0, m.card_y, kWidth, m.card_y + 60);
      return square_at(header, header.cx(), m.card_y + 12 + kHeaderIcon / 2, kHeaderIcon) &&
             (!covers ||
              find(png, m.colour, cell_x(0) - 40, icon_y(0) - 40, cell_x(0) + 40, icon_y(0) + 40).count == 0);
    });
    ASSERT_TRUE(menu);
    // The header's icon is 12 px in from the card's corner; the card ends right of the header's name.
    card_x = header.x0 - 12;
    const double top = m.card_y + 20;
    EXPECT_NEAR(run_end(*menu, card_x + 8, top, -1), card_x, 3);
    card_w = run_end(*menu, card_x + kCardWidth - 20, top, +1) - card_x + 1;
    // "Remove from homescreen" does not fit the 260 px the card starts from: it grows to show it whole.
    EXPECT_GT(card_w, kCardWidth + 2);
    EXPECT_NEAR(card_x, m.left.value_or(cell_x(m.col) - card_w / 2), 3);
    // The card is opaque: nothing of what lies beneath shows through in its middle.
    const auto card = menu->at(static_cast<std::uint32_t>(card_x + card_w - 10), static_cast<std::uint32_t>(m.card_y + 10));
    for (double y : {m.card_y + 60, m.card_y + kCardHeight / 2, m.card_y + kCardHeight - 10})
      EXPECT_TRUE(bench::near(
          menu->at(static_cast<std::uint32_t>(card_x + card_w - 10), static_cast<std::uint32_t>(y)), card, 4))
          << "the card's right margin at y = " << y;
    if (&m == &kMenus[std::size(kMenus) - 1]) break;
    // A tap beside the card dismisses the menu.
    click(kWidth - 40, kHeight - 300);
    wait_screen(name + "-dismissed", [&](const bench::Png& png) {
      return find(png, m.colour, card_x, m.card_y, card_x + card_w, m.card_y + 60).count == 0;
    });
  }

  // The first entry, "editmenu_info", below the header (12 + 27), its spacing and the divider.
  const MenuCase& last = kMenus[std::size(kMenus) - 1];
  click(card_x + card_w / 2, last.card_y + 83);
  // The information card is centred on the screen, with the application's icon at 72 px at its top.
  auto info = wait_screen("app-info", [&](const bench::Png& png) {
    const Box b = find(png, last.colour, 150, 200, kWidth - 150, kHeight - 200);
    return b.count > 72 * 72 / 2 && std::abs(b.width() - 72) <= 4 && std::abs(b.height() - 72) <= 4 &&
           std::abs(b.cx() - kWidth / 2.0) <= 4 && b.cy() > kHeight / 4.0 && b.cy() < kHeight / 2.0;
  });
  ASSERT_TRUE(info);
  // The card is the column's 360 px, its 16 px padding and the card's 4 px wide, centred: 160 to 560.
  const Box icon = find(*info, last.colour, 150, 200, kWidth - 150, kHeight - 200);
  EXPECT_NEAR(run_end(*info, icon.x0 - 4, icon.cy(), -1), kWidth / 2.0 - 200, 3);
  EXPECT_NEAR(run_end(*info, icon.x1 + 4, icon.cy(), +1), kWidth / 2.0 + 200 - 1, 3);
  // The menu closed when the card opened, and a tap beside the card closes it too.
  EXPECT_EQ(
      find(*info, last.colour, card_x, last.card_y, card_x + card_w, last.card_y + 60).count,
      0u);
  click(40, kHeight - 300);
  wait_screen("app-info-closed", [&](const bench::Png& png) {
    return find(png, last.colour, 150, 200, kWidth - 150, kHeight - 200).count == 0 &&
           square_at(find(png, last.colour), cell_x(last.col), icon_y(last.row), kIcon);
  });
  EXPECT_EQ(bench::read_file(session_->settings_path().string()), settings_text(pages))
      << "looking at an application changes no settings";
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), session_->log())) << session_->log();
}

INSTANTIATE_TEST_SUITE_P(Backends, EditMenuOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const auto& info) { return std::string(halvoris::e2e::name_of(info.param)); });

// ---- a tap on the edit menu right after the hold that opened it ----

// Held in the corner, the icon opens its menu over itself: the card's "editmenu_uninstall" row (the third of
// four: from 12 + 128.8 to 12 + 158.2) crosses the icon (x 42 ... 136, y 76 ... 170). A tap there soon
// after the hold, before the compositor shows the menu, came to the home screen beneath, on the held icon,
// and launched it. Whenever it comes, it must never launch; a person who saw nothing happen taps again
// after 2 s, and that tap uninstalls.
TEST_F(ArrangeOnSway, ATapOnTheMenuRightAfterTheHoldNeverLaunchesTheHeldIcon) {
  Pages pages{{{"corner", 0, 0}, {"other", 4, 0}}};
  std::vector<FixtureApp> apps =
      apps_for(pages, [](const std::string& app) { return app == "corner" ? kRed : kGreen; });
  for (FixtureApp& a : apps) a.exec = "launched " + a.id;
  start(pages, std::move(apps), Backend::Software, {"gsettings", "launched"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_screen("early-home", [&](const bench::Png& png) {
    return square_at(find(png, kRed), cell_x(0), icon_y(0), kIcon);
  })) << session_->log();

  const double ux = 90, uy = 12 + 143.5;
  for (const int delay_ms : {0, 100, 200, 300, 600}) {
    SCOPED_TRACE("tap " + std::to_string(delay_ms) + " ms after the hold's release");
    const std::size_t uninstalls = handled("Uninstall");
    // Released as soon as the shell has the hold's messages.
    hold_at(cell_x(0), icon_y(0));
    if (HasFatalFailure()) return;
    ok(pointer_->release());
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    click(ux, uy);
    if (!handled_more("Uninstall", uninstalls, 2s)) click(ux, uy);
    EXPECT_TRUE(handled_more("Uninstall", uninstalls, 5s)) << session_->log();
    EXPECT_EQ(handled("LaunchApp"), 0u) << session_->log();
    if (HasFailure()) break;
    // The next hold waits for the menu to go: a press on its surface on the way out reaches nothing.
    ASSERT_TRUE(wait_screen("early-closed", [&](const bench::Png& png) {
      return find(png, kRed, 12, 12, 12 + kCardWidth, 72).count == 0;
    }));
  }
  // A launch goes to the compositor for a token first; give one that slipped through the time to run.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(session_->fake_tool_log().find("launched"), std::string::npos) << session_->fake_tool_log();
}

}  // namespace
