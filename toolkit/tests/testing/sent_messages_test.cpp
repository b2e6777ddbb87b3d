/*
 * Checks the recorder that stands in for a loop's receiving end: senders taken from it accept
 * values of mixed types, and the recorder hands them back by order or by type. The tests run from
 * one thread to several, then to senders with no receiver left.
 */
#include "ovk/testing/message_sender.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Tap {
  int id;
};

TEST(SentMessages, KeepsWhatWasSentInOrderAcrossSenderCopies) {
  ovk::testing::SentMessages rec;
  ovk::MessageSender a = rec.sender();
  ovk::MessageSender b = a;
  EXPECT_TRUE(a.send_value(Tap{1}));
  EXPECT_TRUE(b.send_value(std::string("two")));
  EXPECT_TRUE(rec.sender().send_value(Tap{3}));

  // The checks below read this list again after the sends, so reading it must not empty the
  // recorder: sent_of finds both taps afterwards.
  auto all = rec.sent();
  ASSERT_EQ(all.size(), 3u);
  ASSERT_NE(all[0].get<Tap>(), nullptr);
  EXPECT_EQ(all[0].get<Tap>()->id, 1);
  ASSERT_NE(all[1].get<std::string>(), nullptr);
  EXPECT_EQ(*all[1].get<std::string>(), "two");
  EXPECT_EQ(all[2].get<Tap>()->id, 3);

  auto taps = rec.sent_of<Tap>();
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].id, 1);
  EXPECT_EQ(taps[1].id, 3);
}

TEST(SentMessages, TakeEmptiesTheRecorder) {
  ovk::testing::SentMessages rec;
  auto s = rec.sender();
  s.send_value(Tap{1});
  EXPECT_EQ(rec.take().size(), 1u);
  EXPECT_EQ(rec.size(), 0u);
  s.send_value(Tap{2});
  auto later = rec.take();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].get<Tap>()->id, 2);
}

TEST(SentMessages, SendsFromOtherThreadsAreRecorded) {
  ovk::testing::SentMessages rec;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([s = rec.sender(), t] {
      // The id carries both thread and position: thread 2's sixth message is 2005, which splits
      // back into 2 and 5.
      for (int i = 0; i < 100; ++i) s.send_value(Tap{t * 1000 + i});
    });
  for (auto& th : threads) th.join();
  auto taps = rec.sent_of<Tap>();
  ASSERT_EQ(taps.size(), 400u);
  // Each thread's own messages stay in its sending order.
  std::vector<int> last(4, -1);
  for (auto tap : taps) {
    int t = tap.id / 1000, i = tap.id % 1000;
    EXPECT_GT(i, last[t]);
    last[t] = i;
  }
}

TEST(SentMessages, ASenderOutlivingTheRecorderReportsTheLoopGone) {
  ovk::MessageSender kept;
  {
    ovk::testing::SentMessages rec;
    kept = rec.sender();
    EXPECT_TRUE(kept.send_value(Tap{1}));
  }
  // The recorder went with the inner scope, so the same sender that succeeded above now reports
  // failure.
  EXPECT_FALSE(kept.send_value(Tap{2}));
}

TEST(SentMessages, ADefaultSenderSendsNothing) {
  ovk::MessageSender none;
  EXPECT_FALSE(none.send_value(Tap{1}));
}

}  // namespace
