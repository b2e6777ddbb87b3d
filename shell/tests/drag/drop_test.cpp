// Dragging icons around the home screen through the loop-less harness: each source onto each kind of
// target, what the layout becomes, whether the toolkit is told the drop would be taken, and what the
// settings file holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/writer.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using testing::ShellHarness;
using IS = m::ItemSource;

// The name is the id up to its first dot, so "f.desktop" is called "f".
launcher::AppEntry app(std::string id) {
  launcher::AppEntry e;
  e.id = id;
  e.name = id.substr(0, id.find('.'));
  e.exec = "prog";
  return e;
}

// The layout in a short notation: "dock a b | p0 c@0,0 | p1 - | desk -", ids without ".desktop".
std::string items_text(const std::vector<config::GridItem>& items) {
  // The dash makes an empty list visible, so a page that exists but holds nothing differs from a
  // page that is gone.
  if (items.empty()) return "-";
  std::string out;
  for (const auto& i : items) {
    if (!out.empty()) out += ' ';
    // Column comes before row: f in column 2 of the top row is written "f@2,0".
    out += i.app_id().substr(0, i.app_id().find('.')) + "@" + std::to_string(i.cell().column) + "," +
           std::to_string(i.cell().row);
  }
  return out;
}

// Lists are written in stored order, so a dock item that merely changes place changes the text. A
// config without pages has no "p" part, as in "dock a b | desk c@0,0", while the "desk" part is
// written even when empty.
std::string describe(const config::ShellConfig& c) {
  std::string out = "dock";
  for (const auto& d : c.dock.items) out += " " + d.app_id().substr(0, d.app_id().find('.'));
  for (std::size_t p = 0; p < c.mobile.pages.size(); ++p)
    out += " | p" + std::to_string(p) + " " + items_text(c.mobile.pages[p].items);
  out += " | desk " + items_text(c.desktop.items);
  return out;
}

// Takes the short id used in the notation and adds ".desktop"; describe() cuts it off again.
config::GridItem at(const char* id, std::uint32_t col, std::uint32_t row) {
  return config::GridItem::app(std::string(id) + ".desktop", {col, row});
}

config::DockItem docked(const char* id) { return config::DockItem::app(std::string(id) + ".desktop"); }

enum class Screen { Phone, Desktop };

// A phone (480 × 960, pages) with dock a b, page 0 holding c and d and page 1 holding e; or a
// 1920 × 1080 desktop with dock a b and the desktop items c and d. "Full" fills the dock.
config::ShellConfig layout(Screen screen, bool full_dock) {
  config::ShellConfig cfg;
  cfg.dock.items = {docked("a"), docked("b")};
  // A full phone dock holds five items, a b h i j. On the desktop 25 more are added to a and b,
  // making 27.
  if (screen == Screen::Phone) {
    if (full_dock)
      for (const char* id : {"h", "i", "j"}) cfg.dock.items.push_back(docked(id));
    cfg.mobile.pages = {config::Page{{at("c", 0, 0), at("d", 1, 0)}}, config::Page{{at("e", 0, 0)}}};
  } else {
    // The phone branch leaves the mode at its default; the desktop branch sets it explicitly.
    cfg.display.mode = config::DisplayMode::Desktop;
    if (full_dock)
      for (int k = 0; k < 25; ++k) cfg.dock.items.push_back(config::DockItem::app("x" + std::to_string(k) + ".desktop"));
    cfg.desktop.items = {at("c", 0, 0), at("d", 1, 0)};
  }
  return cfg;
}

struct Point {
  float x, y;
};

// Phone: cell centres of the 480 × 960 grid (left 29, top 60, pitch 90 × 129.21), the dock band, and
// the strip between the page dots and the dock.
Point phone_cell(std::uint32_t c, std::uint32_t r) { return {60.0f + 90.0f * c, 101.0f + 129.21f * r}; }
// Slots are numbered from 0 to 4 across the five-item dock, so slot 4 is centred at 59.2 + 4 ×
// 90.4 = 420.8.
Point phone_dock_slot(std::uint32_t k) { return {59.2f + 90.4f * k, 890.0f}; }
constexpr Point kPhoneOutside{240, 820};
// Desktop: cell centres of the 21 × 10 grid (left 24, top 52, pitch 89.33 × 92.44) and the dock bar
// at the bottom, whose item slots with two items start at x = 934.5 and step by 65.
Point desk_cell(std::uint32_t c, std::uint32_t r) { return {66.67f + 89.333f * c, 94.67f + 92.444f * r}; }
constexpr Point kDeskDockFirst{934.5f, 1010};
// With two items the second slot starts at 934.5 + 65 = 999.5. At 1040 the pointer is far enough
// past it that the icon goes in after the last item.
constexpr Point kDeskDockEnd{1040, 1010};
// At the height of the dock bar but far to its left, so this tests the bar's width and not just
// its vertical band.
constexpr Point kDeskOutside{100, 1010};

// One row of the drop table. accepted and after are separate on purpose: a drop can be acceptable
// at its point and still change nothing, as when b is let go on its own dock slot.
struct DropCase {
  const char* name;
  Screen screen;
  bool full_dock;
  IS source;
  // Written without ".desktop". It should name the item at the source's index; PageWithStaleIndex
  // breaks this deliberately by naming c at index 1, where d sits, and expects the layout to be
  // left alone.
  const char* id;
  std::size_t page_at_drop;  // the page shown when the icon is let go
  Point at;
  bool accepted;       // can_drop at the point
  const char* after;   // the layout afterwards; nullptr: unchanged and nothing saved
};

// What describe() gives for layout() without a full dock. The test checks this before dragging, so
// a change to layout() must be made here too.
const char* const kPhoneStart = "dock a b | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -";
const char* const kDeskStart = "dock a b | desk c@0,0 d@1,0";

// Dock positions count after the dragged item has been taken out. In DockWithinFullDock, a leaves
// b h i j and slot 3 then puts it between i and j, giving b h i a j. A full dock refuses newcomers
// but still lets its own items move. A slot beyond the last item means the end: f dropped on slot
// 3 of a two-item dock lands third.
const DropCase kDrops[] = {
    // From the launcher.
    {"LauncherOntoEmptyCell", Screen::Phone, false, IS{IS::Launcher{}}, "f", 0, phone_cell(2, 0), true,
     "dock a b | p0 c@0,0 d@1,0 f@2,0 | p1 e@0,0 | desk -"},
    {"LauncherOntoOccupiedCell", Screen::Phone, false, IS{IS::Launcher{}}, "f", 0, phone_cell(1, 0), false, nullptr},
    {"LauncherOntoDock", Screen::Phone, false, IS{IS::Launcher{}}, "f", 0, phone_dock_slot(3), true,
     "dock a b f | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -"},
    {"LauncherAlreadyDocked", Screen::Phone, false, IS{IS::Launcher{}}, "a", 0, phone_dock_slot(3), false, nullptr},
    {"LauncherOntoFullDock", Screen::Phone, true, IS{IS::Launcher{}}, "f", 0, phone_dock_slot(3), false, nullptr},
    {"LauncherOntoAnotherPage", Screen::Phone, false, IS{IS::Launcher{}}, "f", 1, phone_cell(1, 0), true,
     "dock a b | p0 c@0,0 d@1,0 | p1 e@0,0 f@1,0 | desk -"},
    {"LauncherOutside", Screen::Phone, false, IS{IS::Launcher{}}, "f", 0, kPhoneOutside, false, nullptr},
    {"LauncherOntoDesktopCell", Screen::Desktop, false, IS{IS::Launcher{}}, "f", 0, desk_cell(5, 3), true,
     "dock a b | desk c@0,0 d@1,0 f@5,3"},
    {"LauncherOntoDesktopDockFront", Screen::Desktop, false, IS{IS::Launcher{}}, "f", 0, kDeskDockFirst, true,
     "dock f a b | desk c@0,0 d@1,0"},
    {"LauncherOntoFullDesktopDock", Screen::Desktop, true, IS{IS::Launcher{}}, "f", 0, {960, 1010}, false, nullptr},
    // From a page.
    {"PageOntoEmptyCell", Screen::Phone, false, IS{IS::Page{0, 0}}, "c", 0, phone_cell(3, 2), true,
     "dock a b | p0 c@3,2 d@1,0 | p1 e@0,0 | desk -"},
    {"PageOntoOccupiedCell", Screen::Phone, false, IS{IS::Page{0, 0}}, "c", 0, phone_cell(1, 0), false, nullptr},
    {"PageOntoItsOwnCell", Screen::Phone, false, IS{IS::Page{0, 0}}, "c", 0, phone_cell(0, 0), false, nullptr},
    {"PageOntoDock", Screen::Phone, false, IS{IS::Page{0, 1}}, "d", 0, phone_dock_slot(2), true,
     "dock a b d | p0 c@0,0 | p1 e@0,0 | desk -"},
    {"PageOntoFullDock", Screen::Phone, true, IS{IS::Page{0, 1}}, "d", 0, phone_dock_slot(2), false, nullptr},
    {"PageOntoAnotherPage", Screen::Phone, false, IS{IS::Page{1, 0}}, "e", 0, phone_cell(2, 1), true,
     "dock a b | p0 c@0,0 d@1,0 e@2,1 | p1 - | desk -"},
    {"PageOntoTakenCellOfAnotherPage", Screen::Phone, false, IS{IS::Page{1, 0}}, "e", 0, phone_cell(0, 0), false,
     nullptr},
    {"PageOutside", Screen::Phone, false, IS{IS::Page{0, 0}}, "c", 0, kPhoneOutside, false, nullptr},
    {"PageWithStaleIndex", Screen::Phone, false, IS{IS::Page{0, 1}}, "c", 0, phone_cell(3, 3), true, nullptr},
    // From the dock.
    {"DockOntoEmptyCell", Screen::Phone, false, IS{IS::Dock{0}}, "a", 0, phone_cell(4, 5), true,
     "dock b | p0 c@0,0 d@1,0 a@4,5 | p1 e@0,0 | desk -"},
    {"DockOntoOccupiedCell", Screen::Phone, false, IS{IS::Dock{0}}, "a", 0, phone_cell(0, 0), false, nullptr},
    {"DockWithinDock", Screen::Phone, false, IS{IS::Dock{0}}, "a", 0, phone_dock_slot(1), true,
     "dock b a | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -"},
    {"DockOntoItsOwnSlot", Screen::Phone, false, IS{IS::Dock{1}}, "b", 0, phone_dock_slot(1), true, nullptr},
    {"DockPastTheLastItem", Screen::Phone, false, IS{IS::Dock{0}}, "a", 0, phone_dock_slot(4), true,
     "dock b a | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -"},
    {"DockWithinFullDock", Screen::Phone, true, IS{IS::Dock{0}}, "a", 0, phone_dock_slot(3), true,
     "dock b h i a j | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -"},
    {"DockOntoAnotherPage", Screen::Phone, false, IS{IS::Dock{1}}, "b", 1, phone_cell(1, 0), true,
     "dock a | p0 c@0,0 d@1,0 | p1 e@0,0 b@1,0 | desk -"},
    {"DockOutside", Screen::Phone, false, IS{IS::Dock{0}}, "a", 0, kPhoneOutside, false, nullptr},
    {"DockWithinDesktopDock", Screen::Desktop, false, IS{IS::Dock{0}}, "a", 0, kDeskDockEnd, true,
     "dock b a | desk c@0,0 d@1,0"},
    {"DockOntoDesktopCell", Screen::Desktop, false, IS{IS::Dock{1}}, "b", 0, desk_cell(5, 3), true,
     "dock a | desk c@0,0 d@1,0 b@5,3"},
    // From the desktop.
    {"DesktopOntoEmptyCell", Screen::Desktop, false, IS{IS::Desktop{1}}, "d", 0, desk_cell(20, 9), true,
     "dock a b | desk c@0,0 d@20,9"},
    {"DesktopOntoOccupiedCell", Screen::Desktop, false, IS{IS::Desktop{1}}, "d", 0, desk_cell(0, 0), false, nullptr},
    {"DesktopOntoDockSlot", Screen::Desktop, false, IS{IS::Desktop{0}}, "c", 0, kDeskDockEnd, true,
     "dock a b c | desk d@1,0"},
    {"DesktopOntoFullDock", Screen::Desktop, true, IS{IS::Desktop{0}}, "c", 0, {960, 1010}, false, nullptr},
    {"DesktopOutside", Screen::Desktop, false, IS{IS::Desktop{0}}, "c", 0, kDeskOutside, false, nullptr},
    // A running application has nowhere to come from.
    {"RunningOntoEmptyCell", Screen::Desktop, false, IS{IS::Running{"g.desktop"}}, "g", 0, desk_cell(5, 3), false,
     nullptr},
    {"RunningOntoDock", Screen::Desktop, false, IS{IS::Running{"g.desktop"}}, "g", 0, kDeskDockEnd, false, nullptr},
    {"RunningOntoPhoneDock", Screen::Phone, false, IS{IS::Running{"g.desktop"}}, "g", 0, phone_dock_slot(3), false,
     nullptr},
    {"RunningOutside", Screen::Desktop, false, IS{IS::Running{"g.desktop"}}, "g", 0, kDeskOutside, false, nullptr},
};

class DropTable : public ::testing::TestWithParam<DropCase> {};

// Holds the icon, moves it well past the drag threshold and lets it go at the case's point.
void drag_to(ShellHarness& h, const DropCase& c) {
  auto& s = *h.shell;
  // The drag begins with a message run through the harness, while the motions are called directly
  // on the shell. The message has to come first, so that there is a drag for them to move.
  h.turn(m::StartDrag{c.source, std::string(c.id) + ".desktop"});
  // The first motion fixes where the drag began; the second is measured from it. With a single
  // motion the icon would count as never having moved, and the drop would do nothing.
  s.drag_motion(240, 400);
  s.drag_motion(c.at.x, c.at.y);
  // Set after the motions, so the case's page is the one showing when can_drop and drop_item run.
  s.current_page = c.page_at_drop;
}

// The same tolvo/halvoris.toml tail that config_path() puts after the configuration directory,
// here below the harness's own directory.
std::filesystem::path settings_file(const ShellHarness& h) { return h.dir() / "config" / "tolvo" / "halvoris.toml"; }

TEST_P(DropTable, GivesTheLayoutAndTheSettingsFile) {
  const DropCase& c = GetParam();
  // The layout goes in before start(), and the screen size is set afterwards; the points in the
  // table hold only for these two sizes.
  ShellHarness h(layout(c.screen, c.full_dock));
  auto& s = h.start();
  for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) s.launcher.apps.push_back(app(std::string(id) + ".desktop"));
  if (c.screen == Screen::Phone)
    h.resize(480, 960);
  else
    h.resize(1920, 1080);
  // Taken after start and resize, so the assertion below also shows that neither of them altered
  // the layout.
  const std::string before = describe(s.config);
  ASSERT_EQ(before, c.screen == Screen::Phone ? (c.full_dock ? "dock a b h i j | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -"
                                                             : kPhoneStart)
                                              : (c.full_dock ? before : kDeskStart));

  drag_to(h, c);
  // Has to be asked before the drop, which ends the drag.
  EXPECT_EQ(s.can_drop(c.at.x, c.at.y), c.accepted);
  // Called for refused points as well, because a release there must leave the layout and the disk
  // untouched.
  s.drop_item(c.at.x, c.at.y);

  // The drag state is cleared whether or not the drop was taken.
  EXPECT_FALSE(s.drag);
  EXPECT_FALSE(s.dragging);
  const auto file = settings_file(h);
  if (c.after == nullptr) {
    EXPECT_EQ(describe(s.config), before);
    // The harness begins without a settings file, so its absence shows that neither starting up
    // nor the drop has saved anything.
    EXPECT_FALSE(std::filesystem::exists(file));
    return;
  }
  EXPECT_EQ(describe(s.config), c.after);
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto text = testing::read_file(file);
  // The saved text must be the whole current config as the writer gives it, not just the part that
  // changed.
  EXPECT_EQ(text, config::writer::serialize(s.config));
  auto reread = config::ShellConfig::deserialize(text);
  ASSERT_TRUE(reread);
  // Reading the file back shows that the new layout would survive a restart.
  EXPECT_EQ(describe(*reread), c.after);
}

// The case name becomes part of the test's name. GoogleTest allows just letters, digits and
// underscores there and needs the names to be unique, which is why they are run together.
INSTANTIATE_TEST_SUITE_P(EverySourceOntoEveryTarget, DropTable, ::testing::ValuesIn(kDrops),
                         [](const auto& i) { return std::string(i.param.name); });

// Starts from the ordinary phone layout for drags that need steps the table can't express, such as
// waiting at an edge or changing the config midway.
class DropFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    config::ShellConfig cfg = layout(Screen::Phone, false);
    h = std::make_unique<ShellHarness>(cfg);
    h->start();
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) h->shell->launcher.apps.push_back(app(std::string(id) + ".desktop"));
    h->resize(480, 960);
  }
  // Held by pointer because the harness is built in SetUp, once its config is ready.
  std::unique_ptr<ShellHarness> h;
};

TEST_F(DropFlow, AHoldLetGoWithoutMovingChangesAndSavesNothing) {
  auto& s = *h->shell;
  h->turn(m::StartDrag{IS{IS::Page{0, 0}}, "c.desktop"});
  // This first motion sets the origin. The next one is 10 px across and 7 down from it, about 12.2
  // px in all, and so stays below the threshold.
  s.drag_motion(60, 101);
  s.drag_motion(70, 108);  // under 16 px from where it began
  // can_drop judges the place and not the movement: the point is the free cell at column 3, row 2,
  // so the answer is yes even though the drop then does nothing.
  EXPECT_TRUE(s.can_drop(330, 359));
  // The release point is far from the origin, yet it doesn't count as movement; that comes from
  // drag_motion alone.
  s.drop_item(330, 359);
  EXPECT_EQ(describe(s.config), kPhoneStart);
  EXPECT_FALSE(s.drag);
  EXPECT_FALSE(s.drag_origin);
  EXPECT_FALSE(std::filesystem::exists(settings_file(*h)));
  // A release with no drag at all is just as harmless.
  s.drop_item(330, 359);
  EXPECT_EQ(describe(s.config), kPhoneStart);
}

TEST_F(DropFlow, APageOpenedAtTheEdgeAndLeftEmptyGoesAgain) {
  auto& s = *h->shell;
  h->turn(m::StartDrag{IS{IS::Page{1, 0}}, "e.desktop"});
  // The icon comes from page 1, so that page has to be showing before the pointer reaches the edge
  // for the new page to open after it.
  s.current_page = 1;
  s.drag_motion(240, 400);
  s.drag_motion(470, 400);  // held at the right edge: a third page opens
  // The fake clock is moved on first and the loop turned afterwards, so that the turn finds the
  // waiting time at the edge already over.
  h->fake.advance(std::chrono::milliseconds(600));
  h->turn();
  // Checked before the drop, since the final layout alone wouldn't show that a page had been
  // opened.
  ASSERT_EQ(s.config.mobile.pages.size(), 3u);
  ASSERT_EQ(s.current_page, 2u);
  s.drop_item(240, 820);  // let go between the dots and the dock
  EXPECT_EQ(describe(s.config), "dock a b | p0 c@0,0 d@1,0 | p1 e@0,0 | desk -");
  // Page 2 is gone, so the current page must step back to 1, the last index that still exists.
  EXPECT_EQ(s.current_page, 1u);
  // No sliding may be left over from the removed page: the offset is zero and no settling
  // animation is running.
  EXPECT_EQ(s.page_offset, 0.0f);
  EXPECT_FALSE(s.settle.active());
  // Taking the page away is a change of the settings.
  EXPECT_TRUE(std::filesystem::exists(settings_file(*h)));
}

TEST_F(DropFlow, AnEmptyPageThatWasThereStays) {
  auto& s = *h->shell;
  // Emptied before the drag starts, so this page was not opened by the drag itself.
  s.config.mobile.pages[1].items.clear();
  h->turn(m::StartDrag{IS{IS::Launcher{}}, "f.desktop"});
  s.drag_motion(240, 400);
  s.drag_motion(240, 820);
  s.drop_item(240, 820);
  // The empty page is still there as "p1 -". Tidying up after a drag must not remove pages just
  // because they hold nothing.
  EXPECT_EQ(describe(s.config), "dock a b | p0 c@0,0 d@1,0 | p1 - | desk -");
}

TEST(Drop, WithNoPagesALauncherIconMakesTheFirstPage) {
  config::ShellConfig cfg;
  ShellHarness h(cfg);
  auto& s = h.start();
  s.launcher.apps.push_back(app("f.desktop"));
  h.resize(480, 960);
  h.turn(m::StartDrag{IS{IS::Launcher{}}, "f.desktop"});
  s.drag_motion(240, 400);
  const Point p = phone_cell(1, 2);
  s.drag_motion(p.x, p.y);
  // There is no page yet, but the point must already be acceptable, or the toolkit would be told
  // that the drop is refused.
  EXPECT_TRUE(s.can_drop(p.x, p.y));
  s.drop_item(p.x, p.y);
  // The new page takes the icon in the cell under the pointer, column 1 and row 2, and not in the
  // first free cell.
  EXPECT_EQ(describe(s.config), "dock | p0 f@1,2 | desk -");
}

TEST(Drop, AFailedSaveKeepsTheOldFileAndTheEditAndSaysSo) {
  ShellHarness h(layout(Screen::Phone, false));
  // A settings directory so deep that the file beside which the new text is written cannot be named,
  // while the settings file itself still can.
  std::filesystem::path dir = h.dir() / "deep";
  // Linux path limits count the closing NUL in 4096 bytes, leaving 4095. The tail
  // "/tolvo/halvoris.toml" is 20 bytes, so the directory must be 4075 long for the settings path
  // to fit exactly; a sibling with a longer name then goes over.
  const std::size_t want = 4095 - std::string("/tolvo/halvoris.toml").size();
  while (dir.string().size() + 101 < want) dir /= std::string(100, 'd');
  // Fills up what the loop left, less one byte for the separator. That is at most 100 characters,
  // well within the limit for a single name.
  dir /= std::string(want - dir.string().size() - 1, 'e');
  // Set before start(), so that the shell has this directory from the beginning.
  h.fake.env.vars["XDG_CONFIG_HOME"] = dir.string();
  const auto file = dir / "tolvo" / "halvoris.toml";
  testing::write_file(file, "old text\n");
  // Makes sure the long path itself can be written and read, so that a later failure comes from
  // the save and not from the setup.
  ASSERT_EQ(testing::read_file(file), "old text\n");

  auto& s = h.start();
  for (const char* id : {"c", "d"}) s.launcher.apps.push_back(app(std::string(id) + ".desktop"));
  h.resize(480, 960);
  h.turn(m::StartDrag{IS{IS::Page{0, 0}}, "c.desktop"});
  s.drag_motion(240, 400);
  const Point p = phone_cell(3, 1);
  s.drag_motion(p.x, p.y);
  ::testing::internal::CaptureStderr();
  // The capture covers just this call, which keeps messages from starting up out of the
  // comparison.
  s.drop_item(p.x, p.y);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The reason
  // that follows it is left open.
  EXPECT_EQ(err.rfind("[halvoris] failed to save config after drop: ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
  // The new text goes to a second file first, so a failure there leaves the old contents whole.
  EXPECT_EQ(testing::read_file(file), "old text\n");
  // The move stays in memory even though it could not be saved.
  EXPECT_EQ(describe(s.config), "dock a b | p0 c@3,1 d@1,0 | p1 e@0,0 | desk -");
  std::filesystem::remove_all(h.dir() / "deep");
}

// The dock's own rules, outside a drag.
struct AddCase {
  const char* name;
  // The screen's shape selects the rule: these cases use 480 × 960 for portrait and 1920 × 1080
  // for landscape.
  std::uint32_t w, h;
  std::size_t docked;
  const char* id;
  // nullopt means that the caller names no slot. Portrait then appends, while landscape refuses.
  std::optional<std::size_t> position;
  bool added;
  const char* dock_after;
};

// A position past the end is brought back to it: 9 with two items in the dock gives a b f.
// Portrait stops at five items, and an id that is already docked is refused.
const AddCase kAdds[] = {
    {"PortraitAppends", 480, 960, 2, "f", std::nullopt, true, "dock a b f"},
    {"PortraitAtAPosition", 480, 960, 2, "f", 0, true, "dock f a b"},
    {"PositionPastTheEndAppends", 480, 960, 2, "f", 9, true, "dock a b f"},
    {"PortraitFullAtFive", 480, 960, 5, "f", std::nullopt, false, "dock a b x2 x3 x4"},
    {"AlreadyThere", 480, 960, 2, "b", std::nullopt, false, "dock a b"},
    {"LandscapeWithoutASlot", 1920, 1080, 2, "f", std::nullopt, false, "dock a b"},
    {"LandscapeAtASlot", 1920, 1080, 2, "f", 1, true, "dock a f b"},
};

class AddToDock : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddToDock, FollowsRoomDuplicatesAndSlots) {
  const AddCase& c = GetParam();
  config::ShellConfig cfg;
  cfg.dock.items = {docked("a"), docked("b")};
  // Fills up from the third place, so 5 docked items are a b x2 x3 x4, and a count of 2 adds
  // nothing.
  for (std::size_t k = 2; k < c.docked; ++k) cfg.dock.items.push_back(config::DockItem::app("x" + std::to_string(k) + ".desktop"));
  ShellHarness h(cfg);
  auto& s = h.start();
  // Must come before add_to_dock, whose answer depends on the screen's shape and room.
  h.resize(c.w, c.h);
  EXPECT_EQ(drag::add_to_dock(s, std::string(c.id) + ".desktop", c.position), c.added);
  // Keeps just the dock: "dock a b f | desk -" is cut at the first " |" to "dock a b f".
  EXPECT_EQ(describe(s.config).substr(0, describe(s.config).find(" |")), c.dock_after);
}

INSTANTIATE_TEST_SUITE_P(Dock, AddToDock, ::testing::ValuesIn(kAdds),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
