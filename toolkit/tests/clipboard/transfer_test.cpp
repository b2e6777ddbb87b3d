// The clipboard transfers without a compositor: the MIME choice for paste and drag, the reader's size
// limit and UTF-8 check over a real pipe, and serving the text into a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "event_loop/app_data.hpp"
#include "event_loop/clipboard.hpp"
#include "event_loop/data_device.hpp"
#include "platform/channel.hpp"

namespace ovk {
namespace {

namespace cb = event_loop::clipboard;

struct MimeCase {
  const char* name;
  std::vector<std::string> offered;
  std::optional<std::string> paste;
  std::optional<std::string> drag;
};

class MimeChoice : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeChoice, TakesThePreferredTypeWhereverItIsListed) {
  const MimeCase& c = GetParam();
  EXPECT_EQ(cb::choose_paste_mime(c.offered), c.paste);
  EXPECT_EQ(cb::choose_drag_mime(c.offered), c.drag);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MimeChoice,
    ::testing::Values(
        MimeCase{"utf8_string_before_plain", {"UTF8_STRING", "text/plain"}, "text/plain", "text/plain"},
        MimeCase{"charset_first",
                 {"text/plain", "UTF8_STRING", "text/plain;charset=utf-8"},
                 "text/plain;charset=utf-8",
                 "text/plain;charset=utf-8"},
        MimeCase{"only_utf8_string", {"UTF8_STRING"}, "UTF8_STRING", "UTF8_STRING"},
        MimeCase{"uri_list_only_for_drags", {"text/plain", "text/uri-list"}, "text/plain", "text/uri-list"},
        MimeCase{"image_only", {"image/png"}, std::nullopt, std::nullopt},
        MimeCase{"nothing_offered", {}, std::nullopt, std::nullopt},
        MimeCase{"case_matters", {"TEXT/PLAIN", "text/plain;charset=UTF-8"}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A pipe whose write end is fed from a thread, as a source client would.
class PipeFeed : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }  // the writer may outlive the read
  int feed(std::string bytes) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    writer_ = std::thread([w = p[1], b = std::move(bytes)] {
      (void)cb::write_all(w, b, std::chrono::steady_clock::now() + std::chrono::seconds(30));
      ::close(w);
    });
    return p[0];
  }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
  }
  std::thread writer_;
};

// Long inputs are `pad` bytes of 'a' before `tail`, made in the test body: a table holding several
// 16 MiB strings would be built (and copied) at start-up of every test process.
struct ReadCase {
  const char* name;
  std::size_t pad;
  std::string tail;
  std::optional<std::size_t> want_size;  // the text is this many leading bytes; none: nothing is taken
};

class Reader : public PipeFeed, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reader, CutsLongTextsAtACharacterAndRefusesBrokenUtf8) {
  const ReadCase& c = GetParam();
  const std::string bytes = std::string(c.pad, 'a') + c.tail;
  const int fd = feed(bytes);
  const std::optional<std::string> got = cb::read_pipe_text(fd);
  ::close(fd);
  ASSERT_EQ(got.has_value(), c.want_size.has_value());
  if (!got) return;
  ASSERT_EQ(got->size(), *c.want_size);
  EXPECT_EQ(*got, bytes.substr(0, *c.want_size));
}

const std::size_t kLimit = cb::kReadLimit;

INSTANTIATE_TEST_SUITE_P(
    Table, Reader,
    ::testing::Values(ReadCase{"empty", 0, "", 0},
                      ReadCase{"multibyte", 0, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10},
                      ReadCase{"exactly_the_limit", kLimit, "", kLimit},
                      ReadCase{"one_byte_over_is_cut", kLimit + 1, "", kLimit},
                      ReadCase{"limit_splits_a_two_byte_character", kLimit - 1, "\xC3\xA9", kLimit - 1},
                      ReadCase{"limit_splits_a_four_byte_character", kLimit - 2, "\xF0\x9F\x98\x80",
                               kLimit - 2},
                      ReadCase{"limit_after_a_whole_character", kLimit - 2, "\xC3\xA9z", kLimit},
                      ReadCase{"ends_split_exactly_at_the_limit", kLimit - 1, "\xC3", std::nullopt},
                      ReadCase{"stray_continuation_byte", 0, "ab\x80", std::nullopt},
                      ReadCase{"overlong_slash", 0, "\xC0\xAF", std::nullopt},
                      ReadCase{"surrogate", 0, "\xED\xA0\x80", std::nullopt},
                      ReadCase{"beyond_u10ffff", 0, "\xF4\x90\x80\x80", std::nullopt},
                      ReadCase{"truncated_at_end", 0, "ok\xE2\x82", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipeFeed, ReaderSendsOnItsChannelAndClosesThePipe) {
  auto ch = platform::make_channel<std::string>();
  ASSERT_TRUE(ch);
  const int fd = feed("hello");
  cb::read_offer_pipe(fd, ch->sender, std::nullopt);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed by the reader
  auto got = ch->receiver.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.front(), "hello");
}

// What is not valid UTF-8 is not sent, so the clipboard keeps its text.
TEST_F(PipeFeed, ReaderSendsNothingForBrokenText) {
  auto ch = platform::make_channel<std::string>();
  ASSERT_TRUE(ch);
  cb::read_offer_pipe(feed("ab\x80"), ch->sender, std::nullopt);
  EXPECT_TRUE(ch->receiver.drain().empty());
}

// A source that never closes its end gets nothing taken from it once the deadline has passed.
TEST(ReadDeadline, AStalledSourceGivesNothing) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "part", 4), 4);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cb::read_pipe_text(p[0], cb::kReadLimit, std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  ::close(p[0]);
  ::close(p[1]);
}

TEST_F(PipeFeed, ReaderIgnoresAClosedReceiver) {
  auto ch = platform::make_channel<std::string>();
  ASSERT_TRUE(ch);
  Sender<std::string> sender = ch->sender;
  { auto gone = std::move(ch->receiver); }
  cb::read_offer_pipe(feed("x"), sender, cb::DropExtra{"text/plain", 1, 2});
}

// Serving a paste never holds the loop: a reader that never reads gets its transfer dropped at the
// deadline, one that closes early ends only its own transfer (EPIPE, with SIGPIPE ignored), and a
// source that is no longer the active one gets its descriptor closed unwritten.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  int take_write_end() { return std::exchange(fd[1], -1); }
  // Waits until every write end is closed; false when `limit` passed first.
  bool hung_up_within(std::chrono::milliseconds limit) const {
    pollfd p{fd[0], 0, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && (p.revents & POLLHUP);
  }
  int fd[2] = {-1, -1};
};

// Without threads to spare, each kind of transfer is dropped with its pipe closed; the program goes on.
TEST(TransferThreads, AThreadThatCannotStartDropsOnlyItsTransfer) {
  auto text = platform::make_channel<std::string>();
  auto drops = platform::make_channel<cb::DroppedText>();
  ASSERT_TRUE(text && drops);
  cb::fail_thread_starts_for_tests(true);
  Pipe reader, drop_reader, writer;
  EXPECT_FALSE(cb::start_reader(reader.fd[0], text->sender, std::nullopt));
  EXPECT_FALSE(cb::start_drop_reader(drop_reader.fd[0], drops->sender, cb::DroppedText{}));
  cb::start_writer(writer.take_write_end(), "text");
  cb::fail_thread_starts_for_tests(false);
  EXPECT_EQ(::fcntl(std::exchange(reader.fd[0], -1), F_GETFD), -1);
  EXPECT_EQ(::fcntl(std::exchange(drop_reader.fd[0], -1), F_GETFD), -1);
  EXPECT_TRUE(writer.hung_up_within(std::chrono::milliseconds(0)));
  EXPECT_TRUE(text->receiver.drain().empty());
  EXPECT_TRUE(drops->receiver.drain().empty());
}

TEST(WriteAll, EndsAtTheDeadlineOrWhenTheReaderIsGone) {
  using namespace std::chrono_literals;
  cb::ignore_sigpipe();
  const std::string big(1 << 20, 'a');  // far more than a pipe holds
  {
    Pipe p;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cb::write_all(p.fd[1], big, start + 150ms), cb::WriteEnd::TimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 2s);
  }
  {
    Pipe p;
    ::close(std::exchange(p.fd[0], -1));
    EXPECT_EQ(cb::write_all(p.fd[1], "text", std::chrono::steady_clock::now() + 1s), cb::WriteEnd::Failed);
  }
  {
    Pipe p;
    EXPECT_EQ(cb::write_all(p.fd[1], "text", std::chrono::steady_clock::now() + 1s), cb::WriteEnd::Written);
    char buf[8] = {};
    EXPECT_EQ(::read(p.fd[0], buf, sizeof buf), 4);
  }
}

struct ServeFixture : ::testing::Test {
  ServeFixture() {
    auto l = platform::EventLoop::try_new();
    EXPECT_TRUE(l);
    loop = std::move(*l);
    data.loop = loop.get();
    data.data_device = std::make_shared<event_loop::data_device::DataDevice>();
    data.data_device->active_source = active();
  }
  ~ServeFixture() override { data.data_device->active_source = nullptr; }  // never a real proxy here
  static wl_data_source* active() { return reinterpret_cast<wl_data_source*>(&active_tag); }
  static wl_data_source* old() { return reinterpret_cast<wl_data_source*>(&old_tag); }
  static inline int active_tag = 0;
  static inline int old_tag = 0;
  std::unique_ptr<platform::EventLoop> loop;
  event_loop::AppData data;
};

TEST_F(ServeFixture, AReaderThatNeverReadsDoesNotStallTheLoop) {
  using namespace std::chrono_literals;
  data.clipboard_text = std::string(1 << 20, 'a');
  Pipe p;
  const auto start = std::chrono::steady_clock::now();
  event_loop::data_device::serve_selection(data, active(), p.take_write_end(), 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  // The loop goes on turning while the transfer waits for its reader.
  int ticks = 0;
  ASSERT_TRUE(loop->insert_timer(std::chrono::steady_clock::now() + 10ms,
                                 [&](auto now) -> std::optional<platform::Clock::time_point> {
                                   return ++ticks < 5 ? std::optional(now + 10ms) : std::nullopt;
                                 }));
  while (ticks < 5) ASSERT_TRUE(loop->dispatch(1s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_FALSE(p.hung_up_within(0ms));  // still being served
  // At the deadline the writer gives up and closes its end.
  EXPECT_TRUE(p.hung_up_within(3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST_F(ServeFixture, AReaderThatClosesEarlyEndsOnlyItsTransfer) {
  using namespace std::chrono_literals;
  std::signal(SIGPIPE, SIG_DFL);  // serving must not rely on anyone else having ignored it
  data.clipboard_text = std::string(1 << 20, 'a');
  for (int i = 0; i < 3; ++i) {
    Pipe p;
    event_loop::data_device::serve_selection(data, active(), p.take_write_end(), 5s);
    char buf[100];
    EXPECT_EQ(::read(p.fd[0], buf, sizeof buf), 100);
    ::close(std::exchange(p.fd[0], -1));
  }
  std::this_thread::sleep_for(100ms);  // the writers meet EPIPE; the process lives on
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  // And the whole text reaches a reader that reads it.
  data.clipboard_text = "héllo";
  Pipe p;
  event_loop::data_device::serve_selection(data, active(), p.take_write_end(), 5s);
  EXPECT_EQ(cb::read_pipe_text(p.fd[0]), "héllo");
}

TEST_F(ServeFixture, AnOldSourceOnlyClosesTheDescriptor) {
  using namespace std::chrono_literals;
  data.clipboard_text = "text";
  Pipe p;
  event_loop::data_device::serve_selection(data, old(), p.take_write_end(), 5s);
  EXPECT_TRUE(p.hung_up_within(0ms));
  EXPECT_EQ(cb::read_pipe_text(p.fd[0]), "");
}

}  // namespace
}  // namespace ovk
