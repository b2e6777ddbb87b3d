// Requests of assistive technology carried out on hand-made surfaces, the snapshot of the surfaces and
// the bridge's activation.
#include <gtest/gtest.h>

#include "a11y/bridge.hpp"
#include "event_loop/a11y_turn.hpp"
#include "event_loop/recording_app.hpp"
#include "event_loop/run.hpp"
#include "input/keyboard/events.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/render/length.hpp"

namespace ovk::a11y {
namespace {

using draw::WidgetRecord;
using event_loop::SurfaceState;
using event_loop::a11y_turn::handle_a11y_actions;
using event_loop::a11y_turn::overlay_numbers;
using event_loop::a11y_turn::overlay_origin;
using event_loop::a11y_turn::update_a11y_tree;
using namespace interaction;

Message msg(int v) {
  return Message::of(v);
}

// Records what the loop gives the adapter; "active" stands for assistive technology being on.
struct FakeAdapter : Adapter {
  // Keeps the bridge's callbacks, so that a test can play assistive technology by calling them.
  explicit FakeAdapter(Handlers h) : handlers(std::move(h)) {}
  void update_if_active(const std::function<TreeUpdate()>& build) override {
    // The builder runs only while active, so an empty list also shows that no tree was built.
    if (active) published.push_back(build());
  }
  void set_root_window_bounds(Bounds outer, Bounds inner) override { windows.emplace_back(outer, inner); }
  void update_window_focus_state(bool focused) override { focus_states.push_back(focused); }
  Handlers handlers;
  std::vector<std::pair<Bounds, Bounds>> windows;
  std::vector<bool> focus_states;
  bool active = false;
  std::vector<TreeUpdate> published;
};

// A painted widget reduced to its interaction, node index and rectangle; key and label stay unset.
WidgetRecord record(Interaction i, draw::NodeIndex node, Rect rect = {0, 0, 10, 10}) {
  WidgetRecord r;
  r.interaction = std::move(i);
  r.node = node;
  r.rect = rect;
  return r;
}

// Gives each test application data whose bridge talks to a FakeAdapter, with a main surface of 400
// by 800. Tests fill in layout records by hand, send requests through the adapter's handlers and
// look at what was published or queued.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.data.app_id = "halvoris";
    f_.data.a11y = A11yBridge::create_with([this](Adapter::Handlers h) {
      auto a = std::make_unique<FakeAdapter>(std::move(h));
      // The bridge takes ownership on return; this plain pointer stays usable as long as the
      // bridge keeps the adapter.
      adapter_ = a.get();
      return a;
    });
    f_.data.main.logical_width = 400;
    f_.data.main.logical_height = 800;
  }
  // Returns the stored surface itself, so callers can go on to set its records, name or layer.
  SurfaceState& add_overlay(OverlayId id, std::uint32_t w, std::uint32_t h, Anchors a) {
    SurfaceState& s = f_.data.overlays[id];
    s.logical_width = w;
    s.logical_height = h;
    s.anchors = a;
    return s;
  }
  // Sends a request as the adapter would, but without an identity; the test of stale requests
  // builds its own with one.
  void request(Action a, NodeId target, std::variant<std::monostate, std::string, double> data = {}) {
    adapter_->handlers.action(ActionRequest{a, target, std::move(data)});
  }
  std::vector<int> pending_ints() const {
    std::vector<int> out;
    // The result of get is dereferenced unchecked, so messages in these tests have to carry an
    // int.
    for (const Message& m : f_.data.pending) out.push_back(*m.get<int>());
    return out;
  }
  test::RecordingFixture f_;
  FakeAdapter* adapter_ = nullptr;
};

TEST_F(Bridge, EveryMainConfigureGivesTheWindowItsPhysicalSizeAndFocus) {
  f_.data.main.buffer_scale = 2;
  f_.data.configure_main_surface(360, 640);
  render::set_ui_scale(1.0f);  // process-wide, set by the configure
  // The scale is put back before this line because a failed ASSERT leaves the test at once.
  ASSERT_EQ(adapter_->windows.size(), 1u);
  // Logical 360 by 640 at buffer scale 2 is 720 by 1280 in pixels.
  EXPECT_EQ(adapter_->windows[0].first, (Bounds{0, 0, 720, 1280}));
  EXPECT_EQ(adapter_->windows[0].second, adapter_->windows[0].first);
  EXPECT_EQ(adapter_->focus_states, std::vector<bool>{true});
}

TEST_F(Bridge, TheWindowIsFocusedWhileTheKeyboardIsIn) {
  input::keyboard::on_enter(f_.data, nullptr);
  input::keyboard::on_leave(f_.data);
  EXPECT_EQ(adapter_->focus_states, (std::vector<bool>{true, false}));
}

TEST_F(Bridge, NoTreeIsBuiltBeforeActivation) {
  f_.data.main.layout.records = {record(Button{false, msg(1)}, 0)};
  // Several turns with the adapter inactive: having records to report is not enough to build a
  // tree.
  for (int i = 0; i < 3; ++i) update_a11y_tree(f_.data, std::nullopt);
  EXPECT_TRUE(adapter_->published.empty());
  // Activation publishes the initial tree; the next painted turn replaces it by the full one.
  const TreeUpdate initial = adapter_->handlers.activation();
  // The root's name tells the two trees apart: the initial one has a fixed name, the full one the
  // app id.
  EXPECT_EQ(initial.nodes[0].second.name, "ovk");
  adapter_->active = true;
  update_a11y_tree(f_.data, std::nullopt);
  ASSERT_EQ(adapter_->published.size(), 1u);
  EXPECT_EQ(adapter_->published[0].nodes[0].second.name, "halvoris");
  // The root and the button.
  EXPECT_EQ(adapter_->published[0].nodes.size(), 2u);
}

// A program that has painted its last frame when assistive technology turns on paints no other: once
// active, the adapter asks the loop for the tree of what was painted, and gets it in that turn.
TEST_F(Bridge, ActivationGetsTheTreeOfWhatWasPaintedWithoutAnotherPaint) {
  f_.data.main.layout.records = {record(Button{false, msg(1)}, 0)};
  adapter_->active = true;
  adapter_->handlers.activated();
  // Stands in for the dispatch, which moves what woke the loop into the queue that
  // handle_a11y_actions works off. There is no call of update_a11y_tree here: the tree has to come
  // from the request alone.
  queue_woken_requests(*f_.data.a11y);
  handle_a11y_actions(f_.data);
  ASSERT_EQ(adapter_->published.size(), 1u);
  EXPECT_EQ(adapter_->published[0].nodes[0].second.name, "halvoris");
  EXPECT_EQ(adapter_->published[0].nodes.size(), 2u);
  EXPECT_TRUE(f_.data.pending.empty()) << "the request carries nothing out";
}

// Typed keys go to the field's edit buffer; until a layout pass takes the application's new text, the
// records hold the text from before, and the tree reports what was typed.
TEST_F(Bridge, AFieldBeingTypedInReportsWhatWasTyped) {
  TextEdit field;
  field.text = "ab";
  field.on_change = [](std::string) -> std::optional<Message> { return msg(1); };
  f_.data.main.layout.records = {record(field, 3)};
  // Focus has to be set first, as the key goes to the surface's focused field.
  f_.data.set_focus(SurfaceKey::main(), 3);
  // Types a character of two bytes in UTF-8, so that byte and character counts differ in the
  // checks below.
  f_.data.handle_key(SurfaceKey::main(), KeyInput{'c', 0, 0, "\xc3\xa7"});
  adapter_->active = true;
  update_a11y_tree(f_.data, std::nullopt);
  ASSERT_EQ(adapter_->published.size(), 1u);
  const TreeUpdate& t = adapter_->published[0];
  const NodeId run_id = node_id(0, NodeKind::TextRun, 3);
  // These point into the published update, which must not change while they are used.
  const Node* f = nullptr;
  const Node* run = nullptr;
  for (const auto& [id, n] : t.nodes) {
    if (id == node_id(0, NodeKind::Widget, 3)) f = &n;
    if (id == run_id) run = &n;
  }
  ASSERT_TRUE(f && run);
  EXPECT_EQ(f->value, "ab\xc3\xa7");
  // Lengths are in bytes, one entry per character.
  EXPECT_EQ(run->character_lengths, (std::vector<std::uint8_t>{1, 1, 2}));
  // Positions count characters: the caret is at 3, although the text is 4 bytes long.
  const TextPosition at{run_id, 3};
  EXPECT_EQ(f->text_selection, (TextSelection{at, at})) << "the caret after the typed character";
}

TEST_F(Bridge, OverlaysOffTheMainSurfaceOrWithoutSizeAreLeftOut) {
  // The order is top, bottom, left, right. An axis with neither side anchored is centred.
  const Anchors top_left{true, false, true, false};
  const Anchors bottom{false, true, false, false};
  add_overlay(1, 0, 100, top_left);                                                 // no width
  add_overlay(2, 100, 100, bottom).layout.records = {record(ListItem{msg(1)}, 0)};  // centred, at the bottom
  add_overlay(3, 500, 900, Anchors{false, true, false, true});  // origin (-100, -100): overlaps
  add_overlay(4, 100, 100, Anchors{});                          // centred
  add_overlay(5, 100, 100, top_left);
  f_.data.main.logical_width = 400;
  const auto numbers = overlay_numbers(f_.data);
  // Numbers start at 1 and follow the ids, skipping overlay 1, which has no width. Number 0 is the
  // main surface.
  EXPECT_EQ(numbers, (std::vector<std::pair<OverlayId, std::uint8_t>>{{2, 1}, {3, 2}, {4, 3}, {5, 4}}));
  // Centred across, (400 - 100) / 2 = 150, and at the bottom, 800 - 100 = 700.
  EXPECT_EQ(overlay_origin(f_.data, f_.data.overlays[2]), (std::pair<float, float>{150, 700}));
  EXPECT_EQ(overlay_origin(f_.data, f_.data.overlays[3]), (std::pair<float, float>{-100, -100}));
  EXPECT_EQ(overlay_origin(f_.data, f_.data.overlays[4]), (std::pair<float, float>{150, 350}));
  // Entirely beyond the main surface: a main surface of no size has nothing on it.
  f_.data.main.logical_width = 0;
  for (const auto& [id, number] : overlay_numbers(f_.data)) EXPECT_NE(id, 5u);
  f_.data.main.logical_width = 400;

  adapter_->active = true;
  update_a11y_tree(f_.data, SurfaceKey::overlay(2));
  const TreeUpdate& t = adapter_->published.at(0);
  EXPECT_EQ(t.nodes[0].second.children.size(), 4u) << "four containers, no main widgets";
  bool found = false;
  // Node ids carry the surface number and not the overlay id: overlay 2 is surface 1.
  for (const auto& [id, n] : t.nodes) found = found || id == node_id(1, NodeKind::Widget, 0);
  EXPECT_TRUE(found);
}

// What the main surface's nodes lie under: where each numbered overlay above it takes presses, in the
// main surface's pixels. An overlay that lets every press through hides nothing.
TEST_F(Bridge, TheMainSurfaceIsCoveredWhereOverlaysAboveItTakeInput) {
  using event_loop::a11y_turn::a11y_snapshots;
  struct Case {
    const char* name;
    std::int32_t scale;
    std::uint8_t layer;
    // No value means the whole overlay takes input, an empty list that none of it does.
    std::optional<std::vector<Rect>> input;
    std::vector<Rect> want;
  };
  // The overlay is 400 by 700 at the bottom of a surface 800 high, so it starts at y = 100 and
  // regions move down by that much. The region at 600 with height 300 is cut to the 100 left
  // inside the overlay. At scale 2 the region is already in pixels, and just the origin is
  // doubled, to 200.
  const Case cases[] = {
      {"all input", 1, 3, std::nullopt, {{0, 100, 400, 700}}},
      {"a region", 1, 3, std::vector<Rect>{{0, 0, 400, 300}}, {{0, 100, 400, 300}}},
      {"a region beyond the overlay", 1, 3, std::vector<Rect>{{0, 600, 400, 300}}, {{0, 700, 400, 100}}},
      {"no input", 1, 3, std::vector<Rect>{}, {}},
      {"top layer", 1, 2, std::nullopt, {{0, 100, 400, 700}}},
      {"background layer, beneath", 1, 0, std::nullopt, {}},
      {"scale 2", 2, 3, std::vector<Rect>{{0, 0, 800, 600}}, {{0, 200, 800, 600}}},
  };
  for (const Case& c : cases) {
    // Drops the overlay of the case before, with its layer and input region.
    f_.data.overlays.clear();
    f_.data.main.buffer_scale = c.scale;
    SurfaceState& o = add_overlay(1, 400, 700, Anchors{false, true, true, true});
    o.buffer_scale = c.scale;
    o.layer = c.layer;
    o.input_region = c.input;
    // An output of the snapshot call that this test does not check.
    std::uint8_t focus = 0;
    const auto snapshots = a11y_snapshots(f_.data, std::nullopt, focus);
    ASSERT_EQ(snapshots.size(), 2u) << c.name;
    EXPECT_EQ(snapshots[0].covered, c.want) << c.name;
    // Snapshot 0 is the main surface; the overlay's own list stays empty in every case.
    EXPECT_TRUE(snapshots[1].covered.empty()) << "overlays among themselves: " << c.name;
  }
}

TEST_F(Bridge, AnOverlaysDialogCarriesTheNameItWasDeclaredWith) {
  add_overlay(4, 100, 100, Anchors{true, false, true, false}).accessible_name = "Calendar";
  // Declared without a name, so its dialog must have none instead of an invented one.
  add_overlay(5, 100, 100, Anchors{true, false, false, true});
  adapter_->active = true;
  update_a11y_tree(f_.data, std::nullopt);
  const TreeUpdate& t = adapter_->published.at(0);
  // Optional entries keep an unnamed dialog in the count, in the order of the nodes.
  std::vector<std::optional<std::string>> names;
  for (const auto& [id, n] : t.nodes)
    if (n.role == Role::Dialog) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::optional<std::string>>{"Calendar", std::nullopt}));
}

TEST_F(Bridge, SurfaceNumbersSaturateAt255) {
  for (OverlayId id = 1; id <= 300; ++id) add_overlay(id, 10, 10, Anchors{true, false, true, false});
  const auto numbers = overlay_numbers(f_.data);
  ASSERT_EQ(numbers.size(), 300u);
  // The index is one less than the id. Ids 1 to 254 get numbers of their own; from id 255 on the
  // overlays share 255, so a number that high no longer picks out one overlay.
  EXPECT_EQ(numbers[253].second, 254);
  EXPECT_EQ(numbers[254].second, 255);
  EXPECT_EQ(numbers[299].second, 255);
}

TEST_F(Bridge, RequestsAreCarriedOutInArrivalOrder) {
  // The message is the length of the new text, so setting "four" shows up as 4.
  const TextChangeFn on_text = [](std::string s) -> std::optional<Message> {
    return Message::of(static_cast<int>(s.size()));
  };
  TextEdit field;
  field.on_change = on_text;
  auto& main = f_.data.main.layout;
  main.records = {record(Button{false, msg(10)}, 0), record(Switch{false, msg(11)}, 1), record(field, 2),
                  record(Button{}, 3)};
  add_overlay(7, 100, 100, Anchors{true, false, true, false}).layout.records = {record(ListItem{msg(20)}, 0)};

  request(Action::Click, node_id(0, NodeKind::Widget, 0));
  request(Action::Click, node_id(1, NodeKind::Widget, 0));   // the overlay numbered 1
  request(Action::Click, node_id(2, NodeKind::Widget, 0));   // no such surface
  request(Action::Click, node_id(0, NodeKind::Widget, 99));  // no such record
  request(Action::Click, node_id(0, NodeKind::Leaf, 0));     // leaves take no actions
  request(Action::Click, kRootId);
  request(Action::Click, node_id(0, NodeKind::Widget, 3));  // nothing to press
  request(Action::SetValue, node_id(0, NodeKind::Widget, 2), std::string("four"));
  request(Action::SetValue, node_id(0, NodeKind::Widget, 2), 3.0);  // wrong kind of data
  // A switch has no context menu, so the 11 expected below comes from the click after this.
  request(Action::ShowContextMenu, node_id(0, NodeKind::Widget, 1));
  request(Action::Click, node_id(0, NodeKind::Widget, 1));
  handle_a11y_actions(f_.data);
  // Just the valid requests leave a message: button, overlay item, text and switch. The rejected
  // ones between them neither stop the queue nor change its order.
  EXPECT_EQ(pending_ints(), (std::vector<int>{10, 20, 4, 11}));
  f_.data.pending.clear();
  handle_a11y_actions(f_.data);
  EXPECT_TRUE(f_.data.pending.empty()) << "each request is carried out once";
}

// A request wakes the loop (its channel is a source of the dispatch); the turn of that wake carries it out
// after the drain, so the loop must not sleep before the message it made is applied.
TEST_F(Bridge, TheMessageOfARequestIsAppliedWithoutAnotherWakeUp) {
  f_.data.main.layout.records = {record(Button{false, msg(7)}, 0)};
  request(Action::Click, node_id(0, NodeKind::Widget, 0));
  queue_woken_requests(*f_.data.a11y);  // what the dispatch does when the channel wakes it
  // Carries the request out after this turn has drained its messages, so the message is left for
  // the next turn.
  event_loop::turn_after_dispatch(f_.data);
  EXPECT_TRUE(f_.app->updated.empty()) << "carried out after the turn's drain";
  EXPECT_EQ(event_loop::wait_limit(f_.data, std::chrono::steady_clock::now()),
            std::chrono::steady_clock::duration::zero())
      << "the next wait ends at once";
  event_loop::turn_after_dispatch(f_.data);
  EXPECT_EQ(f_.app->updated, std::vector<int>{7});
  // An empty limit means the loop may wait without a timeout.
  EXPECT_FALSE(event_loop::wait_limit(f_.data, std::chrono::steady_clock::now()))
      << "nothing left: the loop sleeps again";
}

TEST_F(Bridge, FocusNeedsNoRecord) {
  // Cleared so that the flag checked at the end can come only from the request.
  f_.data.main.dirty = false;
  request(Action::Focus, node_id(0, NodeKind::Widget, 42));
  handle_a11y_actions(f_.data);
  // The index is taken as it is, though no record has it.
  EXPECT_EQ(f_.data.main.focus, 42u);
  EXPECT_TRUE(f_.data.main.dirty);
}

// Requests made against a published tree, carried out after the widgets changed under them.
struct StaleCase {
  const char* name;
  Action action;
  NodeId target;
  // What happens between publishing and handling.
  void (*change)(event_loop::AppData&);
  // Messages the request must leave behind; empty when it has to be dropped.
  std::vector<int> messages;
  // Main surface focus expected afterwards; empty when the request must not move it.
  std::optional<draw::NodeIndex> main_focus;
};

// A button with a key and a label, which can be told from another one put at the same index.
WidgetRecord labelled(const char* key, const char* label, int message, draw::NodeIndex node) {
  WidgetRecord r = record(Button{false, msg(message)}, node);
  r.key = key;
  r.label = std::string(label);
  return r;
}

TEST_F(Bridge, AStaleRequestIsDroppedNotAppliedToAnotherWidget) {
  // Both targets are index 0, on the main surface and on the overlay numbered 1, so a change can
  // put something else behind the same id.
  const NodeId main0 = node_id(0, NodeKind::Widget, 0);
  const NodeId overlay0 = node_id(1, NodeKind::Widget, 0);
  const StaleCase cases[] = {
      {"nothing changed", Action::Click, main0, [](event_loop::AppData&) {}, {1}, {}},
      {"relaid out with another widget at the index",
       Action::Click,
       main0,
       [](event_loop::AppData& d) {
         // The widget asked for still exists, now at index 1. The request is dropped and does not
         // follow it there.
         d.main.layout.records = {labelled("two", "Two", 2, 0), labelled("one", "One", 1, 1)};
       },
       {},
       {}},
      {"focus on another widget at the index",
       Action::Focus,
       main0,
       [](event_loop::AppData& d) { d.main.layout.records = {labelled("two", "Two", 2, 0)}; },
       {},
       {}},
      {"same key, new label",
       Action::Click,
       main0,
       [](event_loop::AppData& d) { d.main.layout.records[0].label = "Uno"; },
       {1},
       {}},
      {"a widget without key whose label changed",
       Action::Click,
       main0,
       [](event_loop::AppData& d) {
         // With the key gone and the label different, nothing ties the record to the published
         // node. In the case before, the unchanged key was enough.
         d.main.layout.records[0].key.reset();
         d.main.layout.records[0].label = "Other";
       },
       {},
       {}},
      {"index gone: focus still goes there",
       Action::Focus,
       main0,
       [](event_loop::AppData& d) { d.main.layout.records.clear(); },
       {},
       0},
      {"overlay replaced by another with the same number",
       Action::Click,
       overlay0,
       [](event_loop::AppData& d) {
         // Numbers follow the order of the overlays present, so overlay 8 takes over number 1 and
         // the old node id now leads to it.
         d.overlays.erase(7);
         auto& s = d.overlays[8];
         s.logical_width = 100;
         s.logical_height = 100;
         s.anchors = Anchors{true, false, true, false};
         s.layout.records = {record(ListItem{msg(30)}, 0)};
       },
       {},
       {}},
      {"focus on a replaced overlay",
       Action::Focus,
       overlay0,
       [](event_loop::AppData& d) {
         // The new overlay has no records, yet it must not get the focus, unlike the main surface
         // when its index is gone: this is a different overlay.
         d.overlays.erase(7);
         auto& s = d.overlays[8];
         s.logical_width = 100;
         s.logical_height = 100;
         s.anchors = Anchors{true, false, true, false};
       },
       {},
       {}},
  };
  for (const StaleCase& c : cases) {
    // Each case starts from the same surfaces, without messages or focus left by the one before.
    f_.data.overlays.clear();
    f_.data.pending.clear();
    f_.data.main.focus.reset();
    f_.data.main.layout.records = {labelled("one", "One", 1, 0), labelled("two", "Two", 2, 1)};
    add_overlay(7, 100, 100, Anchors{true, false, true, false}).layout.records = {
        record(ListItem{msg(20)}, 0)};
    adapter_->active = true;
    adapter_->published.clear();
    update_a11y_tree(f_.data, std::nullopt);
    ASSERT_EQ(adapter_->published.size(), 1u);
    // Read back from the published tree, as an adapter would send it.
    std::optional<std::string> identity;
    for (const auto& [id, n] : adapter_->published[0].nodes)
      if (id == c.target) identity = n.identity;
    // Requests without an identity are carried out in the other tests, so an empty one here would
    // not exercise the check for stale targets.
    ASSERT_TRUE(identity && !identity->empty()) << c.name;

    // The order matters: publish, change, then request and handling, so the identity is older than
    // the records.
    c.change(f_.data);
    adapter_->handlers.action(ActionRequest{c.action, c.target, {}, identity});
    handle_a11y_actions(f_.data);
    EXPECT_EQ(pending_ints(), c.messages) << c.name;
    EXPECT_EQ(f_.data.main.focus, c.main_focus) << c.name;
    // Runs over the overlays left after the change, so a replacement that wrongly got the focus is
    // noticed.
    for (const auto& [id, s] : f_.data.overlays) EXPECT_FALSE(s.focus) << c.name;
  }
}

struct SliderCase {
  const char* name;
  Action action;
  float value;
  std::variant<std::monostate, std::string, double> data;
  // The value the change closure must receive; empty when it must not be called.
  std::optional<float> passed;
};

TEST_F(Bridge, SliderStepsAndValuesAreClamped) {
  // A step is 0.05, and results are held to 0 and 1: 0.02 - 0.05 becomes 0 and 0.99 + 0.05 becomes
  // 1. Data that is not a number, NaN included, is dropped and not clamped.
  const SliderCase cases[] = {
      {"decrement near 0", Action::Decrement, 0.02f, {}, 0.0f},
      {"decrement", Action::Decrement, 0.5f, {}, 0.45f},
      {"increment near 1", Action::Increment, 0.99f, {}, 1.0f},
      {"increment", Action::Increment, 0.5f, {}, 0.55f},
      {"set above 1", Action::SetValue, 0.5f, 1.5, 1.0f},
      {"set below 0", Action::SetValue, 0.5f, -2.0, 0.0f},
      {"set", Action::SetValue, 0.5f, 0.3, 0.3f},
      {"set a text", Action::SetValue, 0.5f, std::string("0.3"), std::nullopt},
      {"set nothing", Action::SetValue, 0.5f, {}, std::nullopt},
      {"set not a number", Action::SetValue, 0.5f, std::nan(""), std::nullopt},
  };
  for (const SliderCase& c : cases) {
    std::optional<float> passed;
    const SliderFn on_change = [&](float v) -> std::optional<Message> {
      // Writes to the variable of this round, so the records holding the closure are replaced
      // before the next request.
      passed = v;
      return Message::of(5);
    };
    f_.data.main.layout.records = {record(Slider{false, c.value, 0, on_change}, 0),
                                   record(Slider{false, c.value}, 1)};
    f_.data.pending.clear();
    request(c.action, node_id(0, NodeKind::Widget, 0), c.data);
    request(c.action, node_id(0, NodeKind::Widget, 1), c.data);  // no change closure: nothing
    handle_a11y_actions(f_.data);
    // An ASSERT, because the comparison below reads both values.
    ASSERT_EQ(passed.has_value(), c.passed.has_value()) << c.name;
    if (passed) {
      // Compared with a tolerance, as stepping in floats need not give the exact literal.
      EXPECT_FLOAT_EQ(*passed, *c.passed) << c.name;
    }
    EXPECT_EQ(f_.data.pending.size(), c.passed ? 1u : 0u) << c.name;
  }
}

struct ScrollCase {
  const char* name;
  Action action;
  // Matters for ScrollIntoView; the directional requests leave it empty and still reach the last
  // region.
  Rect widget;
  std::pair<float, float> before;
  std::pair<float, float> after;  // of the region the request reaches
  // Whether the surface must be marked both dirty and in need of a new layout.
  bool relayout;
};

TEST_F(Bridge, ScrollRequestsMoveTheLastRegion) {
  // Directional requests move by 80 and stop at 0: 10 becomes 90 going down and 0 going up.
  // Scrolling into view moves by just what sticks out of the inner region, x 100 to 300 and y 100
  // to 200: a widget from 150 to 230 needs 30. With its corner at 90, the widget belongs to the
  // outer region, so the inner offset stays, but a layout is still asked for.
  const ScrollCase cases[] = {
      {"down", Action::ScrollDown, {}, {0, 10}, {0, 90}, true},
      {"up clamps at 0", Action::ScrollUp, {}, {0, 10}, {0, 0}, true},
      {"left clamps at 0", Action::ScrollLeft, {}, {30, 0}, {0, 0}, true},
      {"right", Action::ScrollRight, {}, {30, 0}, {110, 0}, true},
      {"into view, below", Action::ScrollIntoView, {110, 150, 20, 80}, {0, 0}, {0, 30}, true},
      // The region is the one holding the widget's point (x + 1, y + 1), so only a sliver sticks out above
      // or to the left.
      {"into view, above", Action::ScrollIntoView, {110, 99.5f, 20, 20}, {0, 50}, {0, 49.5f}, true},
      {"into view, left", Action::ScrollIntoView, {99.5f, 120, 20, 20}, {40, 0}, {39.5f, 0}, true},
      {"into view, corner outside", Action::ScrollIntoView, {90, 90, 20, 20}, {5, 5}, {5, 5}, true},
      {"into view, right", Action::ScrollIntoView, {290, 120, 20, 20}, {0, 0}, {10, 0}, true},
      {"into view, inside", Action::ScrollIntoView, {120, 120, 20, 20}, {5, 5}, {5, 5}, true},
      {"into view, no region there", Action::ScrollIntoView, {500, 500, 10, 10}, {5, 5}, {5, 5}, false},
  };
  for (const ScrollCase& c : cases) {
    auto& layout = f_.data.main.layout;
    // An outer region and an inner one; requests reach the inner (last) one.
    layout.scroll_regions = {{{0, 0, 400, 800}, 1, draw::ScrollAxis::Vertical},
                             {{100, 100, 200, 100}, 2, draw::ScrollAxis::Both}};
    // Offsets are stored by the region's id, 2 for the inner one.
    layout.scroll_offsets = {{2, c.before}};
    layout.records = {record(Button{false, msg(1)}, 5, c.widget)};
    // Leaves the outer region, which ends at x = 400, so the widget at 500 lies in none.
    if (c.action == Action::ScrollIntoView && c.widget.x >= 400) layout.scroll_regions.pop_back();
    // Both flags are cleared so that they show the effect of this request alone.
    f_.data.main.dirty = false;
    f_.data.main.needs_relayout = false;
    request(c.action, node_id(0, NodeKind::Widget, 5));
    handle_a11y_actions(f_.data);
    EXPECT_EQ(layout.scroll_offsets[2], c.after) << c.name;
    EXPECT_EQ(f_.data.main.dirty, c.relayout) << c.name;
    EXPECT_EQ(f_.data.main.needs_relayout, c.relayout) << c.name;
  }
}

TEST_F(Bridge, ScrollWithoutRegionsOrRecordDoesNothingButScrollStillNeedsNoRecord) {
  f_.data.main.dirty = false;
  // There are neither records nor regions yet, so there is nothing to move and no repaint is due.
  request(Action::ScrollDown, node_id(0, NodeKind::Widget, 3));
  handle_a11y_actions(f_.data);
  EXPECT_FALSE(f_.data.main.dirty);
  f_.data.main.layout.scroll_regions = {{{0, 0, 10, 10}, 4, draw::ScrollAxis::Vertical}};
  request(Action::ScrollDown, node_id(0, NodeKind::Widget, 3));  // no record with index 3
  handle_a11y_actions(f_.data);
  // Region 4 had no stored offset, so the step of 80 starts from 0.
  EXPECT_EQ(f_.data.main.layout.scroll_offsets[4], (std::pair<float, float>{0, 80}));
}

}  // namespace
}  // namespace ovk::a11y
