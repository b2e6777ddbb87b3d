#pragma once
// The keyboard's libxkbcommon objects: context, compiled keymap, state and the optional compose state, and
// the turning of one key code into a key symbol with its text.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovk::input::keyboard {

struct XkbDeleter {
  void operator()(xkb_context* p) const { xkb_context_unref(p); }
  void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
  void operator()(xkb_state* p) const { xkb_state_unref(p); }
  void operator()(xkb_compose_table* p) const { xkb_compose_table_unref(p); }
  void operator()(xkb_compose_state* p) const { xkb_compose_state_unref(p); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbDeleter>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbDeleter>;
using XkbStatePtr = std::unique_ptr<xkb_state, XkbDeleter>;
using ComposeTablePtr = std::unique_ptr<xkb_compose_table, XkbDeleter>;
using ComposeStatePtr = std::unique_ptr<xkb_compose_state, XkbDeleter>;

// The locale compose sequences follow: the first non-empty of LC_ALL, LC_CTYPE, LANG, else "C".
// `getenv` is injectable for tests.
[[nodiscard]] std::string compose_locale(const char* (*getenv)(const char*) = nullptr);

// What one key event means under the current keymap and modifiers.
struct KeyMeaning {
  std::uint32_t keysym = 0;
  std::optional<std::string> text;  // presses only
  bool repeats = false;             // the keymap marks the key as repeating
};

class Xkb {
 public:
  // A context with no keymap yet. No compose state unless one is set.
  static std::expected<Xkb, std::string> create();

  // Compiles keymap text (xkb text format v1); on failure the previous keymap and state stay.
  std::expected<void, std::string> set_keymap(std::string_view text);
  void set_compose(ComposeTablePtr table);
  // The compose table of a locale, or of a Compose file (tests); none when it cannot be made.
  [[nodiscard]] ComposeTablePtr compose_for_locale(const std::string& locale) const;
  [[nodiscard]] ComposeTablePtr compose_from_file(const std::string& path, const std::string& locale) const;

  void update_mask(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  [[nodiscard]] bool mod_active(const char* name) const;

  // `evdev` is the protocol's key code (the xkb code is 8 more). Without a keymap: key symbol 0, no text.
  KeyMeaning key(std::uint32_t evdev, bool pressed);

  [[nodiscard]] bool has_keymap() const { return keymap_ != nullptr; }
  // Whether the keymap marks the key (protocol code) as repeating; true without a keymap.
  [[nodiscard]] bool key_repeats(std::uint32_t evdev) const;
  [[nodiscard]] bool has_compose() const { return compose_ != nullptr; }

 private:
  XkbContextPtr context_;
  XkbKeymapPtr keymap_;
  XkbStatePtr state_;
  ComposeStatePtr compose_;
};

}  // namespace ovk::input::keyboard
