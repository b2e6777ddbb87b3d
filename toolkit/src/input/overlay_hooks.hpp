#pragma once
// What input asks of the overlay list: dismiss messages, dismissing anchored popups and dropping an overlay
// surface the compositor closed. The least the input handlers need of overlay reconciliation.
#include <optional>

#include "input/fwd.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/overlay.hpp"

namespace ovk::input::overlay_hooks {

// Queues the dismiss message of every overlay anchored on a main-surface widget that `p` lies outside.
void dismiss_overlays_outside(Context& data, Point p);

// Whether a press at `p` (main-surface buffer px) that the compositor gave the main surface lies where a
// layer overlay above it takes input. Such a press was meant for the overlay: it came before the
// compositor showed the overlay (the overlay was just declared, not yet configured or drawn), or the
// compositor had not yet moved the pointer's focus to it.
[[nodiscard]] bool covered_by_overlay(const Context& data, Point p);

}  // namespace ovk::input::overlay_hooks
