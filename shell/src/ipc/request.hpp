#pragma once
// One request line of the shell's socket turned into the message it asks for. Pure: the listener feeds
// it the bytes it collected, tests feed it tables.
#include <optional>
#include <string_view>

#include "message.hpp"

namespace halvoris::ipc {

struct Request {
  std::string_view action;  // one of the table's names, as received
  Message message;
};

// The message for `line` (a request up to and including its first line feed, or the whole stream when
// none came), or none for anything the socket ignores: malformed UTF-8, not exactly one strict JSON
// value between JSON white space (a NUL byte or a byte-order mark is neither), nesting of
// json_strict::kMaxDepth levels or more, not an object, "action" missing or not a string,
// or an action not in the table. Parameters of the wrong type take their defaults; of a key given
// twice the last counts.
[[nodiscard]] std::optional<Request> parse_request(std::string_view line);

}  // namespace halvoris::ipc
