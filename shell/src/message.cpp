/*
 * Turns power actions and messages into fixed text, one by a switch and the other by a table
 * indexed with the variant's tag. The returned views point at string literals, so they stay valid
 * for the whole run.
 */
#include "message.hpp"

#include <array>

namespace halvoris::message {

std::string_view power_action_name(PowerAction a) {
  switch (a) {
    case PowerAction::Lock: return "lock";
    case PowerAction::Suspend: return "suspend";
    case PowerAction::LogOut: return "logout";
    case PowerAction::Reboot: return "reboot";
    case PowerAction::PowerOff: return "poweroff";
    case PowerAction::Cancel: return "cancel";
  }
  // Reached for a value outside the enumerators, which the enum's byte can hold: 9 gives "cancel".
  // With no default in the switch, compilers can still warn of an unhandled enumerator.
  return "cancel";
}

namespace {
// Index 2 must be RedrawMain here and in Message, and so on down both lists. A missing entry still
// compiles and leaves an empty name at the end; one too many does not compile.
constexpr std::array<std::string_view, 65> kNames = {
    "StatusTick", "AnimationFrame", "RedrawMain", "ColorSchemeChanged", "OpenQuickSettings", "StartWipeDown",
    "Wiping", "WipeDone", "ToggleCalendar", "CalendarShowMonth", "RevealDock", "HideDock", "LaunchApp",
    "LaunchWithToken", "AppActivated", "LauncherSearchSubmit", "LauncherSelectPrev", "LauncherSelectNext",
    "LauncherSelectUp", "LauncherSelectDown", "ActivateRunningApp", "LauncherQueryChanged",
    "LauncherSearchOpen", "OpenEditMenu", "StartDrag", "ShowAppInfo", "RemoveFromHomescreen", "Uninstall",
    "CloseApp", "CancelEdit", "CloseAppInfo", "SetBrightness", "SetVolume", "CloseQuickSettings",
    "ToggleSetting", "ShowPowerMenu", "PowerMenuAction", "EndSessionCancel", "EndSessionCloseAnyway",
    "EndSessionCloseFirst", "EndSessionForce", "EndSessionTimeout", "RestoreSession", "RestoreNext",
    "ToggleOverview", "ToggleLauncher", "StartLauncherWipe", "LauncherWiping", "LauncherWipeDone",
    "ShowHomescreen", "GoToPage", "MprisPlayPause", "MprisNext", "MprisPrevious", "MprisChanged",
    "ToggleBluetoothPower", "OpenSettings", "OpenWifiSettings", "OpenBluetoothSettings", "VolumeUp",
    "VolumeDown", "ToggleMute", "BrightnessUp", "BrightnessDown", "Toplevel",
};
}  // namespace

std::string_view name(const Message& m) { return kNames[m.index()]; }

}  // namespace halvoris::message
