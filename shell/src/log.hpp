#pragma once
// The shell's log: lines on standard output with a UTC timestamp, the level, the target (a module path
// such as "halvoris::ipc") and the message. Levels per target come from SPDLOG_LEVEL's directives, with
// INFO for every target that no directive names.
#include <spdlog/formatter.h>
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

  // The level of the directive naming exactly this target, else the target-less one.
  [[nodiscard]] spdlog::level::level_enum level_for(std::string_view target) const;
};

// SPDLOG_LEVEL's comma-separated directives ("debug", "halvoris::ipc=trace", ...) with the shell's own
// added after them: a target-less INFO replaces the environment's target-less level, and "usvg=error"
// and "resvg=error" replace the environment's levels for those two; other directives for particular
// targets stay, the last one for a target counting. Unknown level names are skipped.
[[nodiscard]] Filter parse_filter(std::optional<std::string_view> directives);

// What every logger writes for a line: "2025-03-04T05:06:07.250000Z  WARN halvoris::ipc: text", the
// time in UTC whatever the local time zone.
[[nodiscard]] std::unique_ptr<spdlog::formatter> line_formatter();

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
