// The listener's set of open connections over socket pairs: which connection is done with which
// request, which is closed (its peer sees the end of the stream), and when.
#include "ipc/connections.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvoris::ipc {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = Connections::Clock;

// One end for the set, the other kept by the test as the peer.
struct Pair {
  UniqueFd ours;
  UniqueFd peer;
};

Pair socket_pair() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// True when the set's end of the pair has been closed.
bool closed(const UniqueFd& peer) {
  char c = 0;
  return ::read(peer.get(), &c, 1) == 0;
}

const Clock::time_point t0 = Clock::time_point{} + 1h;

TEST(Connections, OneTooManyClosesTheOldest) {
  Connections set({1024, 2s, 3});
  std::vector<Pair> pairs;
  std::vector<int> fds;
  for (int i = 0; i < 5; ++i) {
    pairs.push_back(socket_pair());
    fds.push_back(pairs.back().ours.get());
    set.add(std::move(pairs.back().ours), t0 + i * 1ms);
  }
  EXPECT_EQ(set.descriptors(), (std::vector<int>{fds[2], fds[3], fds[4]}));
  for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(closed(pairs[i].peer), i < 2) << i;
}

TEST(Connections, ADoneConnectionLeavesTheOthersInOrder) {
  Connections set({1024, 2s, 4});
  std::vector<Pair> pairs;
  for (int i = 0; i < 3; ++i) {
    pairs.push_back(socket_pair());
    set.add(std::move(pairs.back().ours), t0);
  }
  const auto fds = set.descriptors();
  auto done = set.receive(fds[1], "{}\n");
  ASSERT_TRUE(done);
  EXPECT_EQ(set.descriptors(), (std::vector<int>{fds[0], fds[2]}));
  // The caller closes it once the request is handled, not the set.
  EXPECT_FALSE(closed(pairs[1].peer));
  done.reset();
  EXPECT_TRUE(closed(pairs[1].peer));
}

struct ReceiveCase {
  const char* name;
  std::size_t cap;
  std::vector<std::string> reads;
  bool end_of_stream;                  // the peer ends its stream after the reads
  std::optional<std::string> request;  // none: not done
  bool open_after;                     // still in the set afterwards
};
void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class Receive : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(Receive, GivesTheFirstLineOrClosesAtTheCap) {
  const ReceiveCase& c = GetParam();
  Connections set({c.cap, 2s, 4});
  auto pair = socket_pair();
  const int fd = pair.ours.get();
  set.add(std::move(pair.ours), t0);
  std::optional<Connections::Done> done;
  for (const auto& r : c.reads) {
    ASSERT_FALSE(done) << "done before all reads";
    done = set.receive(fd, r);
  }
  if (c.end_of_stream && !done) done = set.end_of_stream(fd);
  EXPECT_EQ(done ? std::optional(done->request) : std::nullopt, c.request);
  EXPECT_EQ(set.descriptors().size(), c.open_after ? 1u : 0u);
  done.reset();
  EXPECT_EQ(closed(pair.peer), !c.open_after);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Receive,
    ::testing::Values(
        ReceiveCase{"line_in_one_read", 64, {"{\"a\":1}\n"}, false, "{\"a\":1}\n", false},
        ReceiveCase{"line_over_several_reads", 64, {"{\"a\"", ":1}", "\n"}, false, "{\"a\":1}\n", false},
        ReceiveCase{"bytes_after_the_line_feed_dropped", 64, {"ab\ncd\n"}, false, "ab\n", false},
        ReceiveCase{"partial_line_waits", 64, {"ab"}, false, std::nullopt, true},
        ReceiveCase{"end_of_stream_gives_what_came", 64, {"ab", "c"}, true, "abc", false},
        ReceiveCase{"end_of_stream_before_any_byte", 64, {}, true, "", false},
        ReceiveCase{"line_at_the_cap", 4, {"ab", "c\n"}, false, "abc\n", false},
        ReceiveCase{"line_over_the_cap", 4, {"ab", "cd\n"}, false, std::nullopt, false},
        ReceiveCase{"cap_counts_only_up_to_the_line_feed", 4, {"abc\nlater bytes"}, false, "abc\n", false},
        ReceiveCase{"over_the_cap_without_line_feed", 4, {"abcde"}, false, std::nullopt, false},
        ReceiveCase{"nul_bytes_kept_for_the_parser", 64, {"{}\0x\n"s}, false, "{}\0x\n"s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connections, EachHasItsOwnDeadlineFromItsAccept) {
  Connections set({1024, 1000ms, 4});
  EXPECT_EQ(set.time_left(t0), std::nullopt);
  auto early = socket_pair();
  auto late = socket_pair();
  const int late_fd = late.ours.get();
  set.add(std::move(early.ours), t0);
  set.add(std::move(late.ours), t0 + 500ms);

  EXPECT_EQ(set.time_left(t0), 1000ms);
  // Rounded up, so that a poll with this timeout never wakes before the deadline.
  EXPECT_EQ(set.time_left(t0 + 1us), 1000ms);
  set.expire(t0 + 999ms);
  EXPECT_EQ(set.descriptors().size(), 2u);

  set.expire(t0 + 1000ms);
  EXPECT_TRUE(closed(early.peer));
  EXPECT_EQ(set.descriptors(), std::vector<int>{late_fd});
  EXPECT_EQ(set.time_left(t0 + 1000ms), 500ms);
  EXPECT_EQ(set.time_left(t0 + 2000ms), 0ms);

  set.expire(t0 + 1500ms);
  EXPECT_TRUE(closed(late.peer));
  EXPECT_EQ(set.time_left(t0 + 1500ms), std::nullopt);
}

}  // namespace
}  // namespace halvoris::ipc
