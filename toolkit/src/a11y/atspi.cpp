#include "a11y/atspi.hpp"

namespace ovk::a11y {
namespace {

class InactiveAdapter : public Adapter {
 public:
  void update_if_active(const std::function<TreeUpdate()>&) override {}
  void set_root_window_bounds(Bounds, Bounds) override {}
  void update_window_focus_state(bool) override {}
};

}  // namespace

std::unique_ptr<Adapter> make_atspi_adapter(Adapter::Handlers) {
  return std::make_unique<InactiveAdapter>();
}

}  // namespace ovk::a11y
