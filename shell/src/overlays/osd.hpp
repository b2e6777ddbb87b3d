#pragma once
// The on-screen display: a short text (a volume or brightness step, a notice) with an optional level bar,
// hidden by the poll once it has been up for more than 2 seconds.
#include <cstdint>
#include <chrono>
#include <optional>
#include <string>

#include "ovk/overlay.hpp"
#include "ovk/theme/palette.hpp"
#include "platform.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

// What the display shows the level of; a notice shows none.
enum class OsdSubject : std::uint8_t { Notice, Volume, Brightness };

struct Osd {
  std::optional<std::string> text;
  std::optional<platform::Instant> shown_at;
  float level = 0.0f;  // the bar's fill; 0 shows an empty bar
  OsdSubject subject = OsdSubject::Notice;

  void show_text(std::string t, platform::Instant now) {
    text = std::move(t);
    shown_at = now;
    level = 0.0f;
    subject = OsdSubject::Notice;
  }
  void show_level(std::string t, float l, OsdSubject about, platform::Instant now) {
    text = std::move(t);
    shown_at = now;
    level = l;
    subject = about;
  }
  // Past its lifetime (more than 2 seconds up): text and instant go.
  void expire(platform::Instant now) {
    if (shown_at && now - *shown_at > kLifetime) {
      text.reset();
      shown_at.reset();
    }
  }
  // The first instant at which expire() hides what shows now (one clock tick past the lifetime); none
  // when nothing shows.
  [[nodiscard]] std::optional<platform::Instant> expires_at() const {
    if (!shown_at) return std::nullopt;
    return *shown_at + kLifetime + platform::Clock::duration(1);
  }

  static constexpr std::chrono::seconds kLifetime{2};
};

inline constexpr ovk::OverlayId kOsdId = 8;

// The card with the text and the level bar, at the foot of the screen.
[[nodiscard]] ovk::Element osd_card(const Osd& osd, const ovk::theme::CorePalette& palette);

// What a screen reader calls the display: "Volume" or "Brightness" (translated) for a level, a notice by
// its text.
[[nodiscard]] std::string osd_name(const Osd& osd);

// Declared while the display holds a text; it takes no input and has no dismiss message.
[[nodiscard]] std::optional<ovk::OverlaySpec> osd_overlay(state::Halvoris& s);

}  // namespace halvoris::overlays
