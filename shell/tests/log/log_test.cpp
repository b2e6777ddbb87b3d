// The log's own rules: which level each target gets from SPDLOG_LEVEL, and the form of a line.
#include "log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvoris::log {
namespace {

using spdlog::level::level_enum;
namespace lv = spdlog::level;

// Checks two pure parts of the log. Directive text is parsed into a filter, which is then asked
// for the level of several targets; the text is passed in directly, so the process environment
// plays no part. A message with a fixed time is formatted under several local time zones, and the
// complete line is compared, newline included.
struct FilterCase {
  const char* label;
  // Unset and empty are separate inputs, though both are expected to give the defaults.
  std::optional<std::string> directives;  // SPDLOG_LEVEL; none when unset
  // Targets to ask about, including ones the directives don't mention, which shows that a
  // directive does not spill over to others.
  std::vector<std::pair<std::string, level_enum>> levels;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, GivesEachTargetItsLevel) {
  // One filter answers for the whole row, so the levels are checked as they stand together.
  const Filter f = parse_filter(GetParam().directives);
  for (const auto& [target, level] : GetParam().levels) {
    EXPECT_EQ(f.level_for(target), level) << target;
  }
}

// In several_targets_and_a_level the bare "debug" is replaced, so halvoris stays at INFO while ipc
// gets DEBUG and app is off. Blanks around target and level are dropped and the level's case is
// ignored. A malformed element is skipped alone: in "=debug,halvoris::ipc=,,halvoris::app=trace"
// the last element still counts.
INSTANTIATE_TEST_SUITE_P(
    Log, FilterTest,
    ::testing::Values(
        FilterCase{"unset", std::nullopt,
                   {{"halvoris", lv::info}, {"halvoris::ipc", lv::info}, {"usvg", lv::err}, {"resvg", lv::err}}},
        FilterCase{"empty", "", {{"halvoris", lv::info}, {"usvg", lv::err}}},
        // The shell's own target-less INFO comes after the environment's and replaces it.
        FilterCase{"target_less_level_replaced", "trace", {{"halvoris", lv::info}, {"halvoris::app", lv::info}}},
        FilterCase{"one_target", "halvoris::ipc=trace",
                   {{"halvoris::ipc", lv::trace}, {"halvoris", lv::info}, {"halvoris::app", lv::info}}},
        FilterCase{"several_targets_and_a_level", "debug,halvoris::ipc=debug,halvoris::app=off",
                   {{"halvoris::ipc", lv::debug}, {"halvoris::app", lv::off}, {"halvoris", lv::info}}},
        FilterCase{"the_last_for_a_target_counts", "halvoris::ipc=debug,halvoris::ipc=warn", {{"halvoris::ipc", lv::warn}}},
        FilterCase{"blanks_and_case", " halvoris::app = WARN ,\thalvoris=Error",
                   {{"halvoris::app", lv::warn}, {"halvoris", lv::err}}},
        FilterCase{"level_synonyms", "a=warning,b=err,c=off", {{"a", lv::warn}, {"b", lv::err}, {"c", lv::off}}},
        // A target names one logger exactly, not the targets below it.
        FilterCase{"no_prefix_match", "halvoris=debug", {{"halvoris", lv::debug}, {"halvoris::ipc", lv::info}}},
        FilterCase{"svg_targets_stay_at_errors", "usvg=trace,resvg=info", {{"usvg", lv::err}, {"resvg", lv::err}}},
        FilterCase{"unknown_level_skipped", "halvoris::ipc=loud,halvoris::app=debug",
                   {{"halvoris::ipc", lv::info}, {"halvoris::app", lv::debug}}},
        FilterCase{"empty_target_or_level_skipped", "=debug,halvoris::ipc=,,halvoris::app=trace",
                   {{"", lv::info}, {"halvoris::ipc", lv::info}, {"halvoris::app", lv::trace}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Sets TZ while it lives; the local time zone is read again on both sides.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // A copy would restore TZ a second time, possibly after another zone had been set.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // unset is removed again.
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set before.
  std::optional<std::string> old_;
};

// The buffer is not null-terminated, so the string is built from its pointer and size.
std::string formatted(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t out;
  line_formatter()->format(msg, out);
  return std::string(out.data(), out.size());
}

TEST(LogLine, StampIsUtcWhateverTheLocalZone) {
  using namespace std::chrono;
  // 2026-12-16 12:04:05.123456 UTC is 21:04 in Tokyo.
  const auto at = sys_days{year{2026} / 12 / 16} + hours(12) + minutes(4) + seconds(5) + microseconds(123456);
  struct Case {
    level_enum level;
    const char* line;
  };
  // One zone ahead of UTC, one behind and UTC itself: in December 12:04 UTC is 21:04 in Tokyo and
  // 04:04 in Los Angeles, so a local stamp would differ in the hour.
  for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "UTC"}) {
    // Built inside the loop body, so the previous zone is back before the next one is set.
    TimeZone tz(zone);
    // Level names are right-aligned to five characters, hence two spaces before WARN and one
    // before ERROR and TRACE.
    for (const Case& c : {Case{lv::warn, "2026-12-16T12:04:05.123456Z  WARN halvoris::endsession: text\n"},
                          Case{lv::err, "2026-12-16T12:04:05.123456Z ERROR halvoris::endsession: text\n"},
                          Case{lv::trace, "2026-12-16T12:04:05.123456Z TRACE halvoris::endsession: text\n"}}) {
      // The time is given explicitly, so the message does not take the current one. The cast fits
      // the microsecond value to the clock's own duration type.
      spdlog::details::log_msg msg(time_point_cast<spdlog::log_clock::duration>(at), spdlog::source_loc{},
                                   "halvoris::endsession", c.level, "text");
      EXPECT_EQ(formatted(msg), c.line) << zone;
    }
  }
}

}  // namespace
}  // namespace halvoris::log
