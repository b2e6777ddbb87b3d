#include "ovk/element.hpp"

#include <utility>

namespace ovk::element {

WrapGrid WrapGrid::make(std::uint32_t columns, Length spacing) {
  WrapGrid g;
  g.columns = columns;
  g.column_spacing = spacing;
  g.row_spacing = spacing;
  return g;
}

WrapGrid& WrapGrid::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

WrapGrid&& WrapGrid::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element
