/*
 * Wraps libxkbcommon to turn key codes into symbols and text. A new Xkb has only a context;
 * set_keymap adds the keymap and its state, and until then key() returns an empty meaning. The
 * modifier masks passed to update_mask live in that state, so they must arrive before the key they
 * affect. A press also runs through the compose state when there is one, which may hold back,
 * replace or drop its text.
 */
#include "input/keyboard/keymap.hpp"

#include <cstdlib>

namespace ovk::input::keyboard {

std::string compose_locale(const char* (*getenv)(const char*)) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = getenv ? getenv(name) : std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

std::expected<Xkb, std::string> Xkb::create() {
  Xkb x;
  x.context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!x.context_) return std::unexpected(std::string("xkb_context_new failed"));
  return x;
}

std::expected<void, std::string> Xkb::set_keymap(std::string_view text) {
  // Both new objects are built in locals before either member changes, so a failure leaves the old
  // pair whole. The new state starts with no modifiers active until the next update_mask.
  XkbKeymapPtr km(xkb_keymap_new_from_buffer(context_.get(), text.data(), text.size(),
                                             XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!km) return std::unexpected(std::string("keymap does not compile"));
  XkbStatePtr st(xkb_state_new(km.get()));
  if (!st) return std::unexpected(std::string("xkb_state_new failed"));
  keymap_ = std::move(km);
  state_ = std::move(st);
  return {};
}

void Xkb::set_compose(ComposeTablePtr table) {
  // The compose state keeps its own reference to the table, so the table can be released on
  // return. A null table turns composing off.
  compose_.reset(table ? xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS) : nullptr);
}

ComposeTablePtr Xkb::compose_for_locale(const std::string& locale) const {
  return ComposeTablePtr(
      xkb_compose_table_new_from_locale(context_.get(), locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS));
}

ComposeTablePtr Xkb::compose_from_file(const std::string& path, const std::string& locale) const {
  struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "re"));
  if (!f) return nullptr;
  return ComposeTablePtr(xkb_compose_table_new_from_file(
      context_.get(), f.get(), locale.c_str(), XKB_COMPOSE_FORMAT_TEXT_V1, XKB_COMPOSE_COMPILE_NO_FLAGS));
}

void Xkb::update_mask(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                      std::uint32_t group) {
  // The protocol sends a single group, which goes in as the locked layout; with the depressed and
  // latched layouts at 0 it is also the effective one.
  if (state_) xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
}

bool Xkb::mod_active(const char* name) const {
  // The call returns -1 for a modifier name the keymap lacks, which counts as not active.
  return state_ && xkb_state_mod_name_is_active(state_.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

namespace {

std::optional<std::string> key_utf8(xkb_state* st, xkb_keycode_t code) {
  char buf[64];
  // The result is the length of the full text even when it was cut to fit, so 64 or more means
  // that buf holds 63 bytes and a NUL.
  const int n = xkb_state_key_get_utf8(st, code, buf, sizeof buf);
  if (n <= 0) return std::string{};
  return std::string(buf,
                     static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

}  // namespace

bool Xkb::key_repeats(std::uint32_t evdev) const {
  return !keymap_ || xkb_keymap_key_repeats(keymap_.get(), evdev + 8) != 0;
}

KeyMeaning Xkb::key(std::uint32_t evdev, bool pressed) {
  KeyMeaning m;
  if (!state_) return m;
  // An X keycode is the evdev code plus 8: evdev 30 is looked up as 38.
  const xkb_keycode_t code = evdev + 8;
  m.keysym = xkb_state_key_get_one_sym(state_.get(), code);
  m.repeats = xkb_keymap_key_repeats(keymap_.get(), code) != 0;
  // A release stops here, before the compose state is fed; otherwise each key would count twice in
  // a sequence.
  if (!pressed) return m;
  if (!compose_) {
    m.text = key_utf8(state_.get(), code);
    return m;
  }
  // A key the compose machinery ignores (a modifier) types nothing itself.
  if (xkb_compose_state_feed(compose_.get(), m.keysym) == XKB_COMPOSE_FEED_IGNORED) return m;
  switch (xkb_compose_state_get_status(compose_.get())) {
    case XKB_COMPOSE_COMPOSED: {
      char buf[64];
      const int n = xkb_compose_state_get_utf8(compose_.get(), buf, sizeof buf);
      m.text = std::string(
          buf, n > 0 && static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : 0);
      xkb_compose_state_reset(compose_.get());
      break;
    }
    case XKB_COMPOSE_NOTHING:
      m.text = key_utf8(state_.get(), code);
      break;
    // In the middle of a sequence there is no text yet: a dead acute ends here, and the e after it
    // reaches XKB_COMPOSE_COMPOSED with é.
    case XKB_COMPOSE_COMPOSING:
      break;
    // The key that breaks a sequence types nothing itself; the reset lets the next key start
    // afresh.
    case XKB_COMPOSE_CANCELLED:
      xkb_compose_state_reset(compose_.get());
      break;
  }
  return m;
}

}  // namespace ovk::input::keyboard
