// The clipboard transfers without a compositor: the MIME choice for paste and drag, the reader's size
// limit and UTF-8 check over a real pipe, and serving the text into a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "event_loop/clipboard.hpp"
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
      cb::write_all(w, b);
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
  std::size_t want_size;  // the text must be this long, made of the leading bytes
};

class Reader : public PipeFeed, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reader, ReadsWholeTextsUpToTheLimitAndRefusesBrokenUtf8) {
  const ReadCase& c = GetParam();
  const std::string bytes = std::string(c.pad, 'a') + c.tail;
  const int fd = feed(bytes);
  const std::string got = cb::read_pipe_text(fd);
  ::close(fd);
  ASSERT_EQ(got.size(), c.want_size);
  EXPECT_EQ(got, bytes.substr(0, c.want_size));
}

const std::size_t kLimit = cb::kReadLimit;

INSTANTIATE_TEST_SUITE_P(Table, Reader,
                         ::testing::Values(ReadCase{"empty", 0, "", 0},
                                           ReadCase{"multibyte", 0, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                                    10},
                                           ReadCase{"exactly_the_limit", kLimit, "", kLimit},
                                           ReadCase{"one_byte_over_is_cut", kLimit + 1, "", kLimit},
                                           ReadCase{"limit_splits_a_character", kLimit - 1, "\xC3\xA9", 0},
                                           ReadCase{"stray_continuation_byte", 0, "ab\x80", 0},
                                           ReadCase{"overlong_slash", 0, "\xC0\xAF", 0},
                                           ReadCase{"surrogate", 0, "\xED\xA0\x80", 0},
                                           ReadCase{"beyond_u10ffff", 0, "\xF4\x90\x80\x80", 0},
                                           ReadCase{"truncated_at_end", 0, "ok\xE2\x82", 0}),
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

TEST_F(PipeFeed, ReaderIgnoresAClosedReceiver) {
  auto ch = platform::make_channel<std::string>();
  ASSERT_TRUE(ch);
  Sender<std::string> sender = ch->sender;
  { auto gone = std::move(ch->receiver); }
  cb::read_offer_pipe(feed("x"), sender, cb::DropExtra{"text/plain", 1, 2});
}

TEST(WriteAll, EndsEarlyWhenTheReaderIsGone) {
  std::signal(SIGPIPE, SIG_IGN);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  EXPECT_FALSE(cb::write_all(p[1], "text"));
  ::close(p[1]);
}

}  // namespace
}  // namespace ovk
