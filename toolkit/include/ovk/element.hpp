#pragma once
// Seam: the view tree. The runtime only keeps and passes trees; the element kinds, builders and
// interactions are filled in with the view-tree module.
#include <string>
#include <variant>
#include <vector>

#include "ovk/color.hpp"

namespace ovk {

struct Element;

namespace element {
struct Spacer {};
struct Text {
  std::string text;
  Color color;
  float size = 14;
};
struct Stack {
  std::vector<Element> children;
};
}  // namespace element

struct Element {
  std::variant<element::Spacer, element::Text, element::Stack> node;
};

}  // namespace ovk
