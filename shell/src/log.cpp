/*
 * Hands out one spdlog logger per target and keeps their shared settings, the sinks and the
 * filter, in a single registry behind a mutex. parse_filter turns the directives into a Filter,
 * init stores it with the standard output sink, and get builds each logger from that state through
 * make_logger. init and set_test_sink replace the loggers made earlier, so a pointer obtained
 * before such a call keeps its old sinks and level until get is called again. printable and
 * redacted stand apart from this and prepare outside text for a log line.
 */
#include "log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace halvoris::log {

namespace {

struct Registry {
  std::mutex mutex;  // held by whichever thread makes or looks up a logger
  // Only loggers made by get are listed here; these are the ones rebuilt when the sinks or the
  // filter change.
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::shared_ptr<spdlog::sinks::sink> sink;
  std::shared_ptr<spdlog::sinks::sink> test_sink;
  Filter filter;
};

// Built on the first call, exactly once even when threads race, so get works before init has run.
Registry& registry() {
  static Registry r;
  return r;
}

// Case is ignored for ASCII letters. A name outside this list, "critical" included, gives none,
// and parse_filter then drops the directive.
std::optional<spdlog::level::level_enum> level_named(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "trace") return spdlog::level::trace;
  if (lower == "debug") return spdlog::level::debug;
  if (lower == "info") return spdlog::level::info;
  if (lower == "warn" || lower == "warning") return spdlog::level::warn;
  if (lower == "error" || lower == "err") return spdlog::level::err;
  if (lower == "off") return spdlog::level::off;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE": the level words the shell's texts use.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view word;
    switch (msg.level) {
      case spdlog::level::trace: word = "TRACE"; break;
      case spdlog::level::debug: word = "DEBUG"; break;
      // Every word is padded to five characters so that the targets after it line up.
      case spdlog::level::info: word = " INFO"; break;
      case spdlog::level::warn: word = " WARN"; break;
      case spdlog::level::err: word = "ERROR"; break;
      case spdlog::level::critical: word = "ERROR"; break;
      default: word = "     "; break;
    }
    dest.append(word.data(), word.data() + word.size());
  }
  // spdlog clones the formatter when a logger has several sinks, and the clone needs its own copy
  // of this flag.
  [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

std::shared_ptr<spdlog::logger> make_logger(Registry& r, std::string_view target) {
  std::vector<spdlog::sink_ptr> sinks;
  // With neither sink set the logger has nowhere to write and its lines vanish.
  if (r.sink) sinks.push_back(r.sink);
  if (r.test_sink) sinks.push_back(r.test_sink);
  auto logger = std::make_shared<spdlog::logger>(std::string(target), sinks.begin(), sinks.end());
  logger->set_level(r.filter.level_for(target));
  // spdlog puts the formatter on the sinks, not on the logger. The sinks are shared by all loggers
  // here, so each new logger sets the same format again.
  logger->set_formatter(line_formatter());
  // Trace is the lowest level, so every line written is flushed at once.
  logger->flush_on(spdlog::level::trace);
  return logger;
}

}  // namespace

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
  auto it = targets.find(target);
  return it != targets.end() ? it->second : default_level;
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  // The stamp ends in "Z": it must be UTC, not the local time the formatter would take by default.
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // The flag has to be added before set_pattern, which compiles the pattern with the flags known
  // by then. Only the level word stands between %^ and %$, so only it is coloured.
  f->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %n: %v");
  return f;
}

// For "halvoris::ipc = debug, warn, usvg=trace" the first directive is stored, "warn" is skipped
// for want of a "=", and usvg is stored as trace but overwritten with error after the loop; the
// default ends as info.
Filter parse_filter(std::optional<std::string_view> directives) {
  Filter f;
  if (directives) {
    std::string_view rest = *directives;
    while (!rest.empty()) {
      auto comma = rest.find(',');
      std::string_view d = trim(rest.substr(0, comma));
      // The last directive needs its own case: npos + 1 wraps to 0, and the same text would be
      // parsed forever.
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      auto eq = d.find('=');
      if (eq == std::string_view::npos) continue;  // a target-less level gives way to INFO
      auto target = trim(d.substr(0, eq));
      auto level = level_named(trim(d.substr(eq + 1)));
      if (!target.empty() && level) f.targets[std::string(target)] = *level;
    }
  }
  f.default_level = spdlog::level::info;
  // The SVG renderer's own targets log errors only, whatever the environment asks.
  f.targets["usvg"] = spdlog::level::err;
  f.targets["resvg"] = spdlog::level::err;
  return f;
}

void init(bool color, Filter filter) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(color ? spdlog::color_mode::always
                                                                          : spdlog::color_mode::never);
  r.sink = sink;
  r.filter = std::move(filter);
  for (auto& [name, logger] : r.loggers) {
    // The old logger must go first, because register_logger throws when the name is taken.
    spdlog::drop(name);
    logger = make_logger(r, name);
    spdlog::register_logger(logger);
  }
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  // spdlog's registry is looked at first, so a test that stands in its own logger for a target gets
  // every line of that target.
  std::string name(target);
  if (auto l = spdlog::get(name)) return l;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Looked up again under the lock: another thread may have registered the target since the first
  // look, or a rebuild may have been between its drop and its registration. Registering a second
  // logger of that name would throw.
  if (auto l = spdlog::get(name)) return l;
  auto logger = make_logger(r, target);
  r.loggers.emplace(name, logger);
  spdlog::register_logger(logger);
  return logger;
}

void set_test_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.test_sink = std::move(sink);
  // Targets with a level of their own keep it; all others log everything, and this stays so until
  // init brings a new filter.
  r.filter.default_level = spdlog::level::trace;
  for (auto& [name, logger] : r.loggers) {
    spdlog::drop(name);
    logger = make_logger(r, name);
    spdlog::register_logger(logger);
  }
}

std::string printable(std::string_view text, std::size_t max_bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 110 means 2, 1110 means 3, 11110 means 4. Anything
    // else counts as one byte, including a stray continuation byte.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    bool valid = i + len <= text.size();
    for (std::size_t k = 1; valid && k < len; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    std::string chunk;
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      chunk = buf;
      len = 1;
    } else if (c == '\\') {
      // Doubled, so that a backslash in the text cannot be mistaken for an escape written here.
      chunk = "\\\\";
    } else if (len > 1 && valid) {
      chunk.assign(text.substr(i, len));
    } else if (c >= 0x80) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      chunk = buf;
      // Only this byte is consumed, and the scan resumes at the next: 0xC3 followed by "A" comes
      // out as \xc3A.
      len = 1;
    } else {
      chunk.assign(1, static_cast<char>(c));
    }
    // The limit counts escaped output and is tested before appending, so neither a character nor
    // an escape is split. With a limit of 4, "abc" and a newline give "abc…", since 3 + 4 exceeds
    // 4; the "…" itself is not counted.
    if (out.size() + chunk.size() > max_bytes) {
      out += "…";
      return out;
    }
    out += chunk;
    i += len;
  }
  return out;
}

std::string redacted(std::string_view secret) {
  if (secret.empty()) return {};
  // Cuts after six bytes, so "abcdefgh" becomes "abcdef…". The limit of 16 matters only when
  // escapes lengthen those bytes: four escapes already fill it.
  return printable(secret.substr(0, std::min<std::size_t>(6, secret.size())), 16) + "…";
}

}  // namespace halvoris::log
