/*
 * Joins two redraw requests into one and puts a run error into words.
 */
#include "ovk/app.hpp"

#include <algorithm>

namespace ovk {

namespace app {
// An absent list on either side makes the result absent, whatever the other names. Otherwise new
// keys of `b` go after those of `a`: {1, 2} and {2, 3} give {1, 2, 3}.
RedrawTargets merge_redraw_targets(RedrawTargets a, RedrawTargets b) {
  if (!a || !b) return std::nullopt;
  for (const SurfaceKey& k : *b) {
    if (std::find(a->begin(), a->end(), k) == a->end()) a->push_back(k);
  }
  return a;
}
}  // namespace app

std::string to_string(const RunError& e) {
  switch (e.kind) {
    case RunError::Kind::Connect:
      return "Wayland connection failed: " + e.text;
    case RunError::Kind::Registry:
      return "Wayland registry init failed: " + e.text;
    case RunError::Kind::EventLoopSetup:
      return "event-loop setup failed: " + e.text;
    case RunError::Kind::MissingProtocol:
      return "Wayland protocol `" + e.protocol + "` unavailable: " + e.text;
    case RunError::Kind::Dispatch:
      return "Wayland dispatch failed: " + e.text;
  }
  return {};
}

}  // namespace ovk
