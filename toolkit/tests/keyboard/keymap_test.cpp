// Keyboard events: a keymap compiled from text, key codes turned into KeyInputs with text and modifiers,
// compose sequences from a Compose file, keyboard focus on enter and leave, and the repeat settings.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "event_loop/handlers.hpp"
#include "input/keyboard/events.hpp"
#include "input/keyboard/keymap.hpp"
#include "input/keyboard/seat_keyboard.hpp"
#include "key_fixture.hpp"
#include "support/offline_display.hpp"

namespace ovk {
namespace {

using input::keyboard::KeyboardDevice;
using input::keyboard::Xkb;
using test::KeyFixture;

// evdev codes of the test keymap
constexpr std::uint32_t kEsc = 1, kBackspace = 14, kTab = 15, kE = 18, kCtrl = 29, kA = 30, kAcute = 40,
                        kShift = 42, kC = 46;
// Modifier bits in the XKB order, where Shift has index 0 and Control index 2, hence 1 and 4.
constexpr std::uint32_t kShiftMask = 1, kCtrlMask = 4;
constexpr std::uint32_t kPress = 1, kRelease = 0;

// A file that cannot be opened gives an empty string and no error here, so a wrong path shows up
// later, when the keymap is used.
std::string read_fixture(const char* name) {
  std::ifstream in(std::string(OVK_TEST_FIXTURES) + "/keyboard/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The keymap arrives as the protocol sends it: a descriptor of a NUL-terminated text.
int keymap_fd(const std::string& text) {
  // The descriptor passes to on_keymap, which closes it, so callers must not close it again.
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  // The written size counts the terminating NUL. Callers pass the same size plus one to on_keymap.
  EXPECT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
  return fd;
}

// A loop state with a working keyboard that has already received its keymap and the focus. The
// order in the constructor matters: the device must exist before the keymap can be given to it,
// and the enter event must come before the first key, because keys without keyboard focus are
// dropped. Entering with a null surface leaves the keys going to the main surface.
struct KeyboardFixture : KeyFixture {
  explicit KeyboardFixture(bool compose = true) {
    auto x = Xkb::create();
    EXPECT_TRUE(x);
    if (compose)
      x->set_compose(x->compose_from_file(std::string(OVK_TEST_FIXTURES) + "/keyboard/Compose", "C"));
    data.keyboard = KeyboardDevice{nullptr, std::move(*x), false};
    const std::string text = read_fixture("test.xkb");
    input::keyboard::on_keymap(data, input::keyboard::kKeymapFormatXkbV1, keymap_fd(text),
                               static_cast<std::uint32_t>(text.size() + 1));
    input::keyboard::on_enter(data, nullptr);
  }
  // Presses carry time 100 and releases 101; the keymap cases check that the time arrives in the
  // key input.
  void press(std::uint32_t code) { input::keyboard::on_key(data, 100, code, kPress); }
  void release(std::uint32_t code) { input::keyboard::on_key(data, 101, code, kRelease); }
  // Only the depressed modifiers are given; latched, locked and layout group stay 0. Each call
  // replaces the previous state, so mods(0) lets everything go.
  void mods(std::uint32_t depressed) { input::keyboard::on_modifiers(data, depressed, 0, 0, 0); }
};

struct KeyCase {
  const char* name;
  std::uint32_t code;
  std::uint32_t mods;
  std::uint32_t want_keysym;
  // An empty string and an empty optional are different results: a key that types nothing yields
  // "", while a key inside a compose sequence yields no text at all.
  std::optional<std::string> want_text;
  bool want_shift;
  bool want_ctrl;
};

class Keymap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keymap, TurnsKeyCodesIntoKeyInputs) {
  const KeyCase& c = GetParam();
  // Compose is off, so the text checked here comes from the keymap alone.
  KeyboardFixture f(false);
  ASSERT_TRUE(f.data.keyboard->xkb.has_keymap());
  // Modifier state arrives as its own event and has to precede the key it applies to. Pressing the
  // Shift key alone does not set data.shift, as the modifier_key_has_no_text case shows.
  f.mods(c.mods);
  f.press(c.code);
  ASSERT_EQ(f.app->inputs.size(), 1u);
  const KeyInput& k = f.app->inputs[0];
  EXPECT_EQ(k.keysym, c.want_keysym);
  EXPECT_EQ(k.keycode, c.code);
  EXPECT_EQ(k.time, 100u);
  EXPECT_EQ(k.utf8, c.want_text);
  EXPECT_EQ(f.app->asked_shift[0], c.want_shift);
  EXPECT_EQ(f.data.shift, c.want_shift);
  EXPECT_EQ(f.data.ctrl, c.want_ctrl);
}

// Ctrl changes the text but not the symbol: Ctrl with E keeps the symbol e, while its text becomes
// the control character 5, which is 0x65 with just the low five bits kept. Shift with Tab goes the
// other way: it changes the symbol to ISO_Left_Tab and has no text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Keymap,
    ::testing::Values(KeyCase{"letter", kE, 0, XKB_KEY_e, "e", false, false},
                      KeyCase{"shifted_letter", kE, kShiftMask, XKB_KEY_E, "E", true, false},
                      KeyCase{"shift_tab_is_backward_tab", kTab, kShiftMask, XKB_KEY_ISO_Left_Tab, "", true,
                              false},
                      KeyCase{"escape", kEsc, 0, XKB_KEY_Escape, "\x1b", false, false},
                      KeyCase{"ctrl_letter_is_the_letter", kE, kCtrlMask, XKB_KEY_e, "\x05", false, true},
                      KeyCase{"modifier_key_has_no_text", kShift, 0, XKB_KEY_Shift_L, "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Keymap, ReleasesCarryNoTextAndReachNoHandling) {
  KeyboardFixture f;
  f.press(kA);
  f.release(kA);
  // One entry for two events: the release did not reach the mapping.
  ASSERT_EQ(f.app->inputs.size(), 1u);
  EXPECT_EQ(f.app->inputs[0].utf8, "a");
}

TEST(Keymap, TypedKeysEditTheFocusedField) {
  KeyboardFixture f;
  f.focus_field("", std::nullopt, std::nullopt);
  // The buffer goes from "a" to "aE", back to "a" after BackSpace, and then to "ac". Shift is let
  // go before BackSpace so that it arrives as a plain key.
  f.press(kA);
  f.mods(kShiftMask);
  f.press(kE);
  f.mods(0);
  f.press(kBackspace);
  f.press(kC);
  EXPECT_EQ(f.text_of(), "ac");
  f.mods(kCtrlMask);
  f.press(kA);  // select all
  f.press(kC);  // copy
  // Ctrl with A and C must not type anything, although their keys do carry control characters as
  // text.
  EXPECT_EQ(f.data.clipboard_text, "ac");
}

TEST(Compose, DeadKeyThenLetterGivesOneComposedCharacter) {
  KeyboardFixture f;
  // Checked first, because without a table the dead key would give "" and every expectation below
  // would fail for that reason.
  ASSERT_TRUE(f.data.keyboard->xkb.has_compose());
  f.press(kAcute);
  f.press(kE);
  f.press(kAcute);
  f.press(kShift);  // a modifier inside a sequence types nothing and does not cancel it
  f.press(kA);
  f.press(kAcute);
  f.press(kC);  // no such sequence: cancelled, nothing typed
  f.press(kC);
  // Every press reaches the mapping, including the ones that type nothing, so eight presses make
  // eight inputs and the index below is the number of the press.
  ASSERT_EQ(f.app->inputs.size(), 8u);
  const std::vector<std::optional<std::string>> want = {
      std::nullopt, "é", std::nullopt, std::nullopt, "á", std::nullopt, std::nullopt, "c"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(f.app->inputs[i].utf8, want[i]) << i;
  EXPECT_EQ(f.app->inputs[0].keysym, XKB_KEY_dead_acute);
}

// A keyboard as the program gets it when a seat announces one: its compose table comes from the
// system's tables for the locale the environment names.
struct LocaleCase {
  const char* name;
  const char* lc_all;
  bool has_table;
  std::optional<std::string> acute, e;  // what dead acute and then e type
};
class ComposeForLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ComposeForLocale, TheSeatsKeyboardComposesWithTheLocalesTable) {
  const LocaleCase& c = GetParam();
  const char* old = std::getenv("LC_ALL");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("LC_ALL", c.lc_all, 1);
  test::OfflineDisplay display;
  wl_seat* seat = display.make_seat();
  {
    // The inner block ends the life of the loop state, and with it the keyboard, before the seat
    // it came from is destroyed.
    KeyFixture f;
    input::keyboard::keyboard_added(f.data, seat);
    // The variable is needed only while the keyboard is added. It is put back before the first
    // ASSERT, since a failing one returns from the test and would leave the changed locale to
    // later tests.
    if (saved)
      ::setenv("LC_ALL", saved->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
    ASSERT_TRUE(f.data.keyboard);
    EXPECT_EQ(f.data.keyboard->xkb.has_compose(), c.has_table);
    const std::string text = read_fixture("test.xkb");
    input::keyboard::on_keymap(f.data, input::keyboard::kKeymapFormatXkbV1, keymap_fd(text),
                               static_cast<std::uint32_t>(text.size() + 1));
    input::keyboard::on_enter(f.data, nullptr);
    input::keyboard::on_key(f.data, 100, kAcute, kPress);
    input::keyboard::on_key(f.data, 101, kE, kPress);
    ASSERT_EQ(f.app->inputs.size(), 2u);
    EXPECT_EQ(f.app->inputs[0].utf8, c.acute);
    EXPECT_EQ(f.app->inputs[1].utf8, c.e);
  }
  wl_seat_destroy(seat);
}

// The first two cases need the system's compose tables to be installed. They also show the
// difference in the dead key's result: no text while a sequence is open, but "" when there is no
// table.
INSTANTIATE_TEST_SUITE_P(
    Locales, ComposeForLocale,
    ::testing::Values(LocaleCase{"utf8", "en_US.UTF-8", true, std::nullopt, "é"},
                      // Named in the tables' index as another name of the same table.
                      LocaleCase{"german", "de_DE.UTF-8", true, std::nullopt, "é"},
                      // No table: the dead key types nothing and the letter comes alone.
                      LocaleCase{"unknown", "xx_XX.UTF-8", false, "", "e"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Compose, TheLocaleComesFromTheFirstNonEmptyVariable) {
  struct Env {
    const char* all;
    const char* ctype;
    const char* lang;
    const char* want;
  };
  // Static, because a lambda that captures anything cannot become the plain function pointer that
  // compose_locale takes.
  static Env current;
  // An empty value counts like a missing one: with LC_ALL set to "" the answer comes from
  // LC_CTYPE. When none of the three has a value, the result is "C".
  const Env cases[] = {{"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
                       {"", "cs_CZ.UTF-8", "en_US.UTF-8", "cs_CZ.UTF-8"},
                       {nullptr, nullptr, "pt_BR.UTF-8", "pt_BR.UTF-8"},
                       {"", "", "", "C"},
                       {nullptr, nullptr, nullptr, "C"}};
  for (const Env& e : cases) {
    current = e;
    auto get = +[](const char* name) -> const char* {
      std::string n = name;
      // Any name other than the first two is answered with the LANG value.
      return n == "LC_ALL" ? current.all : n == "LC_CTYPE" ? current.ctype : current.lang;
    };
    EXPECT_EQ(input::keyboard::compose_locale(get), e.want);
  }
}

TEST(KeymapEvents, BadKeymapsKeepThePreviousOne) {
  KeyboardFixture f;
  testing::internal::CaptureStderr();
  input::keyboard::on_keymap_text(f.data, "xkb_keymap { nonsense");
  const int fd = keymap_fd(read_fixture("test.xkb"));
  input::keyboard::on_keymap(f.data, 0, fd, 10);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ovk] keyboard: keymap does not compile"), std::string::npos);
  EXPECT_NE(err.find("[ovk] keyboard: keymap format 0 is not xkb_v1"), std::string::npos);
  // fcntl fails with -1 on a closed descriptor, so on_keymap closes what it is given even when it
  // refuses the format.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the descriptor was closed all the same
  // The keymap from the fixture must still be in use after both refusals, so the key gives its
  // symbol as before.
  f.press(kE);
  ASSERT_EQ(f.app->inputs.size(), 1u);
  EXPECT_EQ(f.app->inputs[0].keysym, XKB_KEY_e);
}

TEST(KeymapEvents, WithoutAnyKeymapKeysHaveNoSymbol) {
  KeyFixture f;
  auto x = Xkb::create();
  f.data.keyboard = KeyboardDevice{nullptr, std::move(*x), false};
  input::keyboard::on_enter(f.data, nullptr);
  input::keyboard::on_key(f.data, 1, kE, kPress);
  // The key is not dropped: it still reaches the mapping, with symbol 0 and no text.
  ASSERT_EQ(f.app->inputs.size(), 1u);
  EXPECT_EQ(f.app->inputs[0].keysym, 0u);
  EXPECT_FALSE(f.app->inputs[0].utf8);
}

TEST(KeymapEvents, KeysOutsideFocusOrWithUnknownStatesAreDropped) {
  KeyboardFixture f;
  input::keyboard::on_leave(f.data);
  testing::internal::CaptureStderr();
  f.press(kE);
  // The focus is given back first, so that the second key can be refused for its state alone.
  input::keyboard::on_enter(f.data, nullptr);
  input::keyboard::on_key(f.data, 1, kE, 7);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(f.app->inputs.empty());
  EXPECT_NE(err.find("[ovk] keyboard: key event without keyboard focus"), std::string::npos);
  EXPECT_NE(err.find("[ovk] keyboard: unknown key state 7"), std::string::npos);
}

TEST(KeymapEvents, OnlyTheKeyboardsOwnSeatLosingItRemovesIt) {
  KeyFixture f;
  auto x = Xkb::create();
  int ours = 0, other = 0;  // stand-ins, never handed to libwayland
  // The fourth member names the seat the keyboard belongs to. Two distinct addresses are enough
  // here, because removal depends on which seat is named.
  f.data.keyboard = KeyboardDevice{nullptr, std::move(*x), false, reinterpret_cast<wl_seat*>(&ours)};
  input::keyboard::keyboard_removed(f.data, reinterpret_cast<wl_seat*>(&other));
  EXPECT_TRUE(f.data.keyboard.has_value());
  input::keyboard::keyboard_removed(f.data, reinterpret_cast<wl_seat*>(&ours));
  EXPECT_FALSE(f.data.keyboard.has_value());
}

// An overlay surface whose wl_surface carries the loop's link, on a display no compositor reads.
struct FakeOverlay {
  FakeOverlay(event_loop::AppData& d, OverlayId id) : data(d), id(id) {
    event_loop::LayerRole role;
    role.surface.reset(display.make_surface());
    // The surface is linked while the role is still local, and the move below then hands both to
    // the overlay's state. Linking needs the surface, so it has to be made first.
    event_loop::handlers::link_surface(data, role.surface.get(), SurfaceKey::overlay(id), role.link);
    data.overlays.emplace(id, event_loop::SurfaceState::create(std::move(role), "", 0));
  }
  // Its wl_surface goes before the display it was made on.
  ~FakeOverlay() { data.overlays.erase(id); }
  wl_surface* surface() { return data.overlays.at(id).surface(); }
  test::OfflineDisplay display;
  event_loop::AppData& data;
  OverlayId id;
};

TEST(KeymapEvents, EnterOnAnOverlayDirectsKeysThereAndLeaveHandsFocusBack) {
  KeyboardFixture f;
  FakeOverlay o(f.data, 4);
  f.data.overlays[4].layout.records.push_back(KeyFixture::field(1, ""));
  f.data.overlays[4].focus = 1;
  // The link on the wl_surface is what leads from the event to overlay 4.
  input::keyboard::on_enter(f.data, o.surface());
  EXPECT_EQ(f.data.keyboard_focus, SurfaceKey::overlay(4));
  EXPECT_TRUE(f.data.overlays[4].dirty);
  f.press(kE);
  EXPECT_EQ(f.data.overlays[4].edit_buffers[1], "e");
  f.mods(kShiftMask);
  // Leaving sends the keys back to the main surface, so a later key does not go to an overlay that
  // has lost the keyboard.
  input::keyboard::on_leave(f.data);
  EXPECT_EQ(f.data.keyboard_focus, SurfaceKey::main());
  EXPECT_TRUE(f.data.shift);  // modifiers keep their value across leave
  // A surface the loop did not make carries no link.
  platform::SurfacePtr unknown(o.display.make_surface());
  // The surface was declared after o, so it is destroyed before the display it was made on.
  input::keyboard::on_enter(f.data, unknown.get());
  EXPECT_EQ(f.data.keyboard_focus, SurfaceKey::main());
}

TEST(KeymapEvents, RepeatInfo) {
  KeyFixture f;
  input::keyboard::on_repeat_info(f.data, 25, 600);
  EXPECT_EQ(f.data.repeat_rate, 25u);
  EXPECT_EQ(f.data.repeat_delay, 600u);
  EXPECT_FALSE(f.data.repeat_disabled);
  // A rate of 0 turns repeat off, and the delay is then stored as 0 although 600 was sent. The
  // next event with a rate above 0 turns it on again with its own delay.
  input::keyboard::on_repeat_info(f.data, 0, 600);
  EXPECT_EQ(f.data.repeat_rate, 0u);
  EXPECT_EQ(f.data.repeat_delay, 0u);
  EXPECT_TRUE(f.data.repeat_disabled);
  input::keyboard::on_repeat_info(f.data, 30, 200);
  EXPECT_FALSE(f.data.repeat_disabled);
  EXPECT_EQ(f.data.repeat_delay, 200u);
}

// The keymap decides which keys repeat: holding a modifier starts no repeat, a letter does, and letting
// Shift go before the letter still ends the letter's repeat (the release is matched by key code).
TEST(KeymapEvents, RepeatFollowsTheKeymapAndEndsByKeyCode) {
  struct Case {
    const char* name;
    std::uint32_t code;
    bool repeats;
  };
  for (const Case& c : {Case{"shift", kShift, false}, Case{"ctrl", kCtrl, false}, Case{"letter", kE, true}}) {
    KeyboardFixture f;
    auto loop = platform::EventLoop::try_new();
    ASSERT_TRUE(loop);
    f.data.loop = loop->get();
    f.press(c.code);
    EXPECT_EQ(f.data.key_repeat.has_value(), c.repeats) << c.name;
    // The deadline shows that a timer was really started in the loop, and not just that the repeat
    // was noted down.
    EXPECT_EQ((*loop)->next_deadline().has_value(), c.repeats) << c.name;
    // The loop is declared after f and so is destroyed before it. The repeat is cancelled while
    // the loop still exists.
    f.data.cancel_key_repeat();
  }
  KeyboardFixture f;
  auto loop = platform::EventLoop::try_new();
  ASSERT_TRUE(loop);
  f.data.loop = loop->get();
  f.mods(kShiftMask);
  f.press(kE);  // "E"
  f.mods(0);    // Shift up first
  ASSERT_TRUE(f.data.key_repeat);
  // The repeat keeps the symbol of the press, E, while the release below arrives as e with Shift
  // already up. Matching by symbol would miss it and the letter would go on repeating; both events
  // have key code 18.
  EXPECT_EQ(f.data.key_repeat->key.keysym, static_cast<std::uint32_t>(XKB_KEY_E));
  f.release(kE);  // "e"
  EXPECT_FALSE(f.data.key_repeat);
  EXPECT_FALSE((*loop)->next_deadline());
}

}  // namespace
}  // namespace ovk
