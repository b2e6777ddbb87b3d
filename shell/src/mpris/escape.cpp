/*
 * Rewrites text byte by byte, doubling backslashes so that an escape in the output cannot be
 * confused with the same characters in the input; bytes from 0x80 up, and so UTF-8, pass
 * unchanged.
 */
#include "mpris/escape.hpp"

#include <cstdio>

namespace halvoris::mpris {

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      // Holds four characters and the terminator: byte 0x1b becomes "\x1b".
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace halvoris::mpris
