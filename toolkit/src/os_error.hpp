#pragma once
// The text of an operating-system error as the toolkit reports it: "No such file or directory (os error 2)".
#include <cstring>
#include <string>

namespace ovk {

[[nodiscard]] inline std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace ovk
