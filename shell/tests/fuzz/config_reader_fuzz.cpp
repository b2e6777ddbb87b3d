// Feeds arbitrary bytes to the settings reader. Whatever it reads must write out and read back to the
// same settings; an error must carry a message and a rendered text.
//
// clang 14 cannot compile libstdc++ 12's <expected>; clang 16 (Debian clang-16, libclang-rt-16-dev) can
// when told the concepts level libstdc++ checks for. The library is instrumented too, so the fuzzer sees
// the reader's branches:
//   flags="-D__cpp_concepts=202002L -Wno-macro-redefined -fsanitize=fuzzer-no-link,address,undefined"
//   CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DOVK_BUILD_BENCH=OFF
//     "-DCMAKE_CXX_FLAGS=$flags"
//   ninja -C build-fuzz config_reader_fuzz
//   build-fuzz/shell/tests/config_reader_fuzz -max_total_time=60 <copy of shell/tests/fuzz/corpus>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config.hpp"
#include "config/writer.hpp"

namespace {

bool same(const halvoris::config::ShellConfig& a, const halvoris::config::ShellConfig& b) {
  if (std::isnan(a.shell.swipe_threshold) && std::isnan(b.shell.swipe_threshold)) {
    halvoris::config::ShellConfig a2 = a;
    halvoris::config::ShellConfig b2 = b;
    a2.shell.swipe_threshold = b2.shell.swipe_threshold = 0;
    return a2 == b2;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = halvoris::config::ShellConfig::deserialize(text);
  if (!read) {
    if (read.error().message.empty() || to_string(read.error()).empty()) std::abort();
    return 0;
  }
  // Only what the reader can produce needs to survive the writer: integers above the signed range
  // cannot come out of a TOML document.
  auto back = halvoris::config::ShellConfig::deserialize(halvoris::config::writer::serialize(*read));
  if (!back || !same(*back, *read)) std::abort();
  return 0;
}
