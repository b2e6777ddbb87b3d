// The channels between the shell's threads: the wake-up a receiving end asks for follows every send with
// the value already queued, and stops with the receiving end.
#include "channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halvoris::channel {
namespace {

TEST(Channel, EverySendWakesTheReceiverWithItsValueAlreadyQueued) {
  auto [tx, rx] = make<int>();
  std::vector<std::vector<int>> seen_at_wake;
  rx.wake_with([&rx = rx, &seen_at_wake] { seen_at_wake.push_back(rx.drain()); });
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  EXPECT_EQ(seen_at_wake, (std::vector<std::vector<int>>{{1}, {2}}));
}

TEST(Channel, ASendFromAnotherThreadWakesOnThatThread) {
  auto [tx, rx] = make<int>();
  std::thread::id woken_on;
  rx.wake_with([&woken_on] { woken_on = std::this_thread::get_id(); });
  std::thread::id sender_thread;
  std::thread t([&, tx = tx] {
    sender_thread = std::this_thread::get_id();
    (void)tx.send(7);
  });
  t.join();
  EXPECT_EQ(woken_on, sender_thread);
  EXPECT_EQ(rx.drain(), std::vector<int>{7});
}

TEST(Channel, NoWakeUpWithoutOneOrAfterTheReceiverIsGone) {
  auto [tx, rx] = make<int>();
  int wakes = 0;
  rx.wake_with([&wakes] { ++wakes; });
  ASSERT_TRUE(tx.send(1));
  rx.wake_with({});
  ASSERT_TRUE(tx.send(2));
  EXPECT_EQ(wakes, 1) << "an empty wake-up stops them";
  rx.wake_with([&wakes] { ++wakes; });
  { Receiver<int> gone = std::move(rx); }
  EXPECT_FALSE(tx.send(3));
  EXPECT_EQ(wakes, 1) << "a send the receiver never sees wakes nobody";
}

}  // namespace
}  // namespace halvoris::channel
