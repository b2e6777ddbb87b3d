// The whole of a buffer written to a descriptor or in place of a file's content, and the cause when the
// descriptor takes no more or the file cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fsutil.hpp"
#include "support/test_env.hpp"

namespace halvoris::fsutil {
namespace {

// The buffer is 100004 bytes long with a zero byte near its end. The explicit length 4 keeps that
// zero and the text after it, so a writer that stopped at a zero byte would fail here.
TEST(WriteAll, AFileGetsTheWholeBuffer) {
  testing::ScratchDir dir;
  const auto path = dir.path() / "f";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string text = std::string(100000, 'x') + std::string("\0end", 4);
  EXPECT_TRUE(write_all(fd, text));
  ::close(fd);
  EXPECT_EQ(testing::read_file(path), text);
}

// On Linux /dev/full opens normally and fails each write with ENOSPC, while a descriptor opened
// for reading refuses the write with EBADF.
TEST(WriteAll, AFailedWriteGivesItsCause) {
  struct Case {
    const char* name;
    const char* path;
    int flags;
    int os_errno;
    const char* message;
  } cases[] = {
      {"DeviceFull", "/dev/full", O_WRONLY, ENOSPC, "No space left on device (os error 28)"},
      {"OpenForReadingOnly", "/dev/null", O_RDONLY, EBADF, "Bad file descriptor (os error 9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ::open(c.path, c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The result is kept and the descriptor closed before the checks, because a failed ASSERT
    // leaves the function at once.
    auto r = write_all(fd, "text");
    ::close(fd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_errno, c.os_errno);
    EXPECT_EQ(to_string(r.error()), c.message);
  }
  // Without an errno there is no system text to show, so a fixed one is used.
  EXPECT_EQ(to_string(WriteError{0}), "failed to write whole buffer");
}

TEST(WriteFile, ReplacesWhatTheFileHeldOrMakesIt) {
  testing::ScratchDir dir;
  for (const char* before : {"", "a much longer text than the new one\n"}) {
    SCOPED_TRACE(before);
    const auto path = dir.path() / "level";
    std::filesystem::remove(path);
    // The empty string stands for no file at all, not for an empty one. The longer text shows that
    // no old bytes stay behind "42".
    if (*before) testing::write_file(path, before);
    ASSERT_TRUE(write_file(path, "42"));
    EXPECT_EQ(testing::read_file(path), "42");
  }
}

// The first path fails on opening, the second opens and fails on writing; both causes have to
// reach the caller.
TEST(WriteFile, AFileThatCannotBeWrittenGivesItsCause) {
  struct Case {
    const char* name;
    const char* path;
    const char* message;
  } cases[] = {
      {"NoFolder", "/nonexistent/folder/file", "No such file or directory (os error 2)"},
      {"DeviceFull", "/dev/full", "No space left on device (os error 28)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = write_file(c.path, "1");
    ASSERT_FALSE(r);
    EXPECT_EQ(to_string(r.error()), c.message);
  }
}

}  // namespace
}  // namespace halvoris::fsutil
