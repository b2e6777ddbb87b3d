// One owner per descriptor: a move hands it over, and it is closed exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ovk/unique_fd.hpp"

namespace ovk {
namespace {

// Only EBADF means the number is not open, so any other failure still counts as open. Nothing may
// open a descriptor between a close and this check, because the kernel hands the lowest free
// number out again.
bool open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(UniqueFd, AMoveHandsTheDescriptorOverAndTheLastOwnerClosesIt) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[1]);
  {
    UniqueFd a(p[0]);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), p[0]);
    UniqueFd c;
    c = std::move(b);
    EXPECT_FALSE(b.valid());
    EXPECT_TRUE(open_fd(p[0])) << "handing over closes nothing";
  }
  EXPECT_FALSE(open_fd(p[0]));
}

TEST(UniqueFd, ResetAndCloseEndTheOldDescriptor) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  UniqueFd a(p[0]);
  a.reset(p[1]);
  EXPECT_FALSE(open_fd(p[0]));
  // The first close returns the result for p[1], which reset handed to a.
  EXPECT_EQ(a.close(), 0);
  EXPECT_FALSE(open_fd(p[1]));
  EXPECT_EQ(a.close(), 0) << "closing again does nothing";
}

}  // namespace
}  // namespace ovk
