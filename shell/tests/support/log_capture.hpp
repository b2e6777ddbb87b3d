#pragma once
// The shell's log lines as a test sees them: every logger made through log::get writes its lines here
// (target, level, message) while the capture lives.
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "log.hpp"

namespace halvoris::testing {

struct LogLine {
  std::string target;
  spdlog::level::level_enum level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

inline void PrintTo(const LogLine& l, std::ostream* os) {
  *os << l.target << " " << spdlog::level::to_string_view(l.level).data() << " \"" << l.text << "\"";
}

class CapturedLog {
 public:
  CapturedLog() : sink_(std::make_shared<Sink>()) { log::set_test_sink(sink_); }
  ~CapturedLog() { log::set_test_sink(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // The lines so far, in order, of `at_least` and above; only those of `targets` when any are given.
  [[nodiscard]] std::vector<LogLine> lines(const std::vector<std::string>& targets = {},
                                           spdlog::level::level_enum at_least = spdlog::level::trace) const {
    std::lock_guard lock(sink_->lines_mutex);
    std::vector<LogLine> out;
    for (const auto& l : sink_->lines) {
      if (l.level < at_least) continue;
      if (targets.empty() || std::find(targets.begin(), targets.end(), l.target) != targets.end())
        out.push_back(l);
    }
    return out;
  }

 private:
  struct Sink final : spdlog::sinks::base_sink<std::mutex> {
    mutable std::mutex lines_mutex;  // held by the logging thread and by the test reading
    std::vector<LogLine> lines;

    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(lines_mutex);
      lines.push_back(LogLine{std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                              std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };

  std::shared_ptr<Sink> sink_;
};

}  // namespace halvoris::testing
