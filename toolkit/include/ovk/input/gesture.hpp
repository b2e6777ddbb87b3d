#pragma once
// What the gesture recogniser reports: one outcome per motion and a short list per release. The application
// sees the release outcomes that only it can interpret (swipes, pulls, a release outside every widget).
#include <optional>
#include <variant>

#include "ovk/message.hpp"

namespace ovk::input::gesture {

namespace motion {
struct Nothing {};
struct DragMove {
  float x = 0;
  float y = 0;
};
// A slider produced this message; absent means only redraw the surface.
struct Emit {
  std::optional<Message> message;
};
struct Redraw {};
// Overscroll of a scroll region at its top, in pull px per surface height.
struct Pull {
  float progress = 0;
};
// Pan progress outside scroll regions; each part present only when it was computed.
struct Pan {
  std::optional<float> up;
  std::optional<float> down;
  std::optional<float> horizontal;
};
}  // namespace motion

using MotionOutcome =
    std::variant<motion::Nothing, motion::DragMove, motion::Emit, motion::Redraw, motion::Pull, motion::Pan>;

namespace release {
struct DragDrop {
  float x = 0;
  float y = 0;
};
struct SwipeLeft {};
struct SwipeRight {};
struct SwipeUp {};
struct EdgeSwipeDown {};
struct PullRelease {
  bool committed = false;
};
struct PanEnd {};
struct SwipeCancel {};
struct Message {
  ovk::Message message;
};
struct OutsideRelease {};
}  // namespace release

using ReleaseOutcome =
    std::variant<release::DragDrop, release::SwipeLeft, release::SwipeRight, release::SwipeUp,
                 release::EdgeSwipeDown, release::PullRelease, release::PanEnd, release::SwipeCancel,
                 release::Message, release::OutsideRelease>;

}  // namespace ovk::input::gesture
