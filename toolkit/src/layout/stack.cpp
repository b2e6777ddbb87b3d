#include "ovk/element.hpp"

#include <utility>

namespace ovk::element {

Stack& Stack::push(Element child, HAlign h, VAlign v) & {
  StackPlacement placement;
  placement.h_align = h;
  placement.v_align = v;
  return push_placed(std::move(child), placement);
}

Stack&& Stack::push(Element child, HAlign h, VAlign v) && {
  return std::move(push(std::move(child), h, v));
}

Stack& Stack::push_placed(Element child, StackPlacement placement) & {
  children.push_back(StackChild{std::move(child), placement});
  return *this;
}

Stack&& Stack::push_placed(Element child, StackPlacement placement) && {
  return std::move(push_placed(std::move(child), placement));
}

}  // namespace ovk::element
