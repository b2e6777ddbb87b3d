#include "ovk/element.hpp"

#include <utility>

namespace ovk::element {

Column& Column::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

Column&& Column::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element
