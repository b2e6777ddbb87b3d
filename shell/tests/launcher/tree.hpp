#pragma once
// Reading view trees in tests: every node depth first, the texts, the first node of a kind, and the
// shell message a toolkit message carries.
#include <functional>
#include <string>
#include <vector>

#include "message.hpp"
#include "ovk/element.hpp"

namespace halvoris::testing {

inline void walk(const ovk::Element& e, const std::function<void(const ovk::Element&)>& f) {
  f(e);
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (requires { n.children; }) {
          for (const auto& c : n.children) {
            if constexpr (std::is_same_v<T, ovk::element::Stack>)
              walk(c.element, f);
            else
              walk(c, f);
          }
        } else if constexpr (requires { n.child; }) {
          walk(*n.child, f);
        }
      },
      e.node);
}

inline std::vector<std::string> texts(const ovk::Element& e) {
  std::vector<std::string> out;
  walk(e, [&](const ovk::Element& n) {
    if (const auto* t = n.as<ovk::element::Text>()) out.push_back(t->text);
  });
  return out;
}

template <class K>
std::vector<const K*> all_of(const ovk::Element& e) {
  std::vector<const K*> out;
  walk(e, [&](const ovk::Element& n) {
    if (const auto* k = n.as<K>()) out.push_back(k);
  });
  return out;
}

inline const Message* shell_message(const std::optional<ovk::Message>& m) {
  return m ? message::unwrap(*m) : nullptr;
}

}  // namespace halvoris::testing
