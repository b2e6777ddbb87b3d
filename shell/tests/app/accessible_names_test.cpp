// What a screen reader hears of each screen: every control that can be used has a name in every locale,
// taken from what the screen shows or, for an icon alone, from the translations; the quick toggles say
// whether they are on; the play/pause button is called what its icon shows; and each overlay that fills
// the screen carries its own name. The views are laid out as the toolkit lays them out and the tree is
// built from their records, as the loop builds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "a11y/tree.hpp"
#include "draw/layout.hpp"
#include "i18n.hpp"
#include "i18n/texts.hpp"
#include "overlays/osd.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/software_canvas.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

using ovk::a11y::Node;
using ovk::a11y::Role;
using testing::ShellHarness;

constexpr const char* kAppNames[] = {"Calculator", "Maps", "Notes", "Camera", "Music", "Clock"};

// The shell with six applications, each with an icon, on two home pages and in the dock.
struct Screens {
  explicit Screens(std::uint32_t w, std::uint32_t h) : h_(settings()) {
    auto& s = h_.start();
    for (std::size_t i = 0; i < std::size(kAppNames); ++i) {
      launcher::AppEntry e;
      e.id = "app" + std::to_string(i) + ".desktop";
      e.name = kAppNames[i];
      e.exec = "app" + std::to_string(i);
      e.icon = "/icons/" + std::to_string(i) + ".png";
      s.launcher.apps.push_back(std::move(e));
    }
    h_.resize(w, h);
    width = w;
    height = h;
  }
  static config::ShellConfig settings() {
    config::ShellConfig c = testing::paged_layout(2);
    for (std::uint32_t i = 0; i < 4; ++i)
      c.mobile.pages[i / 2].items.push_back(config::GridItem::app("app" + std::to_string(i) + ".desktop", {i % 2, 0}));
    c.dock.items = {config::DockItem::app("app4.desktop"), config::DockItem::app("app5.desktop")};
    return c;
  }
  state::Halvoris& shell() { return *h_.shell; }
  // One loop turn with `m`, as the loop hands it over.
  void turn(Message m) { h_.turn(std::move(m)); }

  // A view laid out on a surface of the screen's size; its tree as the loop would publish it.
  ovk::a11y::TreeUpdate tree_of(const std::function<ovk::Element()>& view) {
    // Every icon the view asks for is in the cache before the real build, as at the shell's start.
    shell().icon_cache.record_misses(true);
    (void)view();
    shell().icon_cache.record_misses(false);
    for (const auto& key : shell().icon_cache.take_misses()) {
      auto img = std::make_shared<ovk::Image>();
      img->width = img->height = key.size;
      img->rgba.assign(std::size_t(key.size) * key.size * 4, 200);
      shell().icon_cache.insert(key, std::move(img));
    }
    ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(width, height)};
    layout = {};
    auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
    ovk::draw::layout::paint_element(view(), canvas, ovk::Rect{0, 0, float(width), float(height)}, ctx, 0);
    std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
    ovk::a11y::A11ySurface surface;
    surface.records = layout.records;
    surface.leaves = layout.passive_nodes;
    surface.width = float(width);
    surface.height = float(height);
    surface.main = true;
    return ovk::a11y::build_a11y_tree({&surface, 1}, 0, "halvoris");
  }
  ovk::Element overlay_view(ovk::OverlayId id) {
    for (auto& o : shell().overlays())
      if (o.id == id) return std::move(o.view);
    ADD_FAILURE() << "no overlay " << id;
    return {};
  }
  std::optional<std::string> overlay_name(ovk::OverlayId id) {
    for (auto& o : shell().overlays())
      if (o.id == id) return o.accessible_name;
    return std::nullopt;
  }

  std::uint32_t width = 0, height = 0;
  ovk::draw::SurfaceLayout layout;

 private:
  ShellHarness h_;
};

// The nodes a person can act on: those with an action that are not disabled.
std::vector<const Node*> usable(const ovk::a11y::TreeUpdate& t) {
  std::vector<const Node*> out;
  for (const auto& [id, n] : t.nodes)
    if (!n.actions.empty() && !n.disabled) out.push_back(&n);
  return out;
}

std::vector<std::string> names_of(const ovk::a11y::TreeUpdate& t) {
  std::vector<std::string> out;
  for (const Node* n : usable(t)) out.push_back(n->name.value_or(""));
  return out;
}

const Node* named(const ovk::a11y::TreeUpdate& t, std::string_view name) {
  for (const Node* n : usable(t))
    if (n->name == name) return n;
  return nullptr;
}

class SpokenNames : public ::testing::Test {
 protected:
  ~SpokenNames() override { i18n::set_current_locale("en"); }
};

struct ScreenCase {
  const char* name;
  std::uint32_t w, h;
  // Puts the shell in the state that shows the screen, and gives its view.
  std::function<ovk::Element(Screens&)> open;
  // Names the English screen must have among its controls.
  std::vector<std::string> english;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

ovk::Element home(Screens& s) { return s.shell().view(); }
ovk::Element launcher_open(Screens& s) {
  s.shell().launcher.settled_open = true;
  s.shell().launcher.progress = 1.0f;
  return s.overlay_view(1);
}
ovk::Element panel_open(Screens& s) {
  s.shell().quick_settings.progress = 1.0f;
  mpris::MprisSnapshot media;
  media.title = "Quiet Tone";
  media.bus_name = "org.mpris.MediaPlayer2.test";
  media.playing = true;
  media.can_go_next = media.can_go_previous = true;
  s.shell().media = media;
  return s.overlay_view(2);
}

class ScreenNames : public SpokenNames, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenNames, EveryUsableControlIsNamedInEveryLocale) {
  const ScreenCase& c = GetParam();
  for (std::string_view locale : i18n::texts::kLocales) {
    SCOPED_TRACE(std::string(locale));
    i18n::set_current_locale(std::string(locale));
    Screens screens(c.w, c.h);
    const auto tree = screens.tree_of([&] { return c.open(screens); });
    const auto names = names_of(tree);
    ASSERT_FALSE(names.empty());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(names[i].empty()) << "control " << i;
    if (locale != "en") continue;
    for (const std::string& want : c.english) EXPECT_NE(named(tree, want), nullptr) << want;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenNames,
    ::testing::Values(
        ScreenCase{"Home", 720, 1440, home, {"Calculator", "Maps", "Music", "Clock", "Page 1", "Page 2"}},
        ScreenCase{"Launcher", 720, 1440, launcher_open, {"Search", "Calculator", "Camera"}},
        ScreenCase{"LauncherLandscape",
                   1920,
                   1080,
                   launcher_open,
                   {"Log Out", "Settings", "Suspend", "Restart", "Power Off", "Close"}},
        ScreenCase{"QuickSettings",
                   720,
                   1440,
                   panel_open,
                   {"Power menu", "WiFi", "Previous track", "Pause", "Next track", "Brightness", "Volume", "Bluetooth",
                    "Settings", "Airplane mode", "Do not disturb", "Dark mode", "Rotation lock", "VPN", "Flashlight"}},
        ScreenCase{"QuickSettingsLandscape",
                   1920,
                   1080,
                   panel_open,
                   {"WiFi", "Bluetooth", "Display", "Sound", "Pause", "Flashlight"}},
        ScreenCase{"Calendar", 720, 1440,
                   [](Screens& s) {
                     s.shell().calendar_open = true;
                     return s.overlay_view(4);
                   },
                   {"Previous month", "Next month"}},
        ScreenCase{"PowerMenu", 720, 1440,
                   [](Screens& s) {
                     s.shell().power_menu_open = true;
                     return s.overlay_view(5);
                   },
                   {"Log Out", "Lock Screen", "Suspend", "Restart", "Power Off", "Cancel"}},
        ScreenCase{"DesktopDock", 1920, 1080,
                   [](Screens& s) {
                     s.shell().config.display.mode = config::DisplayMode::Desktop;
                     return s.overlay_view(11);
                   },
                   {"App launcher", "Music", "Clock"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SpokenNames, GermanNamesComeFromTheTranslations) {
  i18n::set_current_locale("de");
  Screens screens(720, 1440);
  const auto panel = screens.tree_of([&] { return panel_open(screens); });
  for (const char* want : {"Ein/Aus-Menü", "Helligkeit", "Lautstärke", "Nicht stören", "Taschenlampe", "Pause"})
    EXPECT_NE(named(panel, want), nullptr) << want;
  const auto home_tree = screens.tree_of([&] { return home(screens); });
  EXPECT_NE(named(home_tree, "Seite 2"), nullptr);
}

// The tiles say on or off as checked, from the same state that colours them; a tile that opens
// something is no toggle.
TEST_F(SpokenNames, QuickTogglesAreCheckedWhileOn) {
  Screens screens(720, 1440);
  auto& q = screens.shell().quick_settings;
  q.set_toggle(message::QuickToggle::DoNotDisturb, true);
  q.set_toggle(message::QuickToggle::Vpn, false);
  screens.shell().status.bluetooth_powered = true;
  const auto tree = screens.tree_of([&] { return panel_open(screens); });
  struct Want {
    const char* name;
    bool checkable;
    bool checked;
  };
  for (const Want& w : {Want{"Do not disturb", true, true}, Want{"VPN", true, false}, Want{"Bluetooth", true, true},
                        Want{"Settings", false, false}}) {
    const Node* n = named(tree, w.name);
    ASSERT_NE(n, nullptr) << w.name;
    EXPECT_EQ(n->role, Role::Button) << w.name;
    EXPECT_EQ(n->checkable, w.checkable) << w.name;
    EXPECT_EQ(n->toggled.value_or(false), w.checked) << w.name;
  }
  // Switched off again (a failed action turns a tile back the same way).
  q.set_toggle(message::QuickToggle::DoNotDisturb, false);
  const auto after = screens.tree_of([&] { return panel_open(screens); });
  EXPECT_EQ(named(after, "Do not disturb")->toggled, false);
}

TEST_F(SpokenNames, ThePlayPauseButtonIsCalledWhatItsIconShows) {
  Screens screens(720, 1440);
  for (bool playing : {true, false}) {
    auto tree = screens.tree_of([&] {
      auto v = panel_open(screens);
      screens.shell().media->playing = playing;
      return screens.overlay_view(2);
    });
    EXPECT_NE(named(tree, playing ? "Pause" : "Play"), nullptr) << playing;
    EXPECT_EQ(named(tree, playing ? "Play" : "Pause"), nullptr) << playing;
  }
}

// With no player the three buttons are greyed pictures that nothing can press: they are images, still
// called what they show, while the card has no control of those names.
TEST_F(SpokenNames, WithNoPlayerTheMediaButtonsArePicturesCalledWhatTheyShow) {
  struct Case {
    const char* locale;
    std::vector<std::string> pictures;
  };
  for (const Case& c : {Case{"en", {"Previous track", "Play", "Next track"}},
                        Case{"de", {"Vorheriger Titel", "Wiedergabe", "Nächster Titel"}}}) {
    SCOPED_TRACE(c.locale);
    i18n::set_current_locale(c.locale);
    Screens screens(720, 1440);
    const auto tree = screens.tree_of([&] {
      screens.shell().quick_settings.progress = 1.0f;
      screens.shell().media.reset();
      return screens.overlay_view(2);
    });
    std::vector<std::string> pictures;
    for (const auto& [id, n] : tree.nodes)
      if (n.role == Role::Image && n.name) pictures.push_back(*n.name);
    EXPECT_EQ(pictures, c.pictures);
    for (const std::string& name : c.pictures) EXPECT_EQ(named(tree, name), nullptr) << name;
  }
}

TEST_F(SpokenNames, EachFullScreenOverlayCarriesItsName) {
  struct Case {
    const char* locale;
    std::vector<std::optional<std::string>> names;  // launcher, quick settings, calendar, power menu
  };
  for (const Case& c : {Case{"en", {"App launcher", "Quick settings", "Calendar", "Power menu"}},
                        Case{"de", {"App-Starter", "Schnelleinstellungen", "Kalender", "Ein/Aus-Menü"}}}) {
    i18n::set_current_locale(c.locale);
    Screens screens(720, 1440);
    auto& s = screens.shell();
    s.launcher.settled_open = true;
    s.launcher.progress = 1.0f;
    s.quick_settings.progress = 1.0f;
    s.calendar_open = true;
    s.power_menu_open = true;
    const std::vector<std::optional<std::string>> got = {screens.overlay_name(1), screens.overlay_name(2),
                                                         screens.overlay_name(4), screens.overlay_name(5)};
    EXPECT_EQ(got, c.names) << c.locale;
  }
}

// Every other overlay that shows something is called by what it shows at its head (the application's
// name, the dialog's title, a notice), or by its translated name where it shows no title: in the state
// the messages that open it leave, in each language.
struct OverlayNameCase {
  const char* name;
  ovk::OverlayId id;
  std::function<void(Screens&)> open;
  std::string english, german;
  bool shown = true;  // the name is a text the overlay shows
};

void PrintTo(const OverlayNameCase& c, std::ostream* os) { *os << c.name; }

namespace m = message;

// Held on the first home page, where Maps is the second icon.
void edit_maps(Screens& s) { s.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Page{0, 1}}, "app1.desktop"}); }
// Restarting with Maps open asks first.
void restart_with_maps(Screens& s) {
  s.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "app1", 1}});
  s.turn(m::PowerMenuAction{m::PowerAction::Reboot});
}

// `first`, then `next` from there.
std::function<void(Screens&)> then(void (*first)(Screens&), Message next) {
  return [first, next](Screens& s) {
    first(s);
    s.turn(next);
  };
}

class OverlayNames : public SpokenNames, public ::testing::WithParamInterface<OverlayNameCase> {};

TEST_P(OverlayNames, EachOverlayIsCalledByWhatItShows) {
  const OverlayNameCase& c = GetParam();
  for (const auto& [locale, want] : {std::pair{"en", c.english}, std::pair{"de", c.german}}) {
    SCOPED_TRACE(locale);
    i18n::set_current_locale(locale);
    Screens screens(720, 1440);
    c.open(screens);
    EXPECT_EQ(screens.overlay_name(c.id), want);
    if (!c.shown) continue;
    const auto tree = screens.tree_of([&] { return screens.overlay_view(c.id); });
    EXPECT_TRUE(std::any_of(tree.nodes.begin(), tree.nodes.end(),
                            [&](const auto& n) { return n.second.role == Role::Label && n.second.name == want; }))
        << "no text " << want;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayNames,
    ::testing::Values(
        OverlayNameCase{"EditMenu", 9, edit_maps, "Maps", "Maps"},
        OverlayNameCase{"AppInformation", 10, then(edit_maps, m::ShowAppInfo{}), "Maps", "Maps"},
        OverlayNameCase{"AppInformationOfAnUninstalledApp", 10,
                        [](Screens& s) { s.shell().app_info = "gone.desktop"; }, "Application not found",
                        "Anwendung nicht gefunden"},
        OverlayNameCase{"VolumeDisplay", 8,
                        [](Screens& s) {
                          s.shell().osd.show_level("Volume 45%", 0.45f, overlays::OsdSubject::Volume, s.shell().now());
                        },
                        "Volume", "Lautstärke", false},
        OverlayNameCase{"BrightnessDisplay", 8,
                        [](Screens& s) {
                          s.shell().osd.show_level("Brightness 5%", 0.05f, overlays::OsdSubject::Brightness,
                                                   s.shell().now());
                        },
                        "Brightness", "Helligkeit", false},
        OverlayNameCase{"Notice", 8, then(edit_maps, m::Uninstall{}), "Uninstall Maps — not implemented",
                        "Maps deinstallieren — nicht implementiert"},
        OverlayNameCase{"DesktopDock", 11,
                        [](Screens& s) { s.shell().config.display.mode = config::DisplayMode::Desktop; }, "Dock",
                        "Dock", false},
        OverlayNameCase{"LaunchSplash", 13, [](Screens& s) { s.turn(m::LaunchApp{"app1.desktop"}); }, "Maps",
                        "Maps"},
        OverlayNameCase{"EndSessionConfirm", 3, restart_with_maps, "Restart?", "Neu starten?"},
        OverlayNameCase{"EndSessionClosing", 6, then(restart_with_maps, m::EndSessionCloseFirst{}), "Restart?",
                        "Neu starten?"},
        OverlayNameCase{"EndSessionStuck", 3,
                        [](Screens& s) {
                          restart_with_maps(s);
                          s.turn(m::EndSessionCloseFirst{});
                          s.turn(m::EndSessionTimeout{s.shell().end_session.generation()});
                        },
                        "These applications did not close", "Diese Anwendungen wurden nicht geschlossen"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
