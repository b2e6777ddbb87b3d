#pragma once
// The adapter that publishes the tree over AT-SPI on the accessibility bus.
#include <memory>

#include "a11y/bridge.hpp"

namespace ovk::a11y {

// Never fails: without a session bus, an accessibility bus or assistive technology it stays inactive.
[[nodiscard]] std::unique_ptr<Adapter> make_atspi_adapter(Adapter::Handlers handlers);

}  // namespace ovk::a11y
