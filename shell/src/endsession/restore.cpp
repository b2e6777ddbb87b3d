/*
 * Steps through the saved applications, with one awaited at a time in restoring_. begin filters
 * the saved list and fills the queue, and restore_next takes the front id and hands it to the
 * caller. After that either on_window or on_timer moves on, whichever comes first, and the
 * generation makes the other one's late timer message harmless. launches_ separately remembers
 * which launches belong to the restore until take_restore_launch claims them.
 */
#include "endsession/restore.hpp"

#include <spdlog/spdlog.h>

#include "log.hpp"

#include <algorithm>
#include <cstdio>

namespace halvoris::endsession {

namespace {

std::shared_ptr<spdlog::logger> app_logger() {
  return halvoris::log::get("halvoris::app");
}

}  // namespace

std::string id_list_text(std::span<const std::string> ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (unsigned char c : ids[i]) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

void SessionRestore::set_restore_queue(std::vector<std::string> ids) {
  queue_.assign(std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end()));
  restoring_.reset();
  ++generation_;
}

std::optional<RestoreStep> SessionRestore::begin(std::span<const launcher::AppEntry> apps) {
  if (!queue_.empty() || restoring_) return std::nullopt;
  auto saved = std::move(saved_);
  // A moved-from optional still holds a value, so it takes the reset to make a second begin find
  // nothing. The list is used up even when none of its ids is known.
  saved_.reset();
  if (!saved) return std::nullopt;
  std::vector<std::string> kept;
  for (auto& id : *saved) {
    if (std::any_of(apps.begin(), apps.end(), [&](const launcher::AppEntry& e) { return e.id == id; })) {
      kept.push_back(std::move(id));
    }
  }
  if (kept.empty()) return std::nullopt;
  app_logger()->info("restoring previous session: {}", id_list_text(kept));
  set_restore_queue(std::move(kept));
  return restore_next();
}

std::optional<RestoreStep> SessionRestore::restore_next() {
  // Counted up even when the queue is empty, which makes the last step's timer stale. On a fresh
  // object begin goes from 0 to 1 in set_restore_queue and to 2 here, so the first step carries 2.
  ++generation_;
  if (queue_.empty()) {
    restoring_.reset();
    return std::nullopt;
  }
  restoring_ = std::move(queue_.front());
  queue_.pop_front();
  // The id stays in this set after the queue moves on, so a launch that is slow to arrive is still
  // recognised as a restore.
  launches_.insert(*restoring_);
  return RestoreStep{*restoring_, generation_};
}

std::optional<RestoreStep> SessionRestore::on_timer(std::uint32_t generation) {
  if (generation != generation_) return std::nullopt;
  return restore_next();
}

std::optional<RestoreStep> SessionRestore::on_window(std::string_view desktop_id) {
  if (!restoring_ || *restoring_ != desktop_id) return std::nullopt;
  return restore_next();
}

bool SessionRestore::take_restore_launch(std::string_view desktop_id) {
  auto it = launches_.find(desktop_id);
  if (it == launches_.end()) return false;
  launches_.erase(it);
  return true;
}

}  // namespace halvoris::endsession
