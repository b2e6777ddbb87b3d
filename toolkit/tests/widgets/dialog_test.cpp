#include "ovk/widget/dialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "a11y/tree.hpp"
#include "layout/fixtures.hpp"
#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

using widget::dialog::Dialog;

class DialogTreeTest : public CanvasTest {
 protected:
  theme::CorePalette pal = theme::palette();
};

// The parts of a converted dialog, checked to be where they belong.
struct Parts {
  const element::Pressable* scrim = nullptr;
  const element::Container* scrim_fill = nullptr;
  const element::Column* centring = nullptr;
  const element::Pressable* guard = nullptr;
  const element::Container* card = nullptr;
  const element::Column* column = nullptr;
};

Parts parts(const Element& e) {
  Parts p;
  const auto* stack = e.as<element::Stack>();
  EXPECT_NE(stack, nullptr);
  if (!stack || stack->children.size() != 2) {
    ADD_FAILURE() << "a stack of two";
    return p;
  }
  EXPECT_FALSE(stack->hug);
  for (const auto& c : stack->children) {
    EXPECT_EQ(c.placement.h_align, HAlign::Stretch);
    EXPECT_EQ(c.placement.v_align, VAlign::Stretch);
    EXPECT_EQ(c.placement.margin, 0);
    EXPECT_FALSE(c.placement.absolute);
    EXPECT_FALSE(c.placement.clip);
  }
  p.scrim = stack->children[0].element.as<element::Pressable>();
  p.centring = stack->children[1].element.as<element::Column>();
  if (!p.scrim || !p.centring || p.centring->children.size() != 1) {
    ADD_FAILURE() << "scrim and centring column";
    return p;
  }
  p.scrim_fill = p.scrim->child->as<element::Container>();
  p.guard = p.centring->children[0].as<element::Pressable>();
  if (p.guard) p.card = p.guard->child->as<element::Container>();
  if (p.card) p.column = p.card->child->as<element::Column>();
  EXPECT_NE(p.column, nullptr);
  return p;
}

Color solid_of(const PaintRef& paint) {
  EXPECT_TRUE(paint);
  if (!paint) return {};
  const auto* s = std::get_if<theme::Paint::Solid>(&paint->kind);
  EXPECT_NE(s, nullptr);
  return s ? s->color : Color{};
}

TEST_F(DialogTreeTest, DefaultDialogIsAScrimAndAnEmptyCard) {
  const Element e = Dialog();
  const Parts p = parts(e);
  ASSERT_NE(p.column, nullptr);
  EXPECT_FALSE(p.scrim->press);
  EXPECT_FALSE(p.scrim->escape);
  EXPECT_TRUE(p.scrim->inert);
  ASSERT_NE(p.scrim_fill, nullptr);
  EXPECT_EQ(solid_of(p.scrim_fill->background), (Color{0, 0, 0, 0.45f}));
  EXPECT_EQ(p.scrim_fill->radii, CornerRadii::all(0));
  EXPECT_EQ(p.scrim_fill->child->kind(), Element::Kind::Spacer);
  EXPECT_EQ(p.scrim_fill->child->as<element::Spacer>()->weight, 1u);

  EXPECT_EQ(p.centring->spacing, Length::px(8));
  EXPECT_EQ(p.centring->padding, Length::px(16));
  EXPECT_EQ(p.centring->max_width, render::responsive_px(480));
  EXPECT_TRUE(p.centring->center_x);
  EXPECT_TRUE(p.centring->center_y);
  EXPECT_FALSE(p.centring->hug);

  EXPECT_TRUE(p.guard->inert);
  EXPECT_FALSE(p.guard->press || p.guard->long_press || p.guard->drag_start || p.guard->escape);
  EXPECT_EQ(solid_of(p.card->background), pal.surface.with_alpha(1));
  EXPECT_EQ(p.card->radii, CornerRadii::all(16));
  EXPECT_EQ(p.card->padding_top, Length::px(24));
  EXPECT_EQ(p.card->padding_left, Length::px(24));
  EXPECT_FALSE(p.card->surface);
  EXPECT_TRUE(p.column->children.empty());
  EXPECT_EQ(p.column->spacing, Length::px(12));
  // Only its padding: 48 px high.
  EXPECT_FLOAT_EQ(p.centring->children[0].measure(canvas, 300).height, 48);
}

TEST_F(DialogTreeTest, PartsComeInOrderWithTheirLooks) {
  const Element e = Dialog()
                        .title("Log out?")
                        .message("Open apps will close.")
                        .body(element::Divider{})
                        .body(element::ProgressBar{})
                        .action(element::Button{})
                        .on_escape(Message::of(3));
  const Parts p = parts(e);
  ASSERT_NE(p.column, nullptr);
  ASSERT_EQ(p.column->children.size(), 4u);
  const auto* title = p.column->children[0].as<element::Text>();
  const auto* message = p.column->children[1].as<element::Text>();
  ASSERT_TRUE(title && message);
  EXPECT_EQ(title->text, "Log out?");
  EXPECT_EQ(title->font, (FontSpec{"sora", 700, 0}));
  EXPECT_EQ(title->size, Length::px(22));
  EXPECT_EQ(title->color, pal.text_primary);
  EXPECT_FALSE(message->font);
  EXPECT_EQ(message->size, Length::px(14));
  EXPECT_EQ(message->color, pal.text_secondary);
  for (const auto* t : {title, message}) {
    EXPECT_TRUE(t->wrap);
    EXPECT_TRUE(t->ellipsis);
    EXPECT_EQ(t->align, TextAlign::Start);
    EXPECT_EQ(t->line_height, 1.0f);
  }
  EXPECT_EQ(p.column->children[2].kind(), Element::Kind::ProgressBar) << "the later body replaces the first";
  const auto* row = p.column->children[3].as<element::Row>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->spacing, Length::px(8));
  ASSERT_EQ(row->children.size(), 2u);
  EXPECT_EQ(row->children[0].as<element::Spacer>()->weight, 1u);
  EXPECT_EQ(row->children[1].kind(), Element::Kind::Button);
  ASSERT_TRUE(p.scrim->escape);
  EXPECT_EQ(*p.scrim->escape->get<int>(), 3);
}

TEST_F(DialogTreeTest, NonModalDialogDismissesFromTheScrimOnly) {
  const Element e = Dialog().modal(false).dismiss_on_scrim(Message::of(9), "Cancel");
  const Parts p = parts(e);
  ASSERT_NE(p.guard, nullptr);
  ASSERT_TRUE(p.scrim->press);
  EXPECT_EQ(*p.scrim->press->get<int>(), 9);
  EXPECT_FALSE(p.guard->press) << "a press on the card sends nothing";
  EXPECT_TRUE(p.guard->inert);
}

// What a screen reader meets of a painted dialog, in the records' order: the scrim, the card and a label
// button of the card without a press. Pressing the card does nothing, and neither does pressing a scrim
// that only takes Escape: neither is a button, nor is either named (the dialog's surface goes by its
// title). A scrim that dismisses is a button called by what it does; the label button stays a disabled
// button.
TEST_F(DialogTreeTest, OnlyWhatDoesSomethingWhenPressedIsAButton) {
  struct Met {
    a11y::Role role;
    bool clicks;
    std::optional<std::string> name;
    bool disabled;
  };
  struct Case {
    const char* name;
    bool dismisses;
    Met scrim;
  };
  const Met card{a11y::Role::GenericContainer, false, std::nullopt, false};
  const Met later{a11y::Role::Button, true, "Later", true};
  const Case cases[] = {
      {"a scrim with Escape only", false, {a11y::Role::GenericContainer, false, std::nullopt, false}},
      {"a scrim that dismisses", true, {a11y::Role::Button, true, "Cancel", false}},
  };
  auto dialog = [] {
    return Dialog().title("Log out?").on_escape(Message::of(3)).action(element::Button{.content = ButtonLabel{"Later"}});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element e = c.dismisses ? dialog().modal(false).dismiss_on_scrim(Message::of(9), "Cancel").into_element()
                                  : dialog().into_element();
    layout_test::Pass pass;
    pass.run(e, canvas, Rect{0, 0, 412, 800});
    const auto& records = pass.layout.records;
    ASSERT_EQ(records.size(), 3u);
    a11y::A11ySurface s;
    s.records = records;
    s.width = 412;
    s.height = 800;
    s.main = true;
    const a11y::TreeUpdate tree = a11y::build_a11y_tree({&s, 1}, 0, "app");
    const Met want[] = {c.scrim, card, later};
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i);
      const a11y::NodeId id = a11y::node_id(0, a11y::NodeKind::Widget, records[i].node);
      const auto n = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const auto& p) { return p.first == id; });
      ASSERT_NE(n, tree.nodes.end());
      EXPECT_EQ(n->second.role, want[i].role);
      EXPECT_EQ(n->second.actions.has(a11y::Action::Click), want[i].clicks);
      EXPECT_EQ(n->second.actions.has(a11y::Action::Focus), want[i].clicks) << "focusable only when it does something";
      EXPECT_EQ(n->second.name, want[i].name);
      EXPECT_EQ(n->second.disabled, want[i].disabled);
    }
  }
}

TEST(DialogDeathTest, ModalDialogWithAScrimMessageStops) {
  EXPECT_DEATH({ const Element e = Dialog().dismiss_on_scrim(Message::of(1), "Cancel"); },
               "dialog: dismiss_on_scrim is not valid when modal=true");
}

TEST_F(DialogTreeTest, CardWidthIsTheSmallerOfTheWidthAndTheSurfaceLessPadding) {
  struct Case {
    float width, surface, card;
  };
  for (const Case& c : {Case{600, 500, 468}, Case{300, 500, 300}, Case{600, 20, 0}}) {
    const Element e = Dialog().width(Length::px(c.width)).message("Hello");
    const Parts p = parts(e);
    ASSERT_NE(p.centring, nullptr);
    const float inner = std::fmin(c.surface - 2 * p.centring->padding.resolve(canvas),
                                  p.centring->max_width->resolve(canvas));
    const float card = p.centring->children[0].measure(canvas, std::fmax(inner, 0)).width;
    EXPECT_FLOAT_EQ(card, std::fmax(c.card, 48)) << c.width << " on " << c.surface;
  }
}

}  // namespace
}  // namespace ovk::widgets_test
