#pragma once
// Talking to a program's local socket the way its peers do.
#include <string>

namespace bench {

// Connects to the stream socket at `path`, writes `line` and a newline, and closes: one request on its
// own connection. False when the connection or the write fails, or either waits longer than 5 s.
bool send_line(const std::string& path, const std::string& line);

}  // namespace bench
