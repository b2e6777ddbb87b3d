// The end-session views: the confirmation and stuck dialogs, the closing card, their buttons, the
// application list and the closing card's size.
#include <gtest/gtest.h>

#include "endsession/dialog.hpp"
#include "overlays/fixtures.hpp"
#include "overlays/tree.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::endsession {
namespace {

namespace m = message;
namespace tree = testing::tree;
using ovk::Length;
using S = EndSessionState;

// Each row pairs an action with the exact title expected for it, and `name` becomes the suffix of
// the test's name, so it must be unique in the table and hold only characters gtest accepts there.
struct TitleCase {
  const char* name;
  PowerAction action;
  const char* title;
};

class DialogTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(DialogTitle, NamesTheAction) { EXPECT_EQ(dialog_title(GetParam().action), GetParam().title); }

// The last row covers the fallback: Suspend has no title of its own here and gets the log-out one.
INSTANTIATE_TEST_SUITE_P(Table, DialogTitle,
                         ::testing::Values(TitleCase{"LogOut", PowerAction::LogOut, "Log out?"},
                                           TitleCase{"Reboot", PowerAction::Reboot, "Restart?"},
                                           TitleCase{"PowerOff", PowerAction::PowerOff, "Power off?"},
                                           TitleCase{"AnyOther", PowerAction::Suspend, "Log out?"}),
                         [](const auto& i) { return std::string(i.param.name); });

// The expected heights grow by 48 for each row from a base of 158, with the count held between 1
// and 6: three applications give 158 + 3 × 48 = 302, none counts as one (206), and ten count as
// six (446).
struct HeightCase {
  const char* name;
  std::size_t apps;
  float height;
};

class ClosingCardHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ClosingCardHeight, FollowsTheListBetweenOneAndSixRows) {
  EXPECT_FLOAT_EQ(closing_card_height(GetParam().apps), GetParam().height);
  EXPECT_FLOAT_EQ(kClosingCardWidth, 460.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, ClosingCardHeight,
                         ::testing::Values(HeightCase{"Empty", 0, 206}, HeightCase{"One", 1, 206},
                                           HeightCase{"Three", 3, 302}, HeightCase{"Six", 6, 446},
                                           HeightCase{"Ten", 10, 446}),
                         [](const auto& i) { return std::string(i.param.name); });

// Ids and names are numbered from 0, so `open_apps(2)` gives app0 "App 0" and app1 "App 1". The
// tests rely on both forms: the id to mark an application as running, the name to find it among
// the texts.
std::vector<OpenApp> open_apps(std::size_t n) {
  std::vector<OpenApp> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back({"app" + std::to_string(k), "App " + std::to_string(k), {}});
  return out;
}

struct Button {
  std::string label;
  ovk::ButtonStyle style;
  Message press;
};

// Collects the buttons in the order `tree::all` returns them and checks on the way what they have
// in common: font size, height and no long press. Each button must carry a shell message, because
// the result of `shell_message` is dereferenced.
std::vector<Button> buttons(const ovk::Element& view) {
  std::vector<Button> out;
  for (const auto* b : tree::all<ovk::element::Button>(view)) {
    EXPECT_EQ(b->font_size, Length::px(15));
    EXPECT_EQ(b->height, Length::scaled(40));
    EXPECT_FALSE(b->long_press);
    out.push_back({tree::label(*b), b->style, *tree::shell_message(b->press)});
  }
  return out;
}

void expect_buttons(const ovk::Element& view, const std::vector<Button>& want) {
  const auto got = buttons(view);
  // The size check has to come first, since the loop indexes `got` by the length of `want`. A
  // failure here leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].label, want[i].label) << i;
    EXPECT_EQ(got[i].style, want[i].style) << i;
    EXPECT_EQ(got[i].press, want[i].press) << i;
  }
}

// Builds the views straight from a hand-made state, without passing messages through the shell.
// The started harness only lends its icon cache and default icon, and `running` is empty until a
// test fills it.
class DialogViews : public ::testing::Test {
 protected:
  void SetUp() override { h.start(); }
  ovk::Element view(const S& state) {
    return dialog_view(state, h.shell->icon_cache, h.shell->launcher.default_icon, running);
  }
  testing::ShellHarness h;
  running::RunningApps running;
};

TEST_F(DialogViews, ConfirmationListsTheAppsWithItsThreeButtons) {
  const auto v = view(S{S::Confirm{open_apps(2), PowerAction::Reboot}});
  EXPECT_EQ(tree::texts(v), (std::vector<std::string>{"Restart?", "The following applications are still open:",
                                                      "App 0", "App 1"}));
  expect_buttons(v, {{"Close session anyway", ovk::ButtonStyle::Primary, m::EndSessionCloseAnyway{}},
                     {"Close applications first", ovk::ButtonStyle::Secondary, m::EndSessionCloseFirst{}},
                     {"Cancel", ovk::ButtonStyle::Text, m::EndSessionCancel{}}});
  // A tap on the backdrop does not end the dialog; Escape cancels it.
  const auto* stack = v.as<ovk::element::Stack>();
  ASSERT_NE(stack, nullptr);
  // The stack's first child is the backdrop and its second the dialog's column.
  const auto* scrim = stack->children.at(0).element.as<ovk::element::Pressable>();
  ASSERT_NE(scrim, nullptr);
  EXPECT_FALSE(scrim->press);
  EXPECT_EQ(tree::shell_message(scrim->escape), Message{m::EndSessionCancel{}});
  EXPECT_EQ(stack->children.at(1).element.as<ovk::element::Column>()->max_width, ovk::render::responsive_px(480));
}

struct ListCase {
  const char* name;
  std::size_t apps;
  bool scrolls;
};

// `DialogViews` is already a gtest fixture, so the parameter comes from `WithParamInterface`;
// `TestWithParam` would bring in a second `Test` base.
class DialogList : public DialogViews, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DialogList, SixRowsStandSevenScrollInAFixedBox) {
  const auto v = view(S{S::Confirm{open_apps(GetParam().apps), PowerAction::LogOut}});
  const auto clips = tree::all<ovk::element::Clip>(v);
  EXPECT_EQ(tree::all<ovk::element::Scroll>(v).size(), GetParam().scrolls ? 1u : 0u);
  // Fatal, because the block below reads `clips[0]`.
  ASSERT_EQ(clips.size(), GetParam().scrolls ? 1u : 0u);
  if (GetParam().scrolls) {
    EXPECT_EQ(clips[0]->height, 240.0f);
    EXPECT_FALSE(clips[0]->width);
    EXPECT_EQ(clips[0]->fade_bottom, 0.0f);
  }
  // Each row shows one icon and the dialog has no other image, so counting images counts rows.
  // With seven applications all seven are expected: the rows scrolled out of sight are still in
  // the tree.
  std::size_t rows = 0;
  for (const auto* img : tree::all<ovk::element::Image>(v)) {
    EXPECT_EQ(img->size->width, Length::scaled(32));
    ++rows;
  }
  EXPECT_EQ(rows, GetParam().apps);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogList,
                         ::testing::Values(ListCase{"Six", 6, false}, ListCase{"Seven", 7, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(DialogViews, StuckListsOnlyWhatStayedOpen) {
  auto apps = open_apps(3);
  // The state takes all the applications first, then those that stayed open. Only the second list
  // may show, so the exact comparison of texts fails if "App 0" or "App 2" turns up.
  const auto v = view(S{S::Stuck{apps, {apps[1]}, PowerAction::PowerOff}});
  EXPECT_EQ(tree::texts(v),
            (std::vector<std::string>{"These applications did not close",
                                      "They may have unsaved changes. Save your work and try again, or force the "
                                      "session to end.",
                                      "App 1"}));
  expect_buttons(v, {{"Force", ovk::ButtonStyle::Primary, m::EndSessionForce{}},
                     {"Cancel", ovk::ButtonStyle::Text, m::EndSessionCancel{}}});
}

TEST_F(DialogViews, ClosingCardGreysTheAppsWhoseWindowsClosed) {
  const auto pal = ovk::theme::palette();
  // Gives app0 a window and leaves app1 without one, which is the only difference between the two
  // rows. It must come before `view`, which reads `running` as it builds the tree.
  running.assign(7, "app0", "app0");
  const auto v = view(S{S::Closing{open_apps(2), PowerAction::LogOut}});
  const auto* card = v.as<ovk::element::Container>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(tree::solid_color(card->background), pal.surface);
  EXPECT_EQ(card->child->as<ovk::element::Column>()->padding, Length::scaled(20));

  const auto texts = tree::all<ovk::element::Text>(v);
  // The title, the status line and one name for each of the two applications; the indexes below
  // depend on this count.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0]->text, "Log out?");
  EXPECT_EQ(texts[0]->size, Length::px(20));
  EXPECT_EQ(texts[1]->text, "Closing applications…");
  EXPECT_EQ(texts[1]->color, pal.text_secondary);
  EXPECT_EQ(texts[2]->text, "App 0");
  EXPECT_EQ(texts[2]->color, pal.text_primary);  // still has a window
  EXPECT_EQ(texts[3]->text, "App 1");
  EXPECT_EQ(texts[3]->color, pal.text_secondary);  // closed, still listed

  const auto spinners = tree::all<ovk::element::Spinner>(v);
  ASSERT_EQ(spinners.size(), 1u);
  EXPECT_EQ(spinners[0]->color, pal.accent);
  EXPECT_FLOAT_EQ(spinners[0]->stroke, 3);
  expect_buttons(v, {{"Cancel", ovk::ButtonStyle::Text, m::EndSessionCancel{}}});
}

// A default-constructed state is idle, and the view still returns an element for it: a spacer with
// neither width nor height set.
TEST_F(DialogViews, IdleIsAnEmptySpacer) {
  const auto v = view(S{});
  const auto* sp = v.as<ovk::element::Spacer>();
  ASSERT_NE(sp, nullptr);
  EXPECT_FALSE(sp->width);
  EXPECT_FALSE(sp->height);
}

// The views through the flow itself: open applications, log out, close first, the timer.
TEST(EndSessionOverlay, FollowsTheFlowFromConfirmationToStuck) {
  testing::ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  const auto icon = testing::write_icon(h.dir() / "icons" / "files.svg");
  s.launcher.apps = {testing::app("files.desktop", "Files", icon)};
  h.turn(m::Toplevel{{ovk::ToplevelEvent::Kind::Opened, "files", 1}});
  // No entry matches this application id, so the dialog shows the id itself as the name, while
  // "files" is shown with its entry's name, "Files".
  h.turn(m::Toplevel{{ovk::ToplevelEvent::Kind::Opened, "org.example.Unknown", 2}});
  h.turn(m::PowerMenuAction{m::PowerAction::LogOut});

  auto v = overlays::end_session_dialog_view(s);
  EXPECT_EQ(tree::texts(v), (std::vector<std::string>{"Log out?", "The following applications are still open:",
                                                      "Files", "org.example.Unknown"}));
  // The entry's icon, and the default icon for an application without an entry.
  const auto images = tree::all<ovk::element::Image>(v);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]->pixels, s.icon_cache.get(icon, 32));
  EXPECT_EQ(images[1]->pixels, s.launcher.default_icon);

  h.turn(m::EndSessionCloseFirst{});
  v = overlays::closing_card_view(s);
  EXPECT_EQ(tree::texts(v).at(1), "Closing applications…");

  // The closing event has an empty application id, so the window is known only by its number, 1,
  // the one "files" was opened with.
  h.turn(m::Toplevel{{ovk::ToplevelEvent::Kind::Closed, "", 1}});
  // The timeout carries the flow's generation as it stands after the step to closing, so it is
  // read here and not earlier.
  h.turn(m::EndSessionTimeout{s.end_session.generation()});
  v = overlays::end_session_dialog_view(s);
  EXPECT_EQ(tree::texts(v).at(0), "These applications did not close");
  // The application names come after the title and the explanation, so the last text is the last
  // application listed.
  EXPECT_EQ(tree::texts(v).back(), "org.example.Unknown");
}

}  // namespace
}  // namespace halvoris::endsession
