/*
 * Gives each event its own small value type and joins them in one std::variant, so that the type
 * alone tells apart events with the same fields. A sender fills a struct and passes it through
 * wrap into the toolkit's message; the receiver gets the variant back with unwrap and picks the
 * case by type or tag. Comparison runs through the defaulted operators: two messages are equal
 * when they hold the same alternative with equal fields, so a field type without operator== would
 * take the comparison away from Message too.
 */
#pragma once
// The shell's one currency of change. Every input, socket request, worker result and timer becomes a
// Message; the loop hands each to Halvoris::redraw_targets and then Halvoris::update, on the loop thread.
// The variant's index is the message's tag (0 to 64); the order of the alternatives below is that order
// and must not change.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ovk/app.hpp"
#include "ovk/message.hpp"

namespace halvoris::message {

// Where a held or dragged icon sits.
struct ItemSource {
  // Has no fields, so two Launcher sources are equal whichever icon was held; the app is told by
  // the desktop_id that OpenEditMenu and StartDrag carry beside the source.
  struct Launcher {
    bool operator==(const Launcher&) const = default;
  };
  struct Dock {
    std::uint64_t index = 0;
    bool operator==(const Dock&) const = default;
  };
  // Named by id and not by position, so it does not depend on the order in which running apps are
  // listed.
  struct Running {
    std::string desktop_id;
    bool operator==(const Running&) const = default;
  };
  // Both numbers count in the comparison: page 1, index 3 and page 3, index 1 are different
  // places.
  struct Page {
    std::uint64_t page = 0;
    std::uint64_t index = 0;
    bool operator==(const Page&) const = default;
  };
  struct Desktop {
    std::uint64_t index = 0;
    bool operator==(const Desktop&) const = default;
  };
  // The wrapper structs keep places with the same payload apart: Dock{2} and Desktop{2} hold the
  // same number but are different alternatives, so they never compare equal. A default-built
  // source is Launcher, the first alternative.
  std::variant<Launcher, Dock, Running, Page, Desktop> value;

  bool operator==(const ItemSource&) const = default;
};

// A new action also needs a case in power_action_name, or it goes by the name "cancel" there.
enum class PowerAction : std::uint8_t { Lock = 0, Suspend = 1, LogOut = 2, Reboot = 3, PowerOff = 4, Cancel = 5 };

// The name a power action goes by in the session file's "reason": "lock", "suspend", "logout", ...
[[nodiscard]] std::string_view power_action_name(PowerAction a);

enum class QuickToggle : std::uint8_t {
  Flashlight = 0,
  NightLight = 1,
  DoNotDisturb = 2,
  DarkMode = 3,
  Location = 4,
  Hotspot = 5,
  Vpn = 6,
  MobileData = 7,
  Caffeine = 8,
  RotationLock = 9,
  AirplaneMode = 10,
};
// The highest QuickToggle value plus one: AirplaneMode is 10, which gives 11. It is written by
// hand, so a new toggle must raise it, and it equals the number of toggles while the values run
// from 0 without gaps.
inline constexpr std::size_t kQuickToggleCount = 11;

// A foreign-toplevel report as the toolkit gives it: Opened carries the app id (possibly empty) and the
// toplevel's id, Closed only the id.
using ToplevelEvent = ovk::ToplevelEvent;

// Tags 0 to 64, in order.
struct StatusTick { bool operator==(const StatusTick&) const = default; };
struct AnimationFrame { bool operator==(const AnimationFrame&) const = default; };
struct RedrawMain { bool operator==(const RedrawMain&) const = default; };
struct ColorSchemeChanged { bool dark = false; bool operator==(const ColorSchemeChanged&) const = default; };
struct OpenQuickSettings { bool operator==(const OpenQuickSettings&) const = default; };
struct StartWipeDown { bool operator==(const StartWipeDown&) const = default; };
// The float is compared exactly: 0.5 and 0.5000001 make different messages, and a NaN does not
// even equal itself.
struct Wiping { float progress = 0; bool operator==(const Wiping&) const = default; };
struct WipeDone {
  bool committed = false;
  float progress = 0;
  bool operator==(const WipeDone&) const = default;
};
struct ToggleCalendar { bool operator==(const ToggleCalendar&) const = default; };
struct CalendarShowMonth {
  std::uint8_t month = 1;  // 1 to 12
  std::int32_t year = 0;
  bool operator==(const CalendarShowMonth&) const = default;
};
struct RevealDock { bool operator==(const RevealDock&) const = default; };
struct HideDock { bool operator==(const HideDock&) const = default; };
struct LaunchApp { std::string desktop_id; bool operator==(const LaunchApp&) const = default; };
// The id comes first here and the token second, while AppActivated starts with its token. All four
// fields are strings, so values given in the wrong order still compile.
struct LaunchWithToken {
  std::string desktop_id;
  std::string token;
  bool operator==(const LaunchWithToken&) const = default;
};
struct AppActivated {
  std::string token;
  std::string app_id;
  bool operator==(const AppActivated&) const = default;
};
struct LauncherSearchSubmit { bool operator==(const LauncherSearchSubmit&) const = default; };
struct LauncherSelectPrev { bool operator==(const LauncherSelectPrev&) const = default; };
struct LauncherSelectNext { bool operator==(const LauncherSelectNext&) const = default; };
struct LauncherSelectUp { bool operator==(const LauncherSelectUp&) const = default; };
struct LauncherSelectDown { bool operator==(const LauncherSelectDown&) const = default; };
struct ActivateRunningApp { std::string app_id; bool operator==(const ActivateRunningApp&) const = default; };
struct LauncherQueryChanged { std::string query; bool operator==(const LauncherQueryChanged&) const = default; };
// Has the same field as LauncherQueryChanged; the alternative held is the one thing that tells the
// two apart.
struct LauncherSearchOpen { std::string query; bool operator==(const LauncherSearchOpen&) const = default; };
// The id travels beside the source because a source mostly holds positions: of its alternatives,
// Running alone contains an id.
struct OpenEditMenu {
  ItemSource source;
  std::string desktop_id;
  bool operator==(const OpenEditMenu&) const = default;
};
struct StartDrag {
  ItemSource source;
  std::string desktop_id;
  bool operator==(const StartDrag&) const = default;
};
// This message and the five after it, down to CloseAppInfo, carry no id, so the item they concern
// has to come from what the receiver already knows.
struct ShowAppInfo { bool operator==(const ShowAppInfo&) const = default; };
struct RemoveFromHomescreen { bool operator==(const RemoveFromHomescreen&) const = default; };
struct Uninstall { bool operator==(const Uninstall&) const = default; };
struct CloseApp { bool operator==(const CloseApp&) const = default; };
struct CancelEdit { bool operator==(const CancelEdit&) const = default; };
struct CloseAppInfo { bool operator==(const CloseAppInfo&) const = default; };
// The type sets no bounds on the level, here or in SetVolume, so a range has to be kept by whoever
// sends or handles it.
struct SetBrightness { float level = 0; bool operator==(const SetBrightness&) const = default; };
struct SetVolume { float level = 0; bool operator==(const SetVolume&) const = default; };
struct CloseQuickSettings { bool operator==(const CloseQuickSettings&) const = default; };
// A raw byte, not a QuickToggle, so the type also admits 11 to 255. Code that reads it as a
// QuickToggle or as an index can test it against kQuickToggleCount first.
struct ToggleSetting { std::uint8_t toggle = 0; bool operator==(const ToggleSetting&) const = default; };
struct ShowPowerMenu { bool operator==(const ShowPowerMenu&) const = default; };
// Defaults to Cancel, which is 5; a zero-filled action would be Lock instead.
struct PowerMenuAction { PowerAction action = PowerAction::Cancel; bool operator==(const PowerMenuAction&) const = default; };
struct EndSessionCancel { bool operator==(const EndSessionCancel&) const = default; };
struct EndSessionCloseAnyway { bool operator==(const EndSessionCloseAnyway&) const = default; };
struct EndSessionCloseFirst { bool operator==(const EndSessionCloseFirst&) const = default; };
struct EndSessionForce { bool operator==(const EndSessionForce&) const = default; };
// The number lets a receiver tell the timer it is waiting for from one set earlier: if it now
// counts 3, a message with 2 is out of date. RestoreNext carries one in the same way.
struct EndSessionTimeout { std::uint32_t generation = 0; bool operator==(const EndSessionTimeout&) const = default; };
struct RestoreSession { bool operator==(const RestoreSession&) const = default; };
struct RestoreNext { std::uint32_t generation = 0; bool operator==(const RestoreNext&) const = default; };
struct ToggleOverview { bool operator==(const ToggleOverview&) const = default; };
struct ToggleLauncher { bool operator==(const ToggleLauncher&) const = default; };
struct StartLauncherWipe { bool operator==(const StartLauncherWipe&) const = default; };
struct LauncherWiping { float progress = 0; bool operator==(const LauncherWiping&) const = default; };
// The same fields as WipeDone under another type, so a visitor can treat the launcher's wipe
// separately.
struct LauncherWipeDone {
  bool committed = false;
  float progress = 0;
  bool operator==(const LauncherWipeDone&) const = default;
};
struct ShowHomescreen { bool operator==(const ShowHomescreen&) const = default; };
struct GoToPage { std::uint64_t page = 0; bool operator==(const GoToPage&) const = default; };
struct MprisPlayPause { bool operator==(const MprisPlayPause&) const = default; };
struct MprisNext { bool operator==(const MprisNext&) const = default; };
struct MprisPrevious { bool operator==(const MprisPrevious&) const = default; };
struct MprisChanged { bool operator==(const MprisChanged&) const = default; };
struct ToggleBluetoothPower { bool operator==(const ToggleBluetoothPower&) const = default; };
struct OpenSettings { bool operator==(const OpenSettings&) const = default; };
struct OpenWifiSettings { bool operator==(const OpenWifiSettings&) const = default; };
struct OpenBluetoothSettings { bool operator==(const OpenBluetoothSettings&) const = default; };
struct VolumeUp { bool operator==(const VolumeUp&) const = default; };
struct VolumeDown { bool operator==(const VolumeDown&) const = default; };
struct ToggleMute { bool operator==(const ToggleMute&) const = default; };
struct BrightnessUp { bool operator==(const BrightnessUp&) const = default; };
struct BrightnessDown { bool operator==(const BrightnessDown&) const = default; };
// Holds the last tag, 64. A new message goes after it, since a place further up would shift the
// tags that follow.
struct Toplevel { ToplevelEvent event; bool operator==(const Toplevel&) const = default; };

using Message = std::variant<
    StatusTick, AnimationFrame, RedrawMain, ColorSchemeChanged, OpenQuickSettings, StartWipeDown, Wiping,
    WipeDone, ToggleCalendar, CalendarShowMonth, RevealDock, HideDock, LaunchApp, LaunchWithToken,
    AppActivated, LauncherSearchSubmit, LauncherSelectPrev, LauncherSelectNext, LauncherSelectUp,
    LauncherSelectDown, ActivateRunningApp, LauncherQueryChanged, LauncherSearchOpen, OpenEditMenu, StartDrag,
    ShowAppInfo, RemoveFromHomescreen, Uninstall, CloseApp, CancelEdit, CloseAppInfo, SetBrightness, SetVolume,
    CloseQuickSettings, ToggleSetting, ShowPowerMenu, PowerMenuAction, EndSessionCancel, EndSessionCloseAnyway,
    EndSessionCloseFirst, EndSessionForce, EndSessionTimeout, RestoreSession, RestoreNext, ToggleOverview,
    ToggleLauncher, StartLauncherWipe, LauncherWiping, LauncherWipeDone, ShowHomescreen, GoToPage,
    MprisPlayPause, MprisNext, MprisPrevious, MprisChanged, ToggleBluetoothPower, OpenSettings,
    OpenWifiSettings, OpenBluetoothSettings, VolumeUp, VolumeDown, ToggleMute, BrightnessUp, BrightnessDown,
    Toplevel>;

// Catches an alternative added or dropped without a look at the count, but not two that changed
// places: the size stays 65 while their tags and their names in kNames no longer agree. A new
// message needs its struct, its place in the variant, its name in kNames and both counts raised.
static_assert(std::variant_size_v<Message> == 65);

// Worked out by position, so it follows the order of the list in Message and not the order in
// which the structs are declared.
[[nodiscard]] inline std::size_t tag(const Message& m) { return m.index(); }

// The variant's name as the code spells it ("StatusTick"), for logs and test names.
[[nodiscard]] std::string_view name(const Message& m);

// Into and out of the toolkit's type-erased message.
[[nodiscard]] inline ovk::Message wrap(Message m) { return ovk::Message::of(std::move(m)); }
// Gives a pointer, not a reference, so a toolkit message that holds something else can be told by
// a null test before use.
[[nodiscard]] inline const Message* unwrap(const ovk::Message& m) { return m.get<Message>(); }

}  // namespace halvoris::message

namespace halvoris {
using message::Message;
}  // namespace halvoris
