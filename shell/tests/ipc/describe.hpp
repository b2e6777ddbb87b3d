/*
 * Turns a message into a short text, so that a failed comparison shows what arrived. A visit picks
 * the form by the type held: some types get their fields in brackets, the others just their name,
 * and an empty optional reads "none".
 */
#pragma once
// Messages as readable text for test failures: the variant's name and the payloads a request can carry.
#include <optional>
#include <string>

#include <fmt/core.h>

#include "message.hpp"

namespace halvoris::testing {

inline std::string describe(const Message& m) {
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        std::string name(message::name(m));
        if constexpr (std::is_same_v<T, message::Wiping> || std::is_same_v<T, message::LauncherWiping>) {
          return fmt::format("{}({})", name, v.progress);
        } else if constexpr (std::is_same_v<T, message::WipeDone> || std::is_same_v<T, message::LauncherWipeDone>) {
          return fmt::format("{}({}, {})", name, v.committed, v.progress);
        } else if constexpr (std::is_same_v<T, message::AppActivated>) {
          return fmt::format("{}(\"{}\", \"{}\")", name, v.token, v.app_id);
        } else if constexpr (std::is_same_v<T, message::LauncherSearchOpen>) {
          return fmt::format("{}(\"{}\")", name, v.query);
        } else {
          // A type that gains a field needs a branch above, or different values print alike.
          return name;
        }
      },
      m);
}

inline std::string describe(const std::optional<Message>& m) { return m ? describe(*m) : "none"; }

}  // namespace halvoris::testing
