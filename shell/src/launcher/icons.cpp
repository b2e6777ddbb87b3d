/*
 * Holds the icon drawings as SVG text compiled into the program, and turns the launcher's seven
 * into images. The launcher's drawings sit in one table, where a position is an icon's number:
 * builtin_icon looks a number up, and render_launcher_icons walks the whole table and rasterises
 * each entry. The lock and default application drawings stay outside the table and are handed out
 * as text by their own functions. The views point at string literals, so they stay valid for the
 * whole run.
 */
#include "launcher/icons.hpp"

#include <ovk/theme/assets.hpp>

namespace halvoris::launcher::icons {
namespace {

// Each drawing fills its view box edge to edge in one colour; strokes use round ends so the icons
// read well at small sizes.
constexpr std::string_view kLogOut =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.125 25">)svg"
    R"svg(<path fill="#ffffff" d="M2 1.5h11v3H5v16h8v3H2z"/>)svg"
    R"svg(<path fill="#ffffff" d="M16.5 6.5l7.5 6-7.5 6V14H9v-3h7.5z"/></svg>)svg";

// The even-odd rule turns the inner circle of radius 3.5 into a hole in the disc of radius 8. The
// six teeth are one upright pair drawn three times, turned by 0, 60 and -60 degrees about the
// disc's centre at 11.539, 12.5.
constexpr std::string_view kSettings =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 23.078 25">)svg"
    R"svg(<g fill="#ffffff"><path fill-rule="evenodd" d="M11.539 4.5a8 8 0 1 1 0 16a8 8 0 1 1 0-16z)svg"
    R"svg(M11.539 9a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7z"/>)svg"
    R"svg(<rect x="9.539" y="1" width="4" height="5" rx="1"/><rect x="9.539" y="19" width="4" height="5" rx="1"/>)svg"
    R"svg(<g transform="rotate(60 11.539 12.5)"><rect x="9.539" y="1" width="4" height="5" rx="1"/>)svg"
    R"svg(<rect x="9.539" y="19" width="4" height="5" rx="1"/></g>)svg"
    R"svg(<g transform="rotate(-60 11.539 12.5)"><rect x="9.539" y="1" width="4" height="5" rx="1"/>)svg"
    R"svg(<rect x="9.539" y="19" width="4" height="5" rx="1"/></g></g></svg>)svg";

constexpr std::string_view kSuspend =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21 21">)svg"
    R"svg(<path fill="#ffffff" d="M11.5 1A9.5 9.5 0 1 0 20 15.5A8 8 0 0 1 11.5 1z"/></svg>)svg";

// The arc needs fill="none", or its open curve would be filled as a solid shape; the arrow head is
// a separate filled path.
constexpr std::string_view kRestart =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.010 25">)svg"
    R"svg(<path fill="none" stroke="#ffffff" stroke-width="2.8" stroke-linecap="round")svg"
    R"svg( d="M19.2 8A8.5 8.5 0 1 0 20.5 14.5"/>)svg"
    R"svg(<path fill="#ffffff" d="M22.5 2.5v8h-8z"/></svg>)svg";

// The ring's open ends lie at x 7.553 and 17.877, so the gap is centred on 12.715, the x of the
// upright bar.
constexpr std::string_view kPowerOff =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.430 25">)svg"
    R"svg(<g fill="none" stroke="#ffffff" stroke-width="2.8" stroke-linecap="round">)svg"
    R"svg(<path d="M7.553 7.128A9 9 0 1 0 17.877 7.128"/><path d="M12.715 2v10"/></g></svg>)svg";

constexpr std::string_view kClose =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25">)svg"
    R"svg(<path fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" d="M4 4l17 17M21 4L4 21"/>)svg"
    R"svg(</svg>)svg";

constexpr std::string_view kSearch =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.111 24.980">)svg"
    R"svg(<g fill="none" stroke="#ffffff" stroke-linecap="round">)svg"
    R"svg(<circle cx="10" cy="10" r="7.5" stroke-width="2.8"/><path d="M15.8 15.8l7.4 7.3" stroke-width="3.2"/>)svg"
    R"svg(</g></svg>)svg";

// As in the gear, the even-odd rule cuts the keyhole out of the body, so it shows in the alpha.
constexpr std::string_view kLock =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 15 23">)svg"
    R"svg(<path fill="none" stroke="#ffffff" stroke-width="2.4" d="M3.5 11V6.5a4 4 0 0 1 8 0V11"/>)svg"
    R"svg(<path fill="#ffffff" fill-rule="evenodd" d="M2 10h11a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H2a2 2 0 0 1-2-2v-9)svg"
    R"svg(a2 2 0 0 1 2-2zM7.5 14.2a1.6 1.6 0 0 0-0.8 3v2.6h1.6v-2.6a1.6 1.6 0 0 0-0.8-3z"/></svg>)svg";

// The dots differ from the disc in colour only: both are opaque, so a recolouring that keeps just
// the alpha would lose them.
constexpr std::string_view kDefaultAppIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">)svg"
    R"svg(<circle cx="32" cy="32" r="29" fill="#33334F"/>)svg"
    R"svg(<circle cx="18" cy="32" r="5" fill="#2D9CFF"/>)svg"
    R"svg(<circle cx="32" cy="32" r="5" fill="#2D9CFF"/>)svg"
    R"svg(<circle cx="46" cy="32" r="5" fill="#2D9CFF"/></svg>)svg";

// The order must match LauncherIcon. A name too many does not compile, but one too few would leave
// an empty view at the end.
constexpr std::array<std::string_view, kLauncherIconCount> kLauncherIcons{
    kLogOut, kSettings, kSuspend, kRestart, kPowerOff, kClose, kSearch,
};

}  // namespace

std::string_view builtin_icon(std::size_t index) {
  return index < kLauncherIcons.size() ? kLauncherIcons[index] : std::string_view{};
}

std::string_view lock_icon_svg() { return kLock; }

std::string_view default_app_icon_svg() { return kDefaultAppIcon; }

// Slot i holds the icon numbered i, so callers can index the result with the same numbers.
std::array<ovk::ImageRef, kLauncherIconCount> render_launcher_icons() {
  std::array<ovk::ImageRef, kLauncherIconCount> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = ovk::theme::assets::rasterize_svg(svg_bytes(builtin_icon(i)), kLauncherIconSize);
  }
  return out;
}

}  // namespace halvoris::launcher::icons
