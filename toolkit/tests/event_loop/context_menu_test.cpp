// The text context menu: where it opens, which row a press hits, what each row does to the field and the
// clipboard, and how it is drawn.
#include "event_loop/context_menu.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../keyboard/key_fixture.hpp"
#include "../widgets/widget_env.hpp"
#include "input/text_hooks.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk {
namespace {

namespace cm = event_loop::context_menu;
using cm::Item;

// The menu is 180 by 176 px and keeps 4 px from the edges. On the phone the far bound is 412 - 180
// - 4 = 228 across and 915 - 176 - 4 = 735 down. On a surface that is too small the bound falls
// below 4 (100 - 184 = -84) and the near margin wins, so the menu sticks out on the far side. Each
// axis is settled by itself: 150 by 915 gives x 4 but keeps y 300. A NaN ends on the far bound.
TEST(ContextMenuGeometry, KeptInsideTheSurface) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    float x, y, w, h;
    Point want;
  } cases[] = {
      {"far corner of a phone", 1000, 900, 412, 915, {228, 735}},
      {"room enough", 10, 20, 412, 915, {10, 20}},
      {"on the far bound", 228, 735, 412, 915, {228, 735}},
      {"near edges", 0, 2, 412, 915, {4, 4}},
      {"negative", -50, -1, 412, 915, {4, 4}},
      {"not a number", nan, nan, 412, 915, {228, 735}},
      {"surface smaller than the menu", 50, 50, 100, 100, {4, 4}},
      {"narrow but tall", 300, 300, 150, 915, {4, 300}},
  };
  for (const Case& c : cases) {
    const Rect r = cm::menu_rect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(r, (Rect{c.want.x, c.want.y, 180, 176})) << c.name;
  }
}

// Rows are 176 / 4 = 44 px high and own their top edge but not their bottom one, so y 144 is Cut
// and y 276 is nothing. Sideways both edges count: x 100 and x 280 hit, 280.1 does not. A NaN
// coordinate hits no row.
TEST(ContextMenuRows, RowsAreQuartersAndTheBottomEdgeIsNoRow) {
  cm::ContextMenu menu;
  menu.rect = {100, 100, 180, 176};  // rows start at y 100, 144, 188, 232; the bottom edge is 276
  struct Case {
    Point p;
    std::optional<Item> want;
  } cases[] = {
      {{150, 100}, Item::Copy},
      {{150, 143.9f}, Item::Copy},
      {{150, 144}, Item::Cut},
      {{100, 200}, Item::Paste},
      {{280, 200}, Item::Paste},
      {{150, 232}, Item::Delete},
      {{150, 275.9f}, Item::Delete},
      {{150, 276}, std::nullopt},
      {{150, 99.9f}, std::nullopt},
      {{280.1f, 200}, std::nullopt},
      {{std::nanf(""), 120}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cm::item_at(menu, c.p), c.want) << c.p.x << "," << c.p.y;
}

TEST(ContextMenuRows, PasteNeedsTheClipboardTheOthersASelection) {
  for (bool sel : {false, true}) {
    for (bool clip : {false, true}) {
      cm::ContextMenu m;
      m.has_selection = sel;
      m.has_clipboard = clip;
      EXPECT_EQ(cm::enabled(m, Item::Copy), sel);
      EXPECT_EQ(cm::enabled(m, Item::Cut), sel);
      EXPECT_EQ(cm::enabled(m, Item::Delete), sel);
      EXPECT_EQ(cm::enabled(m, Item::Paste), clip);
    }
  }
}

// Field node 1 holds "hello world" on a 412 × 915 surface; unless told otherwise the menu opens just
// right of "hello", at y 100.
struct MenuFixture : test::KeyFixture {
  // The canvas is there for measuring text, which turns a press into a byte offset. Its pixels are
  // not looked at, so 4 by 4 is enough.
  MenuFixture() {
    main().logical_width = 412;
    main().logical_height = 915;
    main().canvas.emplace(render::SoftwareCanvas(4, 4));
  }
  // Focus, selection and clipboard must be in place before the menu opens, since it records their
  // state at that moment. A test that has removed the canvas has to pass `at`, because after_hello
  // reads through it.
  void open(std::uint64_t caret, std::uint64_t anchor, std::string clipboard, std::optional<Point> at = {}) {
    focus_field("hello world", caret, anchor);
    data.clipboard_text = std::move(clipboard);
    cm::open_context_menu(data, SurfaceKey::main(), 1, at ? *at : after_hello());  // measures only if asked
  }
  // The field's text starts 20 px from its left edge.
  Point after_hello() {
    // One pixel beyond the measured width keeps the press nearest to offset 5, between "hello" and
    // the space.
    return {20 + main().canvas->measure_text("hello", nullptr, render::responsive_font_px(*main().canvas, 16)) + 1,
            100};
  }
  // The middle of a row of the menu opened right of "hello".
  Point row(int i) { return {after_hello().x + 50, 100 + 44.0f * static_cast<float>(i) + 22}; }
};

TEST(ContextMenuOpen, TakesTheFieldsStateAtOpening) {
  MenuFixture f;
  f.open(5, 0, "clip", Point{1000, 900});
  ASSERT_TRUE(f.main().context_menu);
  const cm::ContextMenu& m = *f.main().context_menu;
  EXPECT_EQ(m.widget, 1u);
  EXPECT_EQ(m.rect, (Rect{228, 735, 180, 176}));
  EXPECT_TRUE(m.has_selection);
  EXPECT_TRUE(m.has_clipboard);
  // x 1000 is far to the right of the text, so the press maps to its end, 11 bytes in.
  EXPECT_EQ(m.press_offset, 11u);
  EXPECT_TRUE(f.main().dirty && f.main().needs_relayout);
  EXPECT_TRUE(input::text_hooks::shows_context_menu(f.data, SurfaceKey::main()));

  // Opening again replaces the menu, with flags as they are now.
  f.main().layout.anchors[1] = 5;
  f.data.clipboard_text.clear();
  // The anchor now equals the caret at 5 and the clipboard is empty, so both flags must turn off.
  // x 10 lies before the start of the text at 20 and maps to offset 0.
  cm::open_context_menu(f.data, SurfaceKey::main(), 1, {10, 10});
  EXPECT_EQ(f.main().context_menu->rect, (Rect{10, 10, 180, 176}));
  EXPECT_EQ(f.main().context_menu->press_offset, 0u) << "left of the text";
  EXPECT_FALSE(f.main().context_menu->has_selection);
  EXPECT_FALSE(f.main().context_menu->has_clipboard);
}

TEST(ContextMenuOpen, SurfacePixelsFollowTheBufferScale) {
  MenuFixture f;
  f.main().logical_width = 206;
  f.main().logical_height = 458;
  f.main().buffer_scale = 2;
  f.open(0, 0, "", Point{1000, 1000});
  // 206 by 458 at scale 2 is 412 by 916 px, so the far bounds are 412 - 184 = 228 and 916 - 180 =
  // 736.
  EXPECT_EQ(f.main().context_menu->rect, (Rect{228, 736, 180, 176}));
}

TEST(ContextMenuOpen, NoPressOffsetWithoutACanvas) {
  MenuFixture f;
  f.main().canvas.reset();
  f.open(0, 0, "", Point{30, 100});
  // Without a canvas the text cannot be measured; the menu still opens, with the offset left
  // unset.
  EXPECT_FALSE(f.main().context_menu->press_offset);
}

TEST(ContextMenuAction, APressWithoutMenuGoesOnToTheWidgets) {
  MenuFixture f;
  f.focus_field("hello world", 0, 0);
  EXPECT_FALSE(cm::context_menu_action(f.data, SurfaceKey::main(), {150, 150}));
  EXPECT_FALSE(input::text_hooks::shows_context_menu(f.data, SurfaceKey::main()));
}

// In the paste case "world" is selected, yet the press offset is 5, so "XY" goes in after "hello"
// and the caret ends at 5 + 2 = 7. Copy creates no edit buffer and sends no message. A press on a
// disabled row leaves text, clipboard and caret alone and keeps the menu open, while a press
// outside closes it.
TEST(ContextMenuAction, EachRowOnTheField) {
  struct Case {
    const char* name;
    std::uint64_t caret, anchor;
    std::string clipboard;
    Point press;
    bool stays_open;
    std::string want_clipboard;
    std::string want_text;  // the field's edit buffer
    std::vector<std::string> want_messages;
    std::optional<std::uint64_t> want_caret;
  };
  // Used just to work out where the rows lie. Each case opens its menu in a fixture of its own at
  // the same default point, so the positions hold there too.
  MenuFixture rows;
  const Point copy = rows.row(0), cut = rows.row(1), paste = rows.row(2), del = rows.row(3);
  const std::string none = "<no buffer>";
  // clang-format off
  const Case cases[] = {
      {"copy", 5, 0, "", copy, false, "hello", none, {}, 5},
      {"copy without selection is disabled", 3, 3, "", copy, true, "", none, {}, 3},
      {"cut", 5, 0, "old", cut, false, "hello", " world", {"changed: world"}, 0},
      {"cut without selection is disabled", 3, 3, "old", cut, true, "old", none, {}, 3},
      // The selection collapses to the pressed point; the selected text stays.
      {"paste over a selection", 11, 6, "XY", paste, false, "XY", "helloXY world", {"changed:helloXY world"}, 7},
      {"paste with an empty clipboard is disabled", 5, 0, "", paste, true, "", none, {}, 5},
      {"delete", 0, 5, "", del, false, "", " world", {"changed: world"}, 0},
      {"delete without selection is disabled", 2, 2, "", del, true, "", none, {}, 2},
      {"outside", 5, 0, "XY", {20, 20}, false, "XY", none, {}, 5},
      {"bottom edge counts as outside", 5, 0, "XY", {rows.row(3).x, 276}, false, "XY", none, {}, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    f.open(c.caret, c.anchor, c.clipboard);
    f.main().dirty = f.main().needs_relayout = false;
    EXPECT_TRUE(cm::context_menu_action(f.data, SurfaceKey::main(), c.press)) << "the menu takes every press";
    EXPECT_EQ(f.main().context_menu.has_value(), c.stays_open);
    if (!c.stays_open) {
      EXPECT_TRUE(f.main().dirty && f.main().needs_relayout);
    }
    EXPECT_EQ(f.data.clipboard_text, c.want_clipboard);
    EXPECT_EQ(f.text_of(), c.want_text);
    EXPECT_EQ(test::texts(f.data.pending), c.want_messages);
    EXPECT_EQ(f.caret(), c.want_caret);
  }
}

// The rows work on the focused field, so the menu goes once focus leaves the field it was opened for.
TEST(ContextMenuFocus, ClosesWhenFocusLeavesItsField) {
  struct Case {
    const char* name;
    std::optional<draw::NodeIndex> focus;
    bool stays_open;
  } cases[] = {
      {"the same field again", 1, true},
      {"another field", 2, false},
      {"a button", 3, false},
      {"nothing", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    f.main().layout.records.push_back(test::KeyFixture::field(2, "secret"));
    f.main().layout.records.push_back(test::KeyFixture::button(3, "b"));
    f.open(5, 0, "XY");
    f.main().dirty = f.main().needs_relayout = false;
    // Node 1 owns the menu. Focusing it again is no departure, so the menu survives; moving to
    // another field, to a button or to nothing closes it.
    f.data.set_focus(SurfaceKey::main(), c.focus);
    EXPECT_EQ(f.main().context_menu.has_value(), c.stays_open);
    EXPECT_TRUE(f.main().dirty) << "repainted with or without the menu";
  }
}

class ContextMenuDraw : public widgets_test::CanvasTest {
 protected:
  theme::CorePalette pal = theme::palette();
  bool is(float x, float y, Color c) { return widgets_test::near(at(x, y), widgets_test::bytes(c), 3); }
  // The darkest red byte among the pixels of a row's label area: text_primary is far darker than
  // text_secondary in the fixture theme.
  int darkest_label_red(int row) {
    // Starts at the brightest value and works down. The scanned area runs from 10 to 33 px below
    // the row's top, for row 1 y 154 to 177, which keeps clear of the separators at the row tops.
    int darkest = 255;
    for (int y = 100 + 44 * row + 10; y < 100 + 44 * row + 34; ++y) {
      for (int x = 116; x < 200; ++x) darkest = std::min(darkest, int(at(float(x), float(y))[0]));
    }
    return darkest;
  }
  cm::ContextMenu menu(bool selection, bool clipboard) {
    cm::ContextMenu m;
    m.rect = {100, 100, 180, 176};
    m.has_selection = selection;
    m.has_clipboard = clipboard;
    return m;
  }
};

TEST_F(ContextMenuDraw, PanelHighlightSeparatorsAndLabels) {
  // The highlight goes to Copy when there is a selection and otherwise to Paste, row 2, even with
  // an empty clipboard, when Paste itself is disabled.
  struct Case {
    bool selection, clipboard;
    int highlighted_row;
  } cases[] = {{true, false, 0}, {false, false, 2}, {false, true, 2}, {true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selection " << c.selection << " clipboard " << c.clipboard);
    // The cases share one canvas, so the highlight and labels of the case before have to go first.
    canvas.clear_transparent();
    cm::draw_context_menu(canvas, menu(c.selection, c.clipboard));
    for (int row = 0; row < 4; ++row) {
      // Right of the labels: the highlight on its row, the panel elsewhere.
      const float y = 100 + 44.0f * float(row) + 22;
      EXPECT_TRUE(is(260, y, row == c.highlighted_row ? pal.surface_alt : pal.surface)) << "row " << row;
      const bool on = row == 2 ? c.clipboard : c.selection;
      if (on) {
        EXPECT_LT(darkest_label_red(row), 0x40) << "enabled label in text_primary, row " << row;
      } else {
        EXPECT_GT(darkest_label_red(row), 0x50) << "disabled label in text_secondary, row " << row;
      }
    }
    // Between the highlight's 4 px inset and the panel edge the panel shows; separators at row tops.
    EXPECT_TRUE(is(102, 100 + 22, pal.surface));
    // Row 1 starts at y 144 and the line may land on either side of that edge, so the darker of
    // the two pixels is compared with plain panel further down the row.
    EXPECT_LT(std::min(at(200, 143)[0], at(200, 144)[0]), at(200, 160)[0]) << "separator above row 1";
    EXPECT_FALSE(at(90, 150)[3]) << "nothing outside the panel";
  }
}

}  // namespace
}  // namespace ovk
