/*
 * Lets a test drive the loop's key handling directly and inspect what came of it. A recording
 * application is handed to the loop state, while the fixture keeps a plain pointer to it for
 * scripting its answers and reading what it was asked. A test first puts widget records, focus and
 * caret into a surface, then sends a key through handle_key, then reads the pending messages, edit
 * buffers and cursors. Scripted answers have to be set before the key they are meant for.
 */
#pragma once
// A loop state without a compositor, with hand-made widget records, for keyboard, focus and editing tests.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_loop/app_data.hpp"

namespace ovk::test {

// Messages in these tests carry a string.
inline Message msg(std::string s) {
  return Message::of(std::move(s));
}
// A message that holds no string becomes "?", so the result keeps one entry per message and
// positions still line up.
inline std::vector<std::string> texts(const std::vector<Message>& ms) {
  std::vector<std::string> out;
  for (const Message& m : ms) out.push_back(m.get<std::string>() ? *m.get<std::string>() : "?");
  return out;
}

struct KeyApp : App {
  std::vector<std::uint32_t> asked;  // key symbols the key mapping was asked for
  std::vector<KeyInput> inputs;      // the keys themselves
  std::vector<bool> asked_shift;
  std::optional<std::string> key_answer;  // the mapping's message for every key
  std::vector<OverlaySpec> overlay_answer;
  std::optional<const char*> focus_answer;

  const char* app_id() override { return "keys"; }
  void on_start(MessageSender) override {}
  void update(Message) override {}
  Element view() override { return Element{}; }
  std::vector<OverlaySpec> overlays() override { return overlay_answer; }
  std::optional<const char*> focus_request() override { return focus_answer; }
  // The question is recorded before it is answered, so a key counts as asked even when the answer
  // is empty. The three vectors grow together: index i is the same key in each.
  std::optional<Message> key_message(const KeyInput& k, const Modifiers& m) override {
    asked.push_back(k.keysym);
    inputs.push_back(k);
    asked_shift.push_back(m.shift);
    if (key_answer) return msg(*key_answer);
    return std::nullopt;
  }
};

struct KeyFixture {
  KeyFixture() {
    auto a = std::make_unique<KeyApp>();
    // The pointer must be taken before the move empties a. The object itself stays where it is, so
    // app is valid for as long as data.app owns it.
    app = a.get();
    data.app = std::move(a);
  }

  event_loop::SurfaceState& main() { return data.main; }

  // Record builders; nodes are given by the test.
  static draw::WidgetRecord field(draw::NodeIndex node, std::string text, bool multiline = false) {
    interaction::TextEdit t;
    t.text = std::move(text);
    t.multiline_view = multiline;
    // Each edit reports the whole new text behind a fixed prefix, which lets tests tell edit
    // messages from activation messages.
    t.on_change = [](std::string s) -> std::optional<Message> { return msg("changed:" + s); };
    draw::WidgetRecord r;
    r.interaction = std::move(t);
    r.node = node;
    r.focusable = true;
    r.rect = Rect{0, 0, 200, 40};
    return r;
  }
  static draw::WidgetRecord button(draw::NodeIndex node, std::optional<std::string> press,
                                   bool focusable = true) {
    interaction::Button b;
    if (press) b.press = msg(*press);
    draw::WidgetRecord r;
    r.interaction = std::move(b);
    r.node = node;
    r.focusable = focusable;
    return r;
  }
  static draw::WidgetRecord switch_(draw::NodeIndex node, std::string message) {
    draw::WidgetRecord r;
    r.interaction = interaction::Switch{false, msg(std::move(message))};
    r.node = node;
    r.focusable = true;
    return r;
  }
  static draw::WidgetRecord list_item(draw::NodeIndex node, std::string message) {
    draw::WidgetRecord r;
    r.interaction = interaction::ListItem{msg(std::move(message))};
    r.node = node;
    r.focusable = true;
    return r;
  }

  // A focused text field as node 1 with caret and (optional) anchor.
  void focus_field(std::string text, std::optional<std::uint64_t> caret, std::optional<std::uint64_t> anchor,
                   bool multiline = false) {
    main().layout.records.push_back(field(1, std::move(text), multiline));
    main().focus = 1;
    // A missing value leaves no map entry, which is a different state from a caret at 0.
    if (caret) main().layout.cursors[1] = *caret;
    if (anchor) main().layout.anchors[1] = *anchor;
  }

  // The symbol and the text are independent: key('x') without a second argument carries no text.
  // Modifiers are not passed here; tests set them on data beforehand.
  void key(std::uint32_t keysym, std::optional<std::string> text = std::nullopt) {
    data.handle_key(SurfaceKey::main(), KeyInput{keysym, 0, 0, std::move(text)});
  }

  // The marker separates a field that was not edited from one edited down to an empty text.
  std::string text_of(draw::NodeIndex node = 1) {
    if (auto it = main().edit_buffers.find(node); it != main().edit_buffers.end()) return it->second;
    return "<no buffer>";
  }
  std::optional<std::uint64_t> caret(draw::NodeIndex node = 1) {
    auto it = main().layout.cursors.find(node);
    return it == main().layout.cursors.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint64_t> anchor(draw::NodeIndex node = 1) {
    auto it = main().layout.anchors.find(node);
    return it == main().layout.anchors.end() ? std::nullopt : std::optional(it->second);
  }

  event_loop::AppData data;
  KeyApp* app = nullptr;
};

}  // namespace ovk::test
