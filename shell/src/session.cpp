/*
 * Carries the list of open applications across the end of a session as one small JSON file. At the
 * end, finish has save turn the list into text with to_json and put it on disk with
 * write_atomically, and only then acts on the power action, which may end the session. At the next
 * start, load_saved_session goes through read_and_consume, which reads the file, deletes it and
 * then parses it. Parsing makes two passes over the same bytes: a strict one that builds nothing,
 * then one that builds the values from_values checks. Failures travel upwards as SessionError
 * text.
 */
#include "session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "fsutil.hpp"
#include "json_strict.hpp"
#include "log.hpp"
#include "ovk/read_file.hpp"
#include "ovk/unique_fd.hpp"
#include "powermenu.hpp"

namespace halvoris::session {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

std::shared_ptr<spdlog::logger> endsession_logger() { return log::get("halvoris::endsession"); }

// The first pass over a session file, under the strict reader's rules (exact bytes, nesting limit):
// it builds nothing, so a deeply nested file costs no memory, and it watches the top-level keys.
// nlohmann would keep the last of repeated keys; the file's rules make a repeat an error.
class Outline final : public nlohmann::json_sax<Json> {
 public:
  // Tells parse why the pass stopped: a repeated key and a syntax error both come back as a failed
  // pass.
  bool repeated = false;

  // Values pass whatever their type; from_values judges types later, on the built document.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  // The outermost object has already been counted when its keys arrive, so its keys are seen at
  // depth 1. In {"apps":[],"x":{"apps":[]}} the second "apps" arrives at depth 2 and is no repeat.
  // Returning false ends the pass at the first repeat.
  bool key(string_t& k) override {
    if (depth_ == 1 && !keys_.insert(k).second) repeated = true;
    return !repeated;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Arrays count too, so an object inside a top-level array is at depth 2 and its keys are not
  // watched.
  std::size_t depth_ = 0;
  std::set<std::string, std::less<>> keys_;
};

std::unexpected<SessionError> os_failure(int err) { return std::unexpected(SessionError{process::os_error(err)}); }

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Unsigned, so that bytes of 0x80 and above, as in UTF-8 sequences, do not turn negative and
  // fall into the control-character branch; they are copied as they are.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::expected<SessionFile, SessionError> shape_error() { return std::unexpected(SessionError{"not a session file"}); }

// Takes whole numbers from 0 to 4294967295 and gives none for the rest, so 4294967296 is refused
// instead of wrapping to 0, and 1.0 is refused as a float. The unsigned test comes first because
// is_number_integer is true for unsigned values as well.
std::optional<std::uint32_t> as_u32(const Json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
  } else if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n >= 0 && n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
  }
  return std::nullopt;
}

// Shared by the object and the array form. One value of the wrong type, even a single element of
// apps, refuses the whole file, while an empty apps array is valid. Any version that fits passes
// here; read_and_consume decides which one it accepts.
std::expected<SessionFile, SessionError> from_values(const Json& version, const Json& saved_at, const Json& reason,
                                                     const Json& apps) {
  SessionFile f;
  auto v = as_u32(version);
  if (!v || !saved_at.is_string() || !reason.is_string() || !apps.is_array()) return shape_error();
  f.version = *v;
  f.saved_at = saved_at.get<std::string>();
  f.reason = reason.get<std::string>();
  for (const auto& a : apps) {
    if (!a.is_string()) return shape_error();
    f.apps.push_back(a.get<std::string>());
  }
  return f;
}

}  // namespace

std::optional<fs::path> session_file_path(const config::xdg::Environment& env) {
  auto state = config::xdg::state_home(env);
  if (!state) return std::nullopt;
  return *state / "halvoris" / "session.json";
}

std::string format_saved_at(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Rounding down rather than towards zero keeps nanos between 0 and 999999999 even before 1970: a
  // time 0.25 s before the epoch gives second -1 and 750 ms.
  const auto secs = floor<seconds>(t);
  const auto nanos = duration_cast<nanoseconds>(t - secs).count();
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss hms{secs - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  // The shortest width that loses nothing: 250000000 ns gives .250, 250500000 ns gives .250500 and
  // 1 ns gives .000000001.
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  out += "+00:00";
  return out;
}

std::string to_json(const SessionFile& file) {
  std::string out = "{\n  \"version\": ";
  out += std::to_string(file.version);
  out += ",\n  \"saved_at\": ";
  append_json_string(out, file.saved_at);
  out += ",\n  \"reason\": ";
  append_json_string(out, file.reason);
  out += ",\n  \"apps\": ";
  if (file.apps.empty()) {
    out += "[]";
  } else {
    out += "[";
    for (std::size_t i = 0; i < file.apps.size(); ++i) {
      // The comma goes in front of each element but the first, so none trails the last, which JSON
      // forbids.
      out += i ? ",\n    " : "\n    ";
      append_json_string(out, file.apps[i]);
    }
    out += "\n  ]";
  }
  out += "\n}";
  return out;
}

std::expected<void, SessionError> write_atomically(const fs::path& path, std::string_view text) {
  fs::path tmp = path;
  // Only the last extension is replaced, so session.json becomes session.json.tmp in the same
  // directory; rename cannot cross file systems.
  tmp.replace_extension("json.tmp");
  ovk::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_failure(errno);
  if (auto written = fsutil::write_all(fd.get(), text); !written)
    return std::unexpected(SessionError{fsutil::to_string(written.error())});
  int r;
  // The data must reach the device before the rename, or a crash could leave the final name on an
  // incomplete file. An interrupted flush is tried again.
  while ((r = ::fsync(fd.get())) < 0 && errno == EINTR) {
  }
  if (r < 0) return os_failure(errno);
  // Closed by hand because a late write error can still show up here. Linux has released the
  // descriptor even when close is interrupted, so EINTR counts as closed.
  if (fd.close() < 0 && errno != EINTR) return os_failure(errno);
  if (::rename(tmp.c_str(), path.c_str()) < 0) return os_failure(errno);
  // The rename itself lasts only once the directory reaches the disk; a failure here loses nothing
  // that the old file had not already lost.
  const auto dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  ovk::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) (void)::fsync(dir_fd.get());
  return {};
}

std::expected<void, SessionError> save(const std::optional<fs::path>& path, PowerAction reason,
                                       std::span<const std::string> apps, std::chrono::system_clock::time_point now) {
  if (!path) return std::unexpected(SessionError{"no state directory"});
  if (path->has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    // Only the error code counts: create_directories also returns false when the directories
    // already exist.
    if (ec) return os_failure(ec.value());
  }
  // Version 1 is the one read_and_consume accepts, so the two must change together.
  SessionFile file{1, format_saved_at(now), std::string(message::power_action_name(reason)),
                   std::vector<std::string>(apps.begin(), apps.end())};
  return write_atomically(*path, to_json(file));
}

std::expected<SessionFile, SessionError> parse(std::string_view bytes) {
  Outline outline;
  if (auto checked = json_strict::sax_parse(bytes, outline); !checked) {
    if (outline.repeated) return std::unexpected(SessionError{"repeated key"});
    return std::unexpected(SessionError{std::string(json_strict::to_string(checked.error()))});
  }
  // The first pass has already bounded the nesting, so building the tree cannot recurse without
  // limit. Errors come back as a discarded value, not as an exception.
  const auto doc = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::unexpected(SessionError{"not valid JSON"});
  if (doc.is_object()) {
    for (const char* k : {"version", "saved_at", "reason", "apps"}) {
      // A key whose value is null counts as present here and fails later in from_values as "not a
      // session file".
      if (!doc.contains(k)) return std::unexpected(SessionError{std::string("missing key ") + k});
    }
    return from_values(doc.at("version"), doc.at("saved_at"), doc.at("reason"), doc.at("apps"));
  }
  if (doc.is_array() && doc.size() == 4) return from_values(doc[0], doc[1], doc[2], doc[3]);
  return shape_error();
}

std::optional<std::vector<std::string>> read_and_consume(const fs::path& path) {
  // The file is read before the first frame: one far larger than any session list would hold the
  // start-up for as long as it takes to read, so it is not read at all. It was meant to be read once,
  // so it goes like any other; one that cannot be read stays.
  auto bytes = ovk::read_regular_text(path, kMaxFileBytes);
  const bool too_large = !bytes && bytes.error().kind == ovk::ReadFileError::Kind::TooLarge;
  if (!bytes && !too_large) return std::nullopt;
  (void)::unlink(path.c_str());
  if (too_large) {
    endsession_logger()->warn("session file {} is larger than {} bytes: removed unread", log::printable(path.string()),
                              kMaxFileBytes);
    return std::nullopt;
  }
  // The unlink comes before this, so a malformed file or one of another version is not met again
  // at each start.
  auto file = parse(*bytes);
  if (!file || file->version != 1) return std::nullopt;
  return std::move(file->apps);
}

std::optional<std::vector<std::string>> load_saved_session(const config::xdg::Environment& env,
                                                           bool restore_session) {
  auto path = session_file_path(env);
  if (!path) return std::nullopt;
  // Runs before the setting is looked at; otherwise a list left behind while restoring was off
  // would come back once it was turned on.
  auto apps = read_and_consume(*path);
  if (!restore_session) return std::nullopt;
  return apps;
}

process::Command logout_command() {
  return process::Command{.program = "systemctl", .args = {"--user", "stop", "halvoris.service"}};
}

AfterFinish finish(PowerAction action, std::span<const std::string> apps, const platform::Platform& platform,
                   std::chrono::system_clock::time_point now) {
  // Runs for whatever action is given, Lock and Cancel included, and before the switch, because
  // log out, restart and power off may leave no time to write afterwards.
  if (auto saved = save(session_file_path(platform.env), action, apps, now); !saved) {
    endsession_logger()->warn("could not save session list: {}", saved.error().message);
  }
  switch (action) {
    case PowerAction::LogOut:
      // ExitNow is answered even when there is no spawn function or the command fails to start.
      if (platform.spawn) (void)platform.spawn(logout_command());
      return AfterFinish::ExitNow;
    case PowerAction::Suspend:
    case PowerAction::Reboot:
    case PowerAction::PowerOff:
      powermenu::perform(action, platform);
      break;
    case PowerAction::Lock:
    case PowerAction::Cancel:
      break;
  }
  return AfterFinish::KeepRunning;
}

}  // namespace halvoris::session
