#include "ovk/element.hpp"

#include <utility>

namespace ovk::element {

Row& Row::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

Row&& Row::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element
