#pragma once
// The process's memory high-water mark: what a refused input may not have grown.
#include <sys/resource.h>

namespace ovk::testing {

// Peak resident memory so far, in KiB.
inline long peak_resident_kib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace ovk::testing
