// The system handler: sliders, steps, toggles, Bluetooth, settings, media commands.
#include "ovk/element.hpp"
#include "state.hpp"

namespace halvoris::state {

bool Halvoris::handle_system_message(const Message& m) {
  auto tag = m.index();
  return (tag >= 31 && tag <= 34) || (tag >= 51 && tag <= 63);
}

}  // namespace halvoris::state
