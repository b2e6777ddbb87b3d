// Key repeat on the event loop's timers: delay and interval from the announced settings, keys that never
// repeat, what ends a repeat, and repetitions landing on the surface that had focus at the press.
#include <gtest/gtest.h>

#include "input/repeat/key.hpp"
#include "key_fixture.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using platform::Clock;
using test::KeyFixture;

// A rate of 0 falls back to 33 ms between repetitions and a delay of 0 to 500 ms. Otherwise the
// delay passes through and the interval is 1000 divided by the rate in whole milliseconds, so 30
// gives 33. At 2000 that division yields 0, and the result is held at 1 ms so the timer still has
// a period.
TEST(RepeatTiming, FromTheAnnouncedRateAndDelay) {
  struct Case {
    std::uint32_t rate, delay;
    std::chrono::milliseconds want_delay, want_interval;
  };
  const Case cases[] = {{0, 0, 500ms, 33ms},   {25, 600, 600ms, 40ms}, {30, 200, 200ms, 33ms},
                        {1, 10, 10ms, 1000ms}, {2000, 0, 500ms, 1ms},  {1000, 1, 1ms, 1ms}};
  for (const Case& c : cases) {
    const auto t = input::repeat::repeat_timing(c.rate, c.delay);
    EXPECT_EQ(t.delay, c.want_delay) << c.rate << "/" << c.delay;
    EXPECT_EQ(t.interval, c.want_interval) << c.rate << "/" << c.delay;
  }
}

// Adds a real event loop to the key fixture and hands its raw pointer to the shared data. The
// destructor cancels the repeat first because members of this struct, the loop among them, are
// destroyed before the base that holds the data.
struct RepeatFixture : KeyFixture {
  RepeatFixture() {
    auto l = platform::EventLoop::try_new();
    EXPECT_TRUE(l);
    loop = std::move(*l);
    data.loop = loop.get();
  }
  ~RepeatFixture() { data.cancel_key_repeat(); }

  // Every key built here has code 10, whatever its symbol, so two calls with different symbols
  // stand for the same physical key. Tests that need a second key spell out a KeyInput with code
  // 11.
  static KeyInput k(std::uint32_t sym, std::optional<std::string> text = std::nullopt) {
    return KeyInput{sym, 10, 0, std::move(text)};
  }
  // Runs the loop until `n` keys reached the application or `limit` passed; the times they arrived.
  std::vector<Clock::time_point> run_until(std::size_t n, Clock::duration limit) {
    std::vector<Clock::time_point> at;
    const auto end = Clock::now() + limit;
    // Counting starts from what the application has already seen, so a press made before the call
    // gets no time of its own: after one press, run_until(4, ...) returns three times.
    std::size_t seen = app->inputs.size();
    while (app->inputs.size() < n && Clock::now() < end) {
      EXPECT_TRUE(loop->dispatch(end - Clock::now()));
      // Several keys may arrive in one dispatch; each still gets its own entry, so the size of the
      // result is the number of new keys.
      for (; seen < app->inputs.size(); ++seen) at.push_back(Clock::now());
    }
    return at;
  }
  // How far the repeat timer's deadline lies from now.
  Clock::duration until_deadline() { return *loop->next_deadline() - Clock::now(); }

  std::unique_ptr<platform::EventLoop> loop;
};

TEST(KeyRepeat, FirstDeadlineIsTheDelay) {
  struct Case {
    std::uint32_t rate, delay;
    std::chrono::milliseconds want;
  };
  for (const Case& c : {Case{0, 0, 500ms}, Case{25, 600, 600ms}}) {
    RepeatFixture f;
    f.data.repeat_rate = c.rate;
    f.data.repeat_delay = c.delay;
    f.data.key_pressed_repeating(RepeatFixture::k('e', "e"));
    // The press itself is delivered at once, without running the loop; only the repetitions wait
    // for the timer.
    EXPECT_EQ(f.app->inputs.size(), 1u);
    ASSERT_TRUE(f.data.key_repeat);
    EXPECT_EQ(f.data.key_repeat->key.utf8, "e");
    EXPECT_LE(f.until_deadline(), c.want);
    // The deadline shrinks while the test runs, so it is bounded from above by the full delay and
    // from below with 50 ms of slack for a slow machine.
    EXPECT_GT(f.until_deadline(), c.want - 50ms);
  }
}

TEST(KeyRepeat, RepeatsAfterTheDelayAtTheInterval) {
  RepeatFixture f;
  f.data.repeat_rate = 50;  // 20 ms
  f.data.repeat_delay = 40;
  const auto pressed = Clock::now();
  f.data.key_pressed_repeating(RepeatFixture::k('e', "e"));
  const auto at = f.run_until(4, 3s);
  // Four inputs were awaited and the press was the first of them, which leaves three repetitions.
  ASSERT_EQ(at.size(), 3u);
  EXPECT_GE(at[0] - pressed, 40ms);
  EXPECT_GE(at[1] - at[0], 19ms);  // timers fire on whole milliseconds
  EXPECT_GE(at[2] - at[1], 19ms);
  // Once repeating, the timer is armed for the 20 ms interval and no longer for the 40 ms delay.
  EXPECT_LE(f.until_deadline(), 20ms);
  for (const KeyInput& in : f.app->inputs) EXPECT_EQ(in.utf8, "e");  // the text is copied every time
}

TEST(KeyRepeat, HeldCharacterTypesAgainInTheField) {
  RepeatFixture f;
  f.focus_field("", std::nullopt, std::nullopt);
  f.data.repeat_rate = 100;
  f.data.repeat_delay = 10;
  // The press types the first "x" immediately; the other two have to come from the timer.
  f.data.key_pressed_repeating(RepeatFixture::k('x', "x"));
  const auto end = Clock::now() + 2s;
  while (f.text_of().size() < 3 && Clock::now() < end) ASSERT_TRUE(f.loop->dispatch(end - Clock::now()));
  EXPECT_EQ(f.text_of(), "xxx");
}

TEST(KeyRepeat, TabAndEscapeAndDisabledRepetitionNeverRepeat) {
  for (std::uint32_t sym : {XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab, XKB_KEY_Escape}) {
    RepeatFixture f;
    f.data.key_pressed_repeating(RepeatFixture::k(sym));
    EXPECT_FALSE(f.data.key_repeat) << sym;
    // No timer may stay armed either, since a leftover deadline would wake the loop for nothing.
    EXPECT_FALSE(f.loop->next_deadline()) << sym;
  }
  RepeatFixture f;
  f.data.repeat_disabled = true;
  f.data.key_pressed_repeating(RepeatFixture::k('e', "e"));
  // Disabling repetition must not swallow the press: the application still gets the key once.
  EXPECT_EQ(f.app->inputs.size(), 1u);
  EXPECT_FALSE(f.data.key_repeat);
}

TEST(KeyRepeat, AKeyWithoutEffectStillMarksTheSurfaceAtEachRepetition) {
  RepeatFixture f;
  f.data.repeat_rate = 100;
  f.data.repeat_delay = 10;
  f.data.key_pressed_repeating(RepeatFixture::k(XKB_KEY_F5));
  // Cleared after the press, so that the flags checked below can only have been set by the
  // repetition.
  f.main().dirty = f.main().needs_relayout = false;
  EXPECT_EQ(f.run_until(2, 2s).size(), 1u);
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);
}

TEST(KeyRepeat, WhatEndsARepeat) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything; each gets
    // the fixture of its own case.
    void (*then)(RepeatFixture&);
    bool still_repeating;
    std::size_t inputs;  // keys the application saw
  };
  const Case cases[] = {
      {"release_of_the_same_key", [](RepeatFixture& f) { f.data.key_released(RepeatFixture::k('e')); }, false,
       1},
      // Shift let go before the letter: the release says "E" for the key that went down as "e".
      {"release_of_the_same_key_under_other_modifiers",
       [](RepeatFixture& f) { f.data.key_released(RepeatFixture::k('E')); }, false, 1},
      {"release_of_another_key_with_the_same_symbol",
       [](RepeatFixture& f) {
         // Same symbol but code 11 instead of 10. Together with the "E" case above it shows that a
         // release is matched by key code and not by symbol.
         f.data.key_released(KeyInput{'e', 11, 0, std::nullopt});
       },
       true, 1},
      {"compositor_repetition", [](RepeatFixture& f) { f.data.key_repeated(RepeatFixture::k('e')); }, false,
       2},
      {"keyboard_leave", [](RepeatFixture& f) { input::keyboard::on_leave(f.data); }, false, 1},
      {"repetition_disabled", [](RepeatFixture& f) { input::keyboard::on_repeat_info(f.data, 0, 600); },
       false, 1},
  };
  for (const Case& c : cases) {
    RepeatFixture f;
    // The loop is never dispatched in this test, so the counts hold only the press and what the
    // case's own call delivers. That is why the compositor's repetition ends with 2 inputs and the
    // others with 1.
    f.data.key_pressed_repeating(RepeatFixture::k('e', "e"));
    c.then(f);
    EXPECT_EQ(f.data.key_repeat.has_value(), c.still_repeating) << c.name;
    // The stored key and the armed timer must come and go together.
    EXPECT_EQ(f.loop->next_deadline().has_value(), c.still_repeating) << c.name;
    EXPECT_EQ(f.app->inputs.size(), c.inputs) << c.name;
  }
}

TEST(KeyRepeat, ASecondKeyReplacesTheFirst) {
  RepeatFixture f;
  f.data.key_pressed_repeating(RepeatFixture::k('e', "e"));
  f.data.key_pressed_repeating(KeyInput{'a', 11, 0, "a"});
  ASSERT_TRUE(f.data.key_repeat);
  EXPECT_EQ(f.data.key_repeat->key.keysym, static_cast<std::uint32_t>('a'));
  EXPECT_EQ(f.app->inputs.size(), 2u);
  // Code 10 was replaced by code 11 as the repeating key, so letting go of the first key leaves
  // the second one repeating.
  f.data.key_released(RepeatFixture::k('e'));
  EXPECT_TRUE(f.data.key_repeat);
}

TEST(KeyRepeat, RepetitionsStayOnThePressSurfaceAndEndWithIt) {
  RepeatFixture f;
  // The overlay gets its own focused field holding "abc", so an edit there can be told apart from
  // one on the main surface.
  f.data.overlays.emplace(3, event_loop::SurfaceState{});
  f.data.overlays[3].layout.records.push_back(KeyFixture::field(1, "abc"));
  f.data.overlays[3].focus = 1;
  f.data.keyboard_focus = SurfaceKey::overlay(3);
  f.data.repeat_rate = 100;
  f.data.repeat_delay = 10;
  f.data.key_pressed_repeating(RepeatFixture::k(XKB_KEY_BackSpace));
  f.data.keyboard_focus = SurfaceKey::main();  // focus moves; the held key does not follow
  const auto end = Clock::now() + 2s;
  // The press takes "abc" to "ab" and the first repetition to "a", where the loop stops. That
  // repetition arrives after the focus moved, so it must have used the surface remembered from the
  // press.
  while (f.data.overlays[3].edit_buffers[1].size() > 1 && Clock::now() < end) {
    ASSERT_TRUE(f.loop->dispatch(end - Clock::now()));
  }
  EXPECT_EQ(f.data.overlays[3].edit_buffers[1], "a");
  f.data.overlays.erase(3);  // the overlay closes while BackSpace is held
  // The repeat need not end at the moment of the erase; the loop runs for up to 200 ms, many 10 ms
  // intervals, so that a repetition can find its surface gone and stop.
  const auto stop = Clock::now() + 200ms;
  while (f.data.key_repeat && Clock::now() < stop) ASSERT_TRUE(f.loop->dispatch(stop - Clock::now()));
  EXPECT_FALSE(f.data.key_repeat);
  EXPECT_FALSE(f.loop->next_deadline());
  // An edit buffer on the main surface would mean that a BackSpace had followed the focus there.
  EXPECT_TRUE(f.main().edit_buffers.empty());
}

}  // namespace
}  // namespace ovk
