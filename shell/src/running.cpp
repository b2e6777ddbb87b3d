/*
 * Counts running windows per desktop entry and finds the entry an app id belongs to. Each handle
 * maps to one desktop id; counts, order and the app ids seen must agree with that map, so `assign`
 * and `remove_handle` update them together and both drop a window through `release`. The lookups
 * only read. `resolve_desktop_entry` uses none of this state, just the entries it is given.
 */
#include "running.hpp"

#include <algorithm>
#include <utility>

#include "config/utf8.hpp"

namespace halvoris::running {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string_view desktop_stem(std::string_view id) {
  constexpr std::string_view kSuffix = ".desktop";
  if (id.size() >= kSuffix.size() && id.substr(id.size() - kSuffix.size()) == kSuffix)
    return id.substr(0, id.size() - kSuffix.size());
  return id;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The last component of the command's first word, when that is an ordinary name: a word ending in "/",
// or whose last component is "." or "..", or is not valid text, has none.
std::optional<std::string_view> command_file_name(std::string_view exec) {
  // For "  /usr/bin/foo --new" the word is "/usr/bin/foo" and the name "foo"; a blank command
  // gives an empty word and so no name.
  std::size_t start = 0;
  while (start < exec.size() && is_space(exec[start])) ++start;
  std::size_t end = start;
  while (end < exec.size() && !is_space(exec[end])) ++end;
  const std::string_view word = exec.substr(start, end - start);
  if (word.empty() || word.back() == '/') return std::nullopt;
  const auto slash = word.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? word : word.substr(slash + 1);
  if (name == "." || name == ".." || !config::utf8::is_valid(name)) return std::nullopt;
  return name;
}

}  // namespace

void RunningApps::release(const std::string& desktop_id) {
  auto it = counts_.find(desktop_id);
  const std::uint32_t before = it == counts_.end() ? 0 : it->second;
  // The last window takes the id's place in the order and its app ids along, so no id stays listed
  // without a window.
  if (before <= 1) {
    if (it != counts_.end()) counts_.erase(it);
    std::erase(order_, desktop_id);
    app_ids_.erase(desktop_id);
    return;
  }
  it->second = before - 1;
}

void RunningApps::assign(std::uint32_t handle, std::string_view desktop_id, std::string_view app_id) {
  std::string id(desktop_id);
  auto [slot, inserted] = by_handle_.try_emplace(handle, id);
  if (!inserted) {
    // The old id is released before the new one is counted. An app's only window assigned to the
    // same id again goes 1, 0, 1 and moves to the end of the order with a fresh app id list; with
    // two windows it goes 2, 1, 2 and keeps its place.
    const std::string previous = std::exchange(slot->second, id);
    release(previous);
  }
  auto count = counts_.find(id);
  if (count == counts_.end() || count->second == 0) {
    order_.push_back(id);
    count = counts_.insert_or_assign(id, 0u).first;
  }
  ++count->second;
  auto& ids = app_ids_[id];
  // Kept unique in the order first seen: an app id that comes again does not move to the back,
  // which `latest_app_id` reads.
  if (std::find(ids.begin(), ids.end(), app_id) == ids.end()) ids.emplace_back(app_id);
}

void RunningApps::remove_handle(std::uint32_t handle) {
  auto it = by_handle_.find(handle);
  if (it == by_handle_.end()) return;
  // Taken out before the erase, as `release` still needs it.
  const std::string id = std::move(it->second);
  by_handle_.erase(it);
  release(id);
}

bool RunningApps::has_handle(std::uint32_t handle) const { return by_handle_.contains(handle); }

std::optional<std::string> RunningApps::latest_app_id(std::string_view desktop_id) const {
  auto it = app_ids_.find(std::string(desktop_id));
  if (it == app_ids_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

// The span looks into the stored list, so it must not be kept across a later `assign` or
// `remove_handle`.
std::span<const std::string> RunningApps::app_ids(std::string_view desktop_id) const {
  auto it = app_ids_.find(std::string(desktop_id));
  if (it == app_ids_.end()) return {};
  return it->second;
}

std::uint32_t RunningApps::window_count(std::string_view desktop_id) const {
  auto it = counts_.find(std::string(desktop_id));
  return it == counts_.end() ? 0 : it->second;
}

std::optional<std::string> RunningApps::desktop_id_of(std::uint32_t handle) const {
  auto it = by_handle_.find(handle);
  if (it == by_handle_.end()) return std::nullopt;
  return it->second;
}

// Four passes from strict to loose, each finished before the next starts: a window class match in
// the last entry beats an id match in the first. The result points into `entries`.
const launcher::AppEntry* resolve_desktop_entry(std::string_view app_id, std::span<const launcher::AppEntry> entries) {
  for (const auto& e : entries)
    if (e.startup_wm_class && equals_ascii_nocase(*e.startup_wm_class, app_id)) return &e;
  for (const auto& e : entries)
    if (equals_ascii_nocase(desktop_stem(e.id), app_id)) return &e;
  for (const auto& e : entries) {
    auto name = command_file_name(e.exec);
    if (name && equals_ascii_nocase(*name, app_id)) return &e;
  }
  const std::string key = normalize_app_key(app_id);
  // Otherwise an app id of punctuation alone would match an entry whose name also normalizes to
  // nothing.
  if (key.empty()) return nullptr;
  for (const auto& e : entries)
    if (normalize_app_key(desktop_stem(e.id)) == key || normalize_app_key(e.name) == key) return &e;
  return nullptr;
}

// "Foo-Bar 2" and "foo_bar2" both become "foobar2"; bytes outside ASCII are dropped too.
std::string normalize_app_key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) out.push_back(c);
    else if (c >= 'A' && c <= 'Z') out.push_back(ascii_lower(c));
  }
  return out;
}

}  // namespace halvoris::running
