// Settings and locale files that are not what they should be: a FIFO or device in their place, a huge
// file, a failing save. None of them may hang start-up, flood memory or leave an error that names nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>

#include "config.hpp"
#include "config/file.hpp"
#include "config/utf8.hpp"
#include "i18n/locale.hpp"
#include "support/test_env.hpp"

namespace halvoris::config {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

// Runs `f` on a helper thread, so a call that blocks fails the test instead of hanging the suite.
template <class F>
auto within_deadline(F f) {
  // The async policy forces a real thread; with the default policy the call could be deferred and
  // would then never run during the wait.
  auto fut = std::async(std::launch::async, std::move(f));
  if (fut.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "blocked past the deadline";
    // The destructor of a future from std::async waits for its task, so leaving this function
    // normally would hang after all. quick_exit runs no destructors and ends the whole test
    // program, not just this test.
    std::quick_exit(1);  // the blocked thread cannot be joined
  }
  return fut.get();
}

void make_fifo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
}

void make_sparse(const fs::path& p, off_t size) {
  fs::create_directories(p.parent_path());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // Extends the file without writing data, so on file systems with sparse files even 2 GiB takes
  // almost no space while the reported size is the full one.
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

class BadSettingsFile : public ::testing::Test {
 protected:
  // Points the settings lookup into the scratch directory, so the user's real settings stay out of
  // the test. The directory itself is not created here.
  BadSettingsFile() { fake_.vars["XDG_CONFIG_HOME"] = (dir_.path() / "cfg").string(); }
  [[nodiscard]] fs::path path() const { return dir_.path() / "cfg" / "tolvo" / "halvoris.toml"; }
  testing::ScratchDir dir_;
  testing::FakeEnv fake_;
};

// A way to put something unusual at a path, and a piece of the warning it must cause. The lambdas
// capture nothing, so they convert to the plain function pointer.
struct PlacedFile {
  const char* name;
  void (*place)(const fs::path&);
  const char* warning_part;
};

TEST_F(BadSettingsFile, LoadingRefusesAtOnceAndLeavesTheFile) {
  // The cap is 16777216 bytes (16 MiB), and the second case is exactly one byte over it.
  const PlacedFile cases[] = {
      {"fifo", [](const fs::path& p) { make_fifo(p); }, ": not a regular file"},
      {"sparse_over_the_cap",
       [](const fs::path& p) { make_sparse(p, static_cast<off_t>(file::kSettingsMaxBytes) + 1); },
       ": file is too large (16777217 bytes, at most 16777216)"},
      {"sparse_2_gib", [](const fs::path& p) { make_sparse(p, off_t{2} << 30); }, ": file is too large ("},
  };
  for (const PlacedFile& c : cases) {
    SCOPED_TRACE(c.name);
    // mkfifo fails on a path that already exists, so whatever the last case placed there has to go
    // first.
    fs::remove(path());
    c.place(path());
    // Looks at the type without opening the file; reading a FIFO to compare its content would
    // block.
    const auto before = fs::symlink_status(path()).type();
    auto outcome = within_deadline([&] { return load_or_create(fake_.env()); });
    // A refused file gives the plain defaults together with a warning, so start-up can go on.
    EXPECT_EQ(outcome.config, ShellConfig{});
    ASSERT_TRUE(outcome.warning);
    EXPECT_TRUE(outcome.warning->starts_with("Failed to load config: " + path().string()))
        << *outcome.warning;
    EXPECT_NE(outcome.warning->find(c.warning_part), std::string::npos) << *outcome.warning;
    EXPECT_EQ(fs::symlink_status(path()).type(), before) << "the file is left as it was";
  }
}

TEST_F(BadSettingsFile, SavingOverAFifoFailsInsteadOfBlocking) {
  make_fifo(path());
  auto r = within_deadline([&] { return ShellConfig::first_run().save(fake_.env()); });
  ASSERT_FALSE(r);
  EXPECT_EQ(to_string(r.error()), path().string() + ": not a regular file");
  // Saving writes a temporary file beside the target, and renaming that over the path would
  // silently replace the FIFO. It must still be there.
  EXPECT_TRUE(fs::is_fifo(path()));
}

TEST_F(BadSettingsFile, SavingErrorsNameThePath) {
  // A file standing where the settings directory belongs.
  write_file(dir_.path() / "cfg" / "tolvo", "not a directory");
  auto r = ShellConfig{}.save(fake_.env());
  ASSERT_FALSE(r);
  EXPECT_TRUE(to_string(r.error()).starts_with((dir_.path() / "cfg" / "tolvo").string() + ": "))
      << to_string(r.error());
  // Error 20 is ENOTDIR on Linux.
  EXPECT_NE(to_string(r.error()).find("(os error 20)"), std::string::npos) << to_string(r.error());
  // Clears the way, so the save below can create the directory and gets as far as writing.
  fs::remove(dir_.path() / "cfg" / "tolvo");

  // A write cut short by the file-size limit names the file being written.
  ShellConfig big;
  // The 200 ids alone come to 1290 bytes, more than the limit of 1000 set below.
  for (int i = 0; i < 200; ++i) big.dock.items.push_back(DockItem::app("app-" + std::to_string(i)));
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with EFBIG instead, error 27 on Linux.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored. A failed
  // assertion returns at once and would leave both in force for later tests.
  auto cut = big.save(fake_.env());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(cut);
  EXPECT_TRUE(to_string(cut.error()).starts_with(path().parent_path().string() + "/.halvoris.toml."))
      << to_string(cut.error());
  EXPECT_NE(to_string(cut.error()).find("(os error 27)"), std::string::npos) << to_string(cut.error());
}

TEST(ReadAll, ReadsUpToTheCapAndNoFurther) {
  testing::ScratchDir dir;
  struct Case {
    const char* name;
    std::string content;
    std::size_t cap;
    bool ok;
  } cases[] = {
      {"empty", "", 4, true},
      {"exactly_the_cap", "abcd", 4, true},
      {"one_over", "abcde", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.path() / c.name, c.content);
    // Four bytes with a cap of 4 are accepted and five are refused, so the cap itself is still
    // allowed.
    auto r = file::read_all(dir.path() / c.name, c.cap);
    ASSERT_EQ(r.has_value(), c.ok) << (r ? "" : r.error());
    if (c.ok) {
      EXPECT_EQ(*r, c.content);
    } else {
      EXPECT_EQ(r.error(), (dir.path() / c.name).string() + ": file is too large (5 bytes, at most 4)");
    }
  }
  auto missing = file::read_all(dir.path() / "missing", 4);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();
  // /dev/zero never ends, so it has to be refused for its type before any reading; a size check
  // would not help.
  auto device = within_deadline([] { return file::read_all("/dev/zero", 4); });
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "/dev/zero: not a regular file");
}

TEST(LocaleFiles, AFifoOrHugeLocaleConfIsPassedOver) {
  const PlacedFile cases[] = {
      {"fifo", [](const fs::path& p) { make_fifo(p); }, ""},
      {"sparse_2_gib", [](const fs::path& p) { make_sparse(p, off_t{2} << 30); }, ""},
  };
  for (const PlacedFile& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir root;
    c.place(root.path() / "etc" / "locale.conf");
    write_file(root.path() / "etc" / "default" / "locale", "LANG=de_DE.UTF-8\n");
    testing::FakeEnv fake;
    fake.root = root.path();
    // Only the second file, etc/default/locale, names German, so "de" shows that the bad first
    // file was skipped and the search went on.
    EXPECT_EQ(within_deadline([&] { return i18n::locale::choose_ui_locale(fake.env()); }), "de");
  }
}

// The text lies inside a larger buffer whose next bytes would complete a space if read past the end.
TEST(Utf8Trim, StaysInsideTruncatedInput) {
  // E2 80 83 is one em space (U+2003). Cut after one or two bytes it is no longer a space, so
  // those bytes must stay in the result; only the complete sequence is trimmed.
  struct Case {
    const char* name;
    std::string buffer;
    std::size_t length;
    std::string want;
  } cases[] = {
      {"lead_byte_alone", "\xE2\x80\x83x", 1, "\xE2"},
      {"two_of_three_bytes", "\xE2\x80\x83x", 2, "\xE2\x80"},
      {"word_then_cut_space", "a\xE2\x80\x83", 3, "a\xE2\x80"},
      {"stray_continuation", "\x80 a ", 4, "\x80 a"},
      {"whole_space_kept_out", " a\xE2\x80\x83", 5, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view covers just the first bytes of the buffer. With length 1 it holds E2 while 80 83
    // still follow in memory, so a trim that read on would find a whole space and return nothing.
    EXPECT_EQ(utf8::trim_white_space(std::string_view(c.buffer).substr(0, c.length)), c.want);
  }
}

}  // namespace
}  // namespace halvoris::config
