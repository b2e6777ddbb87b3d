#pragma once
// The on-screen display: a short text (a volume or brightness step, a notice) with an optional level bar,
// hidden by the poll once it has been up for more than 2 seconds.
#include <optional>
#include <string>

#include "platform.hpp"

namespace halvoris::overlays {

struct Osd {
  std::optional<std::string> text;
  std::optional<platform::Instant> shown_at;
  float level = 0.0f;  // 0 means no level bar

  void show_text(std::string t, platform::Instant now) {
    text = std::move(t);
    shown_at = now;
    level = 0.0f;
  }
  void show_level(std::string t, float l, platform::Instant now) {
    text = std::move(t);
    shown_at = now;
    level = l;
  }
  // Past its lifetime: text and instant go.
  void expire(platform::Instant now) {
    if (shown_at && now - *shown_at > std::chrono::seconds(2)) {
      text.reset();
      shown_at.reset();
    }
  }
};

}  // namespace halvoris::overlays
