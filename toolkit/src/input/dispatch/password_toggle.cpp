/*
 * Tests a press against the strip at the right end of a text field and queues the field's toggle
 * message on a hit. Nodes without a record, other widgets and fields without a toggle return false
 * and change nothing.
 */
#include "input/dispatch/password_toggle.hpp"

#include <algorithm>

#include "input/context.hpp"
#include "input/dispatch/outcomes.hpp"

namespace ovk::input::dispatch {

bool password_toggle_hit(Context& data, SurfaceKey key, draw::NodeIndex node, float x, float y) {
  const auto* rec = gesture::record_for(data.surface(key).layout.records, node);
  const auto* field = rec ? rec->interaction.as<interaction::TextEdit>() : nullptr;
  if (!field || !field->toggle) return false;
  const Rect& r = rec->rect;
  if (y < r.y || y > r.y + r.height) return false;
  // A field at x = 10 with width 200 has its strip from 172 to 210; one of width 30 is covered
  // whole.
  const float t = std::min(r.width, 38.0f);
  if (x < r.x + r.width - t || x > r.x + r.width) return false;
  data.pending.push_back(*field->toggle);
  mark(data, key);
  return true;
}

}  // namespace ovk::input::dispatch
