/*
 * Checks how the applications of the last session are started again, how their ids are written as
 * text, and how the timers report back. SessionRestore hands out one step at a time: begin gives
 * the first, and then either a window of the awaited application or the timer of that step gives
 * the next. The generation in each step lets a late timer be told from the current one. The timer
 * tests use real threads with short delays and a sink that records the message and the name of the
 * sending thread.
 */
#include "endsession/restore.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "endsession/timers.hpp"

namespace halvoris::endsession {
namespace {

using launcher::AppEntry;

// The id doubles as the name; the other fields keep their defaults.
std::vector<AppEntry> apps(std::initializer_list<const char*> ids) {
  std::vector<AppEntry> out;
  for (const char* id : ids) {
    AppEntry e;
    e.id = id;
    e.name = id;
    out.push_back(e);
  }
  return out;
}

// gone.desktop is absent here, which is what makes begin drop it from a saved list.
const auto kInstalled = apps({"a.desktop", "c.desktop", "d.desktop"});

// An empty `expected` means the event launches nothing. Timer reads the generation and Window the
// desktop id, so Window rows fill the generation with a 0 that is not used.
struct Event {
  enum Kind { Begin, Timer, Window } kind;
  std::optional<RestoreStep> expected;
  std::uint32_t generation = 0;
  std::string desktop_id = {};
};

struct RestoreCase {
  const char* label;
  std::optional<std::vector<std::string>> saved;
  std::vector<Event> events;
  // The application whose window is still awaited after the last event, or none once the queue has
  // run out.
  std::optional<std::string> restoring_at_end;
};

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {};

// begin gets the installed applications, so the saved list is filtered when the restore starts and
// not when the object is made.
TEST_P(RestoreTest, RelaunchesOneAtATime) {
  SessionRestore r(GetParam().saved);
  std::size_t n = 0;
  for (const auto& ev : GetParam().events) {
    std::optional<RestoreStep> got;
    switch (ev.kind) {
      case Event::Begin: got = r.begin(kInstalled); break;
      case Event::Timer: got = r.on_timer(ev.generation); break;
      case Event::Window: got = r.on_window(ev.desktop_id); break;
    }
    EXPECT_EQ(got, ev.expected) << "event " << n;
    ++n;
  }
  EXPECT_EQ(r.restoring(), GetParam().restoring_at_end);
}

RestoreStep step(const char* id, std::uint32_t g) { return RestoreStep{id, g}; }

// In the first long row the window of a.desktop brings c.desktop as step 3, so the timer of step 2
// comes too late and gives nothing. In no_window_the_timer_moves_on that same timer is still
// current and brings step 3 itself; timer 3 then finds the queue empty and clears the awaited
// application. In taken_once the second begin gives nothing and leaves the generation alone, as
// timer 2 still works after it.
INSTANTIATE_TEST_SUITE_P(
    Restore, RestoreTest,
    ::testing::Values(
        RestoreCase{"nothing_saved", std::nullopt, {{Event::Begin, std::nullopt}}, std::nullopt},
        RestoreCase{"only_unknown_ids", std::vector<std::string>{"gone.desktop"}, {{Event::Begin, std::nullopt}},
                    std::nullopt},
        // Queue set (generation 1), first step (2); the missing one is dropped.
        RestoreCase{"missing_app_dropped_window_advances",
                    std::vector<std::string>{"a.desktop", "gone.desktop", "c.desktop"},
                    {{Event::Begin, step("a.desktop", 2)},
                     {Event::Window, step("c.desktop", 3), 0, "a.desktop"},
                     {Event::Timer, std::nullopt, 2},
                     {Event::Window, std::nullopt, 0, "c.desktop"}},
                    std::nullopt},
        RestoreCase{"other_window_does_not_advance",
                    std::vector<std::string>{"a.desktop", "c.desktop"},
                    {{Event::Begin, step("a.desktop", 2)}, {Event::Window, std::nullopt, 0, "d.desktop"}},
                    "a.desktop"},
        RestoreCase{"no_window_the_timer_moves_on",
                    std::vector<std::string>{"a.desktop", "c.desktop"},
                    {{Event::Begin, step("a.desktop", 2)},
                     {Event::Timer, step("c.desktop", 3), 2},
                     {Event::Timer, std::nullopt, 3}},
                    std::nullopt},
        RestoreCase{"taken_once",
                    std::vector<std::string>{"a.desktop", "c.desktop"},
                    {{Event::Begin, step("a.desktop", 2)}, {Event::Begin, std::nullopt},
                     {Event::Timer, step("c.desktop", 3), 2}, {Event::Timer, std::nullopt, 3},
                     {Event::Begin, std::nullopt}},
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Asking about another application answers false and does not use up the mark: a.desktop is still
// recognised afterwards, once.
TEST(Restore, ARestoreLaunchIsMarkedOnlyOnce) {
  SessionRestore r(std::vector<std::string>{"a.desktop"});
  ASSERT_TRUE(r.begin(kInstalled));
  EXPECT_FALSE(r.take_restore_launch("c.desktop"));
  EXPECT_TRUE(r.take_restore_launch("a.desktop"));
  // A later tap on the same icon is an ordinary launch.
  EXPECT_FALSE(r.take_restore_launch("a.desktop"));
}

// begin has used generations 1 and 2, the new queue takes 3 and its first step 4. c.desktop, still
// waiting in the old queue, is gone, and nothing is awaited until restore_next is called.
TEST(Restore, SetQueueReplacesItAndClearsTheAwaitedApp) {
  SessionRestore r(std::vector<std::string>{"a.desktop", "c.desktop"});
  ASSERT_TRUE(r.begin(kInstalled));
  r.set_restore_queue({"d.desktop"});
  EXPECT_EQ(r.restoring(), std::nullopt);
  EXPECT_EQ(r.generation(), 3u);
  EXPECT_EQ(r.restore_next(), step("d.desktop", 4));
}

struct ListCase {
  const char* label;
  std::vector<std::string> ids;
  const char* text;
};

class IdListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(IdListTest, QuotesAndEscapes) { EXPECT_EQ(id_list_text(GetParam().ids), GetParam().text); }

// The expected texts are raw strings, so their backslashes are real characters of the output. A
// newline becomes the two characters \n, and byte 1, which has no short form, is written as a
// hexadecimal code in braces.
INSTANTIATE_TEST_SUITE_P(Restore, IdListTest,
                         ::testing::Values(ListCase{"empty", {}, "[]"},
                                           ListCase{"two", {"a.desktop", "c.desktop"}, R"(["a.desktop", "c.desktop"])"},
                                           ListCase{"quote_and_backslash", {"a\"b\\c"}, R"(["a\"b\\c"])"},
                                           ListCase{"control", {"a\nb\x01"}, R"(["a\nb\u{1}"])"}),
                         [](const auto& info) { return std::string(info.param.label); });

// What a timer thread sent, and the name of the thread it came from.
class TimerSink {
 public:
  // The lambda keeps `this`, so the object has to outlive the call from the timer thread.
  Sink sink() {
    return [this](Message m) {
      // Asked from inside the sink, which runs on the sending thread. Linux names take up to 16
      // bytes with the ending zero, so 32 is enough.
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::lock_guard lock(mutex_);
      got_ = m;
      thread_ = name;
      cv_.notify_all();
      return false;  // the loop is gone: the timer must not mind
    };
  }
  // The predicate covers a message that came before the wait began. False means nothing arrived
  // within five seconds; the tests read the fields after a true result.
  bool wait() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return got_.has_value(); });
  }
  std::optional<Message> got_;
  std::string thread_;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

TEST(Timers, CloseTimerSendsItsGenerationFromItsNamedThread) {
  TimerSink s;
  ASSERT_TRUE(start_close_timer(s.sink(), 7, std::chrono::milliseconds(5)));
  ASSERT_TRUE(s.wait());
  EXPECT_EQ(s.got_, Message(message::EndSessionTimeout{7}));
  EXPECT_EQ(s.thread_, "endsession-time");  // the 15 bytes of "endsession-timer" Linux keeps
}

// The largest 32-bit value shows that the generation reaches the message without being narrowed.
TEST(Timers, RestoreTimerSendsItsGenerationFromItsNamedThread) {
  TimerSink s;
  ASSERT_TRUE(start_restore_timer(s.sink(), 4294967295u, std::chrono::milliseconds(5)));
  ASSERT_TRUE(s.wait());
  EXPECT_EQ(s.got_, Message(message::RestoreNext{4294967295u}));
  EXPECT_EQ(s.thread_, "restore-timer");
}

// close_timer blocks and calls the sink on this thread, so a plain local can take the message
// without a lock. Just the lower bound is checked, since a busy machine may wake it later.
TEST(Timers, WaitsTheGivenTime) {
  std::optional<Message> got;
  const auto start = std::chrono::steady_clock::now();
  close_timer([&](Message m) { got = m; return true; }, 1, std::chrono::milliseconds(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(got, Message(message::EndSessionTimeout{1}));
}

}  // namespace
}  // namespace halvoris::endsession
