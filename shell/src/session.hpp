#pragma once
// Placeholder until the session file module lands: the reader and writer of session.json.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/xdg.hpp"
#include "message.hpp"
#include "platform.hpp"

namespace halvoris::session {
[[nodiscard]] std::optional<std::filesystem::path> session_file_path(const config::xdg::Environment& env);
[[nodiscard]] std::optional<std::vector<std::string>> read_and_consume(const std::filesystem::path& path);
void finish(message::PowerAction action, const std::vector<std::string>& ids, const platform::Platform& platform);
}  // namespace halvoris::session
