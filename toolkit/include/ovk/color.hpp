/*
 * A plain colour value compared channel by channel, plus three constants; channels are stored as
 * given, without clamping.
 */
#pragma once

namespace ovk {

// Straight (not premultiplied) RGBA, each channel 0 to 1.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  // Opaque by default, so `Color{}` equals kBlack, not kTransparent.
  float a = 1;

  bool operator==(const Color&) const = default;
  static constexpr Color rgba(float r, float g, float b, float a = 1) { return Color{r, g, b, a}; }
  // Replaces alpha rather than scaling it: 0.5 on a colour already at 0.5 gives 0.5, not 0.25.
  [[nodiscard]] Color with_alpha(float alpha) const { return Color{r, g, b, alpha}; }
};

inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace ovk
