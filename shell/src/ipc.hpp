#pragma once
// The shell's two sockets: the listener the compositor drives, and the notices the shell sends to the
// compositor (and its readiness byte to the login manager).
#include "ipc/client.hpp"    // IWYU pragma: export
#include "ipc/listener.hpp"  // IWYU pragma: export
#include "ipc/notice.hpp"    // IWYU pragma: export
#include "ipc/request.hpp"   // IWYU pragma: export
