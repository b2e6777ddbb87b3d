#include <gtest/gtest.h>

#include "process.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Compositors and the programs under test may leave children behind; they come back here to be reaped.
  bench::become_subreaper();
  return RUN_ALL_TESTS();
}
