#pragma once
// Walking a view tree in tests: every node in paint order, and the nodes of one kind.
#include <functional>
#include <vector>

#include "message.hpp"
#include "ovk/element.hpp"

namespace halvoris::testing {

inline void walk(const ovk::Element& e, const std::function<void(const ovk::Element&)>& f) {
  f(e);
  namespace k = ovk::element;
  if (auto* c = e.as<k::Column>())
    for (const auto& ch : c->children) walk(ch, f);
  if (auto* r = e.as<k::Row>())
    for (const auto& ch : r->children) walk(ch, f);
  if (auto* g = e.as<k::WrapGrid>())
    for (const auto& ch : g->children) walk(ch, f);
  if (auto* s = e.as<k::Stack>())
    for (const auto& ch : s->children) walk(ch.element, f);
  if (auto* b = e.as<k::Container>()) walk(*b->child, f);
  if (auto* b = e.as<k::Pressable>()) walk(*b->child, f);
  if (auto* b = e.as<k::Expanded>()) walk(*b->child, f);
  if (auto* b = e.as<k::Clip>()) walk(*b->child, f);
  if (auto* b = e.as<k::Scroll>()) walk(*b->child, f);
}

template <class K>
std::vector<const K*> all_of(const ovk::Element& root) {
  std::vector<const K*> out;
  walk(root, [&](const ovk::Element& e) {
    if (auto* k = e.as<K>()) out.push_back(k);
  });
  return out;
}

// The shell message a pressable sends, or null.
inline const Message* press_of(const ovk::element::Pressable& p) {
  return p.press ? message::unwrap(*p.press) : nullptr;
}

}  // namespace halvoris::testing
