#pragma once
// The shell's log: lines on standard output with a timestamp, the level, the target (a module path such
// as "halvoris::ipc") and the message. Levels per target come from SPDLOG_LEVEL's directives, with INFO
// for every target that no directive names.
#include <spdlog/spdlog.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvoris::log {

struct Filter {
  spdlog::level::level_enum default_level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> targets;
};

// SPDLOG_LEVEL's comma-separated directives ("debug", "halvoris::ipc=trace", ...) with the shell's own
// added after them: a target-less INFO replaces the environment's target-less level; directives for
// particular targets stay. Unknown level names are skipped.
[[nodiscard]] Filter parse_filter(std::optional<std::string_view> directives);

// Installs the process-wide log. Colour codes only when `color`.
void init(bool color, Filter filter);

// The logger of a target, made on first use with the filter's level for it. Before init (in tests) it
// logs nowhere unless a test installed a sink with set_test_sink.
[[nodiscard]] std::shared_ptr<spdlog::logger> get(std::string_view target);

// Outside text (app ids, titles, tokens) as it may appear in a log line: control characters escaped,
// at most `max_bytes` bytes (cut at a character boundary, with "…" added).
[[nodiscard]] std::string printable(std::string_view text, std::size_t max_bytes = 200);
// A secret shown by its first characters only.
[[nodiscard]] std::string redacted(std::string_view secret);

// Tests: every logger made from now on also writes to this sink (none: back to no output).
void set_test_sink(std::shared_ptr<spdlog::sinks::sink> sink);

}  // namespace halvoris::log
