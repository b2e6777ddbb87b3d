#pragma once
// What the end-session flow shows: the confirmation dialog listing the open applications, the closing
// card while they are asked to close, and the dialog naming those that did not.
#include <span>
#include <string>

#include "endsession.hpp"
#include "launcher/icon_cache.hpp"
#include "ovk/element.hpp"
#include "running.hpp"

namespace halvoris::endsession {

// "Restart?" for Reboot, "Power off?" for PowerOff, "Log out?" for every other action (translated).
[[nodiscard]] std::string dialog_title(PowerAction action);

// The title the flow's view shows, which names its overlay too: the action's question while confirming
// and closing, the stuck dialog's own title once applications did not close; empty while idle.
[[nodiscard]] std::string dialog_heading(const EndSessionState& state);

// Whether an application's name is greyed: only in the closing card, once it has no window left.
enum class NameColours : bool { Plain, ByRunning };

// One row per application, icon and name; more than six rows scroll inside a box 240 scaled high.
[[nodiscard]] ovk::Element app_list(std::span<const OpenApp> apps, launcher::icon_cache::IconCache& cache,
                                    const ovk::ImageRef& default_icon, const running::RunningApps& running,
                                    NameColours colours);

// The view of the flow's state: the confirmation or stuck dialog, the closing card, or an empty spacer
// while idle.
[[nodiscard]] ovk::Element dialog_view(const EndSessionState& state, launcher::icon_cache::IconCache& cache,
                                       const ovk::ImageRef& default_icon, const running::RunningApps& running);

// The closing card's window: 460 scaled wide, and high enough for the listed applications (at least
// one, at most six rows), in scaled units.
inline constexpr float kClosingCardWidth = 460.0f;
[[nodiscard]] float closing_card_height(std::size_t apps);

}  // namespace halvoris::endsession
