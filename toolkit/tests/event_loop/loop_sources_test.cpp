// The event loop's own machinery: timers and waits, channels, the signal self-pipe and the poll timer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "event_loop/sources.hpp"
#include "platform/channel.hpp"
#include "platform/event_loop.hpp"
#include "recording_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using platform::Clock;
using platform::EventLoop;

std::unique_ptr<EventLoop> new_loop() {
  auto l = EventLoop::try_new();
  EXPECT_TRUE(l.has_value());
  return std::move(*l);
}

// A missing limit becomes -1, which epoll_wait takes as no timeout at all, and a limit already
// past becomes 0, a plain poll. Fractions go up: 499.001 ms gives 500. A hundred years is about
// 3.15e12 ms, far beyond an int, so the result is held at INT_MAX instead of wrapping.
TEST(WaitMillis, RoundsUpSoAWaitNeverEndsEarly) {
  EXPECT_EQ(platform::wait_millis(std::nullopt), -1);
  EXPECT_EQ(platform::wait_millis(0ms), 0);
  EXPECT_EQ(platform::wait_millis(-5ms), 0);
  EXPECT_EQ(platform::wait_millis(1us), 1);
  EXPECT_EQ(platform::wait_millis(499ms + 1us), 500);
  EXPECT_EQ(platform::wait_millis(std::chrono::hours(24 * 365 * 100)), INT_MAX);
}

TEST(EventLoop, TimerBoundsTheWaitAndReArmsFromItsCallback) {
  auto loop = new_loop();
  int fired = 0;
  // The callback's return value is the next deadline, so returning now + 20ms keeps the same timer
  // alive without a second insert.
  ASSERT_TRUE(
      loop->insert_timer(Clock::now() + 20ms, [&](Clock::time_point now) -> std::optional<Clock::time_point> {
        ++fired;
        return now + 20ms;
      }));
  const auto start = Clock::now();
  // With no limit passed, this call comes back only because the timer's deadline bounds the wait;
  // the second dispatch below depends in the same way on the deadline the callback returned.
  ASSERT_TRUE(loop->dispatch(std::nullopt));  // no limit but the timer
  EXPECT_EQ(fired, 1);
  EXPECT_GE(Clock::now() - start, 20ms);
  ASSERT_TRUE(loop->dispatch(std::nullopt));
  EXPECT_EQ(fired, 2);
}

TEST(EventLoop, TimerRemovedByReturningNoneOrFromAnotherCallback) {
  auto loop = new_loop();
  int a = 0, b = 0;
  // Declared before the first timer because that callback captures it by reference; the real id is
  // filled in once the second timer exists, before any dispatch runs.
  EventLoop::SourceId bid = 0;
  ASSERT_TRUE(loop->insert_timer(Clock::now(), [&](Clock::time_point) -> std::optional<Clock::time_point> {
    ++a;
    loop->remove(bid);
    return std::nullopt;
  }));
  bid = *loop->insert_timer(Clock::now() + 1ms, [&](Clock::time_point) -> std::optional<Clock::time_point> {
    ++b;
    return std::nullopt;
  });
  // Both deadlines have passed by the time of the single dispatch. The earlier timer runs first
  // and removes the other, so a timer already due must still be skipped if a callback in the same
  // pass took it out.
  std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(loop->dispatch(0ms));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  // One timer ended by returning nullopt and the other by remove, so no deadline may be left to
  // shorten a later wait.
  EXPECT_FALSE(loop->next_deadline().has_value());
}

TEST(EventLoop, TimeoutWithNothingReady) {
  auto loop = new_loop();
  const auto start = Clock::now();
  ASSERT_TRUE(loop->dispatch(30ms));
  EXPECT_GE(Clock::now() - start, 30ms);
}

// SIGUSR1 would end the process by default, and an ignored signal would not interrupt the wait, so
// a handler that does nothing is needed.
void noop_handler(int) {}

TEST(EventLoop, WaitInterruptedBySignalResumesWithWhatRemains) {
  auto loop = new_loop();
  struct sigaction sa {};
  sa.sa_handler = noop_handler;  // no SA_RESTART: epoll_wait returns EINTR
  sigaction(SIGUSR1, &sa, nullptr);
  const pthread_t self = pthread_self();
  std::thread t([self] {
    std::this_thread::sleep_for(20ms);
    // The signal is aimed at the thread inside dispatch; one sent to the process could be
    // delivered to the helper thread and leave the wait undisturbed. It lands about 20 ms in, so
    // roughly 100 ms must still be waited.
    pthread_kill(self, SIGUSR1);
  });
  const auto start = Clock::now();
  ASSERT_TRUE(loop->dispatch(120ms));
  t.join();
  EXPECT_GE(Clock::now() - start, 120ms);
  signal(SIGUSR1, SIG_DFL);
}

TEST(Channel, MessagesFromOneSenderArriveInOrderAndWakeTheLoop) {
  auto loop = new_loop();
  auto ch = platform::make_channel<int>();
  ASSERT_TRUE(ch);
  std::vector<int> got;
  ASSERT_TRUE(loop->insert_fd(ch->receiver.fd(), EPOLLIN, [&](std::uint32_t) {
    for (int v : ch->receiver.drain()) got.push_back(v);
  }));
  std::thread t([s = ch->sender] {
    for (int i = 0; i < 100; ++i) s.send(i);
  });
  // Joining first means all hundred messages are queued before the loop looks, so one dispatch is
  // enough and the 1s limit is only a bound for failure.
  t.join();
  ASSERT_TRUE(loop->dispatch(1s));
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
}

TEST(Channel, ClosedOnlyWhenEverySenderIsGoneAndNothingIsLeft) {
  auto ch = platform::make_channel<int>();
  ASSERT_TRUE(ch);
  Sender<int> copy = ch->sender;
  copy.send(7);
  // Assigning an empty sender drops the original, leaving the copy as the one that keeps the
  // channel open. Once that goes too, the undrained 7 still holds closed() at false.
  ch->sender = Sender<int>();
  EXPECT_FALSE(ch->receiver.closed());
  copy = Sender<int>();
  EXPECT_FALSE(ch->receiver.closed()) << "a message is still waiting";
  EXPECT_EQ(ch->receiver.drain().size(), 1u);
  EXPECT_TRUE(ch->receiver.closed());
}

TEST(Channel, SendFailsOnceTheLoopDroppedItsEnd) {
  auto ch = platform::make_channel<int>();
  ASSERT_TRUE(ch);
  Sender<int> s = ch->sender;
  EXPECT_TRUE(s.send(1));
  // Overwriting the receiver destroys the old one, which is how the sender learns that nobody will
  // read.
  ch->receiver = platform::Receiver<int>();
  EXPECT_FALSE(s.send(2));
}

TEST(SignalPipe, TwoSignalsBeforeADispatchNameTheFirst) {
  int fds[2];
  // The read end must not block: the second drain finds the pipe empty and has to return nullopt
  // rather than hang.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  event_loop::SIGNAL_PIPE_FD = fds[1];
  // A handler can interrupt code between a failed call and its look at errno, so a marker value is
  // set here and must survive both handler calls.
  errno = 1234;
  event_loop::signal_handler(SIGINT);
  event_loop::signal_handler(SIGTERM);
  EXPECT_EQ(errno, 1234) << "the handler keeps errno";
  // One drain empties the whole pipe but reports just the first byte, so SIGTERM is consumed along
  // with SIGINT.
  EXPECT_EQ(event_loop::drain_signal_pipe(fds[0]), SIGINT);
  EXPECT_EQ(event_loop::drain_signal_pipe(fds[0]), std::nullopt) << "drained";
  // Reset before the descriptors close, so the global never names a number the system may hand out
  // again.
  event_loop::SIGNAL_PIPE_FD = -1;
  close(fds[0]);
  close(fds[1]);
}

TEST(SignalPipe, AStopRequestHeldBackDuringStartUpArrivesOnceTheHandlerIsIn) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  // Blocking has to come before raise, or the default action of SIGTERM would end the test
  // process.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, nullptr), 0);
  ASSERT_EQ(raise(SIGTERM), 0);  // pending on this thread, not delivered

  auto pipe = event_loop::install_signal_pipe();
  ASSERT_TRUE(pipe) << pipe.error();
  // Unblocking delivers the pending signal before the mask call returns, so its byte is already in
  // the pipe when the install is done.
  EXPECT_EQ(event_loop::drain_signal_pipe(pipe->read_fd), SIGTERM);
  sigset_t now;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
  EXPECT_FALSE(sigismember(&now, SIGTERM)) << "unblocked for the loop's thread";

  event_loop::SIGNAL_PIPE_FD = -1;
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  close(pipe->read_fd);
  close(pipe->write_fd);
}

TEST(SignalPipe, NamesAndLine) {
  EXPECT_STREQ(event_loop::signal_name(SIGINT), "SIGINT");
  EXPECT_STREQ(event_loop::signal_name(SIGTERM), "SIGTERM");
  EXPECT_STREQ(event_loop::signal_name(SIGHUP), "signal");

  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  // The pipe carries the signal number as a single byte, so writing it by hand does the handler's
  // part without raising anything.
  const unsigned char b = SIGTERM;
  ASSERT_EQ(write(fds[1], &b, 1), 1);
  test::RecordingFixture f;
  testing::internal::CaptureStderr();
  event_loop::on_signal_pipe(f.data, fds[0]);
  event_loop::on_signal_pipe(f.data, fds[0]);  // empty now: nothing more
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ovk: SIGTERM received, exiting cleanly\n");
  EXPECT_TRUE(f.data.exit);
  close(fds[0]);
  close(fds[1]);
}

TEST(PollTimer, PollsAndReArmsThirtySecondsAfterTheCallback) {
  test::RecordingFixture f;
  f.app->poll_answer = {Message::of(1), Message::of(2)};
  const auto before = Clock::now();
  std::this_thread::sleep_for(5ms);  // a late callback moves the next deadline with it
  // The callback is given a time already 5 ms old. A deadline counted from that argument would be
  // before + 30s and fail the check; it has to be counted from the clock after polling.
  auto next = event_loop::on_poll_timer(f.data, before);
  EXPECT_GE(next, before + 30s + 5ms);
  EXPECT_EQ(f.app->polls, 1);
  ASSERT_EQ(f.data.pending.size(), 2u);
  EXPECT_EQ(*f.data.pending[0].get<int>(), 1);
}

}  // namespace
}  // namespace ovk
