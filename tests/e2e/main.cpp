#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "process.hpp"
#include "sanitizer.hpp"

#ifdef OVK_SANITIZE
namespace {

// Fails the test (or the suite, for programs that a suite's set-up started) during which a program
// under test wrote a sanitizer report, and shows the report. By then the test's fixture is gone, and
// with it every program it started and stopped.
class SanitizerReports : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { fail_on_reports(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { fail_on_reports(); }

  static void fail_on_reports() {
    for (const auto& report : bench::take_sanitizer_reports())
      ADD_FAILURE() << "a program under test reported (" << report.path << "):\n" << report.text;
  }
};

}  // namespace
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Compositors and the programs under test may leave children behind; they come back here to be reaped.
  bench::become_subreaper();
#ifdef OVK_SANITIZE
  // One folder per runner, as ctest runs several at once.
  const std::string reports = std::string(OVK_BUILD_DIR) + "/e2e-out/sanitizer/" + std::to_string(::getpid());
  bench::route_sanitizer_reports(reports);
  // Appended after the default printer, so it is told of a test's end first and the test is printed failed.
  ::testing::UnitTest::GetInstance()->listeners().Append(new SanitizerReports);
#endif
  int status = RUN_ALL_TESTS();
#ifdef OVK_SANITIZE
  // A program that outlived every test (and so every check) still fails the run.
  for (const auto& report : bench::take_sanitizer_reports()) {
    std::fprintf(stderr, "a program under test reported after the last test (%s):\n%s\n", report.path.c_str(),
                 report.text.c_str());
    status = 1;
  }
  // Only a folder with reports in it stays.
  std::error_code ec;
  std::filesystem::remove(reports, ec);
#endif
  return status;
}
