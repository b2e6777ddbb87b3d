/*
 * Builds the launcher's application list from desktop entry files. A scan resolves the fixed
 * directory table against the environment, lists each directory in table order, parses every
 * readable file into at most one entry, then sorts the lot and drops neighbouring duplicates. Icon
 * index, PATH and directory access go through the probes, so the parsing and scanning code depends
 * on whatever the caller supplies there. Nothing is kept between scans, and a file or directory
 * that cannot be read only shortens the result.
 */
#include "launcher/app_grid.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <system_error>

#include <ovk/read_file.hpp>
#include <ovk/theme/assets.hpp>

#include "config/utf8.hpp"

namespace halvoris::launcher::app_grid {
namespace {

namespace fs = std::filesystem;

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_true(std::string_view value) { return ascii_iequals(value, "true"); }

// The full Unicode lower case of valid UTF-8 text, root locale.
std::string lower_case(std::string_view s) {
  if (s.empty()) return {};
  UErrorCode err = U_ZERO_ERROR;
  int32_t len16 = 0;
  // Each conversion runs twice: once without a buffer to learn the length, then into a string of
  // that size. The first call is expected to report U_BUFFER_OVERFLOW_ERROR; other failures return
  // the text unchanged, so the caller still has a sort key.
  u_strFromUTF8(nullptr, 0, &len16, s.data(), static_cast<int32_t>(s.size()), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  std::u16string src(static_cast<std::size_t>(len16), u'\0');
  // ICU functions return at once when handed a failing code, so the overflow left by the measuring
  // call has to be cleared before the real one.
  err = U_ZERO_ERROR;
  // The buffer has no room for a terminator. ICU reports that as a warning, which U_FAILURE does
  // not count.
  u_strFromUTF8(src.data(), len16, nullptr, s.data(), static_cast<int32_t>(s.size()), &err);
  if (U_FAILURE(err)) return std::string(s);
  err = U_ZERO_ERROR;
  // Lower-casing can change the length, as U+0130 becomes two code units, so the result is
  // measured again instead of reusing len16.
  int32_t lower_len = u_strToLower(nullptr, 0, src.data(), len16, "", &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  std::u16string lower(static_cast<std::size_t>(lower_len), u'\0');
  err = U_ZERO_ERROR;
  u_strToLower(lower.data(), lower_len, src.data(), len16, "", &err);
  if (U_FAILURE(err)) return std::string(s);
  err = U_ZERO_ERROR;
  int32_t len8 = 0;
  u_strToUTF8(nullptr, 0, &len8, lower.data(), lower_len, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  std::string out(static_cast<std::size_t>(len8), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), len8, nullptr, lower.data(), lower_len, &err);
  if (U_FAILURE(err)) return std::string(s);
  return out;
}

// Words of valid UTF-8 text separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    // U8_NEXT moves i past the character, so its first byte is remembered here: a word ends before
    // the space and starts at its own first byte.
    int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, n, c);
    bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start != std::string_view::npos) {
      words.push_back(s.substr(start, static_cast<std::size_t>(at) - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = static_cast<std::size_t>(at);
    }
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

// The match is case-sensitive and needs a name before the dot: "a.desktop" passes, while
// ".desktop" and "a.Desktop" do not.
bool has_desktop_extension(std::string_view name) {
  auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "desktop";
}

bool lists_terminal_emulator(std::string_view categories) {
  std::size_t start = 0;
  while (true) {
    auto semi = categories.find(';', start);
    // On the last item semi is npos, and npos - start is still at least the remaining length, so
    // substr takes the rest. "System;TerminalEmulator;" gives "System", then "TerminalEmulator",
    // which ends the search.
    auto item = config::utf8::trim_white_space(categories.substr(start, semi - start));
    if (ascii_iequals(item, "TerminalEmulator")) return true;
    if (semi == std::string_view::npos) return false;
    start = semi + 1;
  }
}

// A command that starts with `word` and a space needs that program installed.
bool needs_program(std::string_view command, std::string_view word) {
  // The size test comes first because it keeps the index of the following character in range.
  return command.size() > word.size() && command.starts_with(word) && command[word.size()] == ' ';
}

}  // namespace

std::vector<fs::path> application_dirs(const config::xdg::Environment& env) {
  std::vector<fs::path> dirs;
  // The order carries through to the result: the sort is stable, so of two neighbouring entries
  // with the same id, the one from the earlier directory survives.
  for (const auto& dir : APPLICATION_DIRS) {
    switch (dir.base) {
      case DirBase::System:
        dirs.push_back(env.system_path(dir.path));
        break;
      case DirBase::DataHome:
        // Without a data home there is no user folder to read: a relative stand-in would name a folder
        // under wherever the shell was started.
        if (auto data = config::xdg::data_home(env)) dirs.push_back(*data / dir.path);
        break;
      case DirBase::Home:
        if (auto home = config::xdg::home_dir(env)) dirs.push_back(*home / dir.path);
        break;
    }
  }
  return dirs;
}

bool command_on_path(const platform::Platform& platform, std::string_view program) {
  return platform.find_on_path && platform.find_on_path(program).has_value();
}

EntryProbes platform_probes(const platform::Platform& platform) {
  EntryProbes probes;
  // The lambdas hold their own copies of the environment and the PATH search, not a reference to
  // the platform argument. The list_directory probe stays unset, which makes the scan use the real
  // file system.
  probes.index_lookup = [env = platform.env](std::string_view name) {
    return process_icon_index(env).lookup(name);
  };
  probes.command_on_path = [find = platform.find_on_path](std::string_view program) {
    return find && find(program).has_value();
  };
  return probes;
}

std::optional<std::string> resolve_icon(std::string_view value, const EntryProbes& probes) {
  if (value.starts_with('/')) {
    std::error_code ec;
    // The error_code overload turns a failed check into "does not exist" instead of an exception.
    // A missing absolute path goes on to the theme and index lookups with its full value.
    if (fs::exists(fs::path(value), ec)) return std::string(value);
  }
  if (auto themed = ovk::theme::assets::app_icon_path(value)) return themed->string();
  if (probes.index_lookup) return probes.index_lookup(value);
  return std::nullopt;
}

std::string strip_field_codes(std::string_view exec) {
  std::string out;
  for (auto word : split_white_space(exec)) {
    // Only whole words that begin with a percent sign go. "app  --new %U" becomes "app --new",
    // while "--url=%u" stays as it is.
    if (word.starts_with('%')) continue;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Makes one pass over the lines and gathers values in any order; when a key repeats, the last one
// wins. Keys are compared whole, so a localised "Name[de]" does not replace "Name".
std::optional<AppEntry> parse_desktop_entry(std::string_view file_name, std::string_view text,
                                            const EntryProbes& probes) {
  AppEntry entry;
  entry.id = std::string(file_name);
  std::optional<std::string> name;
  std::optional<std::string> exec;
  bool hidden = false;
  bool no_display = false;
  bool in_section = false;

  std::size_t start = 0;
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    auto line = config::utf8::trim_white_space(text.substr(start, nl - start));
    // Past the last line start becomes size + 1, which ends the loop. A final line without a
    // newline is still read.
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (line.starts_with('[')) {
      // Any other section header switches reading off, so the Name and Exec of a "[Desktop Action
      // ...]" group cannot overwrite the application's own.
      in_section = line == "[Desktop Entry]";
      continue;
    }
    if (!in_section) continue;
    // Only the first equals sign splits the line: "Exec=env A=1 app" gives the value "env A=1
    // app".
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = config::utf8::trim_white_space(line.substr(0, eq));
    auto value = config::utf8::trim_white_space(line.substr(eq + 1));
    if (key == "Name") {
      name = std::string(config::utf8::cut(value, kMaxEntryTextBytes));
    } else if (key == "Exec") {
      exec = strip_field_codes(value);
    } else if (key == "Icon") {
      entry.icon = resolve_icon(value, probes);
    } else if (key == "Hidden") {
      hidden = is_true(value);
    } else if (key == "Comment") {
      entry.comment = std::string(config::utf8::cut(value, kMaxEntryTextBytes));
    } else if (key == "Terminal") {
      entry.terminal = is_true(value);
    } else if (key == "NoDisplay") {
      no_display = is_true(value);
    } else if (key == "Categories") {
      entry.terminal_emulator = lists_terminal_emulator(value);
    } else if (key == "StartupWMClass") {
      entry.startup_wm_class = std::string(value);
    }
  }

  // The drop rules wait until the whole text is read, because the keys may come in any order.
  if (no_display || hidden) return std::nullopt;
  const std::string command = exec.value_or("");
  auto installed = [&](std::string_view program) {
    // With no probe set nothing counts as installed, so entries that need a program are dropped.
    return probes.command_on_path && probes.command_on_path(program);
  };
  if (needs_program(command, "waydroid") && !installed("waydroid")) return std::nullopt;
  if (needs_program(command, "steam") && !installed("steam")) return std::nullopt;
  // A missing key drops the entry; a key that is present with an empty value does not.
  if (!name || !exec) return std::nullopt;
  entry.name = std::move(*name);
  entry.exec = std::move(*exec);
  return entry;
}

void sort_and_dedup(std::vector<AppEntry>& entries) {
  if (entries.size() >= 2) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries.size());
    // Lower-casing is done once per entry rather than in each comparison, and the index lets the
    // entries stay put until the order is known.
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(lower_case(entries[i].name), i);
    // std::string compares as unsigned bytes, which is UTF-8 code point order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AppEntry> sorted;
    sorted.reserve(entries.size());
    // Each index occurs once among the keys, so no entry is moved from twice.
    for (auto& [key, i] : keys) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
  }
  // unique compares neighbours only, so entries that share an id but sort apart under different
  // names both stay.
  auto last = std::unique(entries.begin(), entries.end(),
                          [](const AppEntry& a, const AppEntry& b) { return a.id == b.id; });
  entries.erase(last, entries.end());
}

Listing list_directory(const fs::path& dir) {
  Listing out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A missing directory is ordinary here and gives an empty listing.
  if (ec) return out;
  while (it != fs::directory_iterator()) {
    out.emplace_back(it->path());
    it.increment(ec);
    if (ec) {
      out.emplace_back(std::unexpected(ec));
      break;
    }
  }
  return out;
}

std::vector<AppEntry> scan_desktop_entries(const platform::Platform& platform, const EntryProbes& probes) {
  std::vector<AppEntry> entries;
  for (const auto& dir : application_dirs(platform.env)) {
    const Listing listing = probes.list_directory ? probes.list_directory(dir) : list_directory(dir);
    for (const auto& path : listing) {
      if (!path) continue;
      const std::string file_name = path->filename().native();
      // The file name becomes the entry's id, and the parser's text helpers work on UTF-8, so both
      // name and contents must be valid before parsing.
      if (!has_desktop_extension(file_name) || !config::utf8::is_valid(file_name)) continue;
      auto text = ovk::read_regular_text(*path, kMaxDesktopFileBytes);
      if (!text || !config::utf8::is_valid(*text)) continue;
      if (auto entry = parse_desktop_entry(file_name, *text, probes)) entries.push_back(std::move(*entry));
    }
  }
  sort_and_dedup(entries);
  return entries;
}

std::vector<AppEntry> scan_applications(const platform::Platform& platform) {
  return scan_desktop_entries(platform, platform_probes(platform));
}

}  // namespace halvoris::launcher::app_grid
