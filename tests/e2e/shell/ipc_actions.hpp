#pragma once
// The 18 actions of the shell's socket, each as a request line and the name of the message the shell
// handles for it, in an order a person might cause them; each is handled whatever the state it meets.

namespace halvoris::e2e {

struct ActionCase {
  const char* request;
  const char* message;  // the message name the shell handles
};

inline constexpr ActionCase kActions[] = {
    {R"({"action":"toggle_launcher"})", "ToggleLauncher"},
    {R"({"action":"launcher_search_open","query":"app"})", "LauncherSearchOpen"},
    {R"({"action":"launcher_search_submit"})", "LauncherSearchSubmit"},
    {R"({"action":"start_launcher_wipe"})", "StartLauncherWipe"},
    {R"({"action":"launcher_wiping","progress":0.4})", "LauncherWiping"},
    {R"({"action":"launcher_wipe_done","committed":false,"progress":0.4})", "LauncherWipeDone"},
    {R"({"action":"open_quick_settings"})", "OpenQuickSettings"},
    {R"({"action":"start_wipe_down"})", "StartWipeDown"},
    {R"({"action":"wiping","progress":0.5})", "Wiping"},
    {R"({"action":"wipe_done","committed":true,"progress":1})", "WipeDone"},
    {R"({"action":"toggle_calendar"})", "ToggleCalendar"},
    {R"({"action":"reveal_dock"})", "RevealDock"},
    {R"({"action":"hide_dock"})", "HideDock"},
    {R"({"action":"app_activated","token":"tok","app_id":"app-0000"})", "AppActivated"},
    {R"({"action":"show_power_menu"})", "ShowPowerMenu"},
    {R"({"action":"toggle_overview"})", "ToggleOverview"},
    {R"({"action":"hide_homescreen"})", "ShowHomescreen"},
    {R"({"action":"show_homescreen"})", "ShowHomescreen"},
};

}  // namespace halvoris::e2e
