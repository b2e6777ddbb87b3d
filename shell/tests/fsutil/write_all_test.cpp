// The whole of a buffer written to a descriptor, and the cause when the descriptor takes no more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fsutil.hpp"
#include "support/test_env.hpp"

namespace halvoris::fsutil {
namespace {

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
    auto r = write_all(fd, "text");
    ::close(fd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_errno, c.os_errno);
    EXPECT_EQ(to_string(r.error()), c.message);
  }
  EXPECT_EQ(to_string(WriteError{0}), "failed to write whole buffer");
}

}  // namespace
}  // namespace halvoris::fsutil
