#pragma once
// A system call that fails for one thread of the test alone, or waits there until the test lets it run,
// while everything else runs for real: the way to see what the code under test does when a device or a
// peer refuses what it is given, or changes while a call is on its way.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

namespace halvoris::testing {

#if defined(__x86_64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#endif

// Installs, for the calling thread, a filter that answers every call `nr` (write or sendto: the
// descriptor is the first argument, the size the third) of exactly `size` bytes to a descriptor above
// standard error with `action`, and lets every other call through. The size keeps the filter off the
// sanitizers' own probes, which test memory by writing it to a pipe. What seccomp returns (-1 when the
// kernel refuses the filter).
inline long filter_calls_of_size_on_this_thread(std::uint32_t nr, std::uint32_t size, std::uint32_t action,
                                                unsigned flags = 0) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the descriptor's low half
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the size's low half
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, size, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, action),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program);
}

// From here on, every such call of the calling thread returns without running: -1 with `error` as
// errno, or 0 when `error` is 0, as a device attribute that takes nothing does. False when the kernel
// refuses the filter.
inline bool fail_calls_of_size_on_this_thread(std::uint32_t nr, std::uint32_t size, std::uint32_t error) {
  return filter_calls_of_size_on_this_thread(nr, size, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)) == 0;
}

// From here on, every such call of the calling thread waits, before it runs, until another thread lets
// it go with `let_held_call_run` on the descriptor returned (-1 when the kernel refuses the filter).
// Closing the descriptor fails the calls still held, and those to come, with ENOSYS.
inline int hold_calls_of_size_on_this_thread(std::uint32_t nr, std::uint32_t size) {
  return static_cast<int>(
      filter_calls_of_size_on_this_thread(nr, size, SECCOMP_RET_USER_NOTIF, SECCOMP_FILTER_FLAG_NEW_LISTENER));
}

// Waits up to `deadline` for a call held by `hold_calls_of_size_on_this_thread`, runs `meanwhile`, and
// then lets the call run for real. False when no call came in time or the kernel lost it.
inline bool let_held_call_run(int held, std::chrono::milliseconds deadline, const std::function<void()>& meanwhile) {
  pollfd p{held, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(deadline.count())) <= 0) return false;
  seccomp_notif call{};
  if (::ioctl(held, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return false;
  meanwhile();
  seccomp_notif_resp answer{};
  answer.id = call.id;
  answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  return ::ioctl(held, SECCOMP_IOCTL_NOTIF_SEND, &answer) == 0;
}

}  // namespace halvoris::testing
