#pragma once
// The state input functions take by reference, declared for headers that need no more than the names.
namespace ovk::event_loop {
struct SurfaceState;
}  // namespace ovk::event_loop

namespace ovk::input {
struct Context;
}  // namespace ovk::input

namespace ovk::input::pointer {
struct PointerState;
}  // namespace ovk::input::pointer

namespace ovk::input::keyboard {
struct KeyboardState;
}  // namespace ovk::input::keyboard
