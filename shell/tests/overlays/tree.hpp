#pragma once
// Reading view trees in tests: every node of a kind in drawing order, the texts, and the shell
// messages that presses would send.
#include <functional>
#include <string>
#include <vector>

#include "message.hpp"
#include "ovk/element.hpp"
#include "ovk/theme/theme.hpp"

namespace halvoris::testing::tree {

// Calls `f` on every node, parents before children, children in order.
inline void walk(const ovk::Element& e, const std::function<void(const ovk::Element&)>& f) {
  f(e);
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (requires { k.children; }) {
          for (const auto& c : k.children) {
            if constexpr (std::is_same_v<K, ovk::element::Stack>)
              walk(c.element, f);
            else
              walk(c, f);
          }
        } else if constexpr (requires { k.child; }) {
          walk(*k.child, f);
        }
      },
      e.node);
}

template <class K>
std::vector<const K*> all(const ovk::Element& root) {
  std::vector<const K*> out;
  walk(root, [&](const ovk::Element& e) {
    if (const K* k = e.as<K>()) out.push_back(k);
  });
  return out;
}

inline std::vector<std::string> texts(const ovk::Element& root) {
  std::vector<std::string> out;
  for (const auto* t : all<ovk::element::Text>(root)) out.push_back(t->text);
  return out;
}

inline std::optional<Message> shell_message(const std::optional<ovk::Message>& m) {
  if (!m) return std::nullopt;
  if (const Message* mm = message::unwrap(*m)) return *mm;
  return std::nullopt;
}

// The press messages of buttons, pressables and list items, in drawing order.
inline std::vector<Message> presses(const ovk::Element& root) {
  std::vector<Message> out;
  walk(root, [&](const ovk::Element& e) {
    std::optional<ovk::Message> m;
    if (const auto* b = e.as<ovk::element::Button>()) m = b->press;
    if (const auto* p = e.as<ovk::element::Pressable>()) m = p->press;
    if (const auto* l = e.as<ovk::element::ListItem>()) m = l->press;
    if (auto sm = shell_message(m)) out.push_back(*sm);
  });
  return out;
}

// The colour of a solid paint; none for no paint or a gradient.
inline std::optional<ovk::Color> solid_color(const ovk::PaintRef& p) {
  if (!p) return std::nullopt;
  if (const auto* s = std::get_if<ovk::theme::Paint::Solid>(&p->kind)) return s->color;
  return std::nullopt;
}

// The label of a label button.
inline std::string label(const ovk::element::Button& b) {
  if (const auto* l = std::get_if<ovk::ButtonLabel>(&b.content)) return l->text;
  return {};
}

}  // namespace halvoris::testing::tree
