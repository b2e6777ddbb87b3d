#pragma once
// The settings file's text as the shell writes it: fixed table and key order, every key written, lists of
// entries as arrays of tables.
#include <string>

#include "config.hpp"

namespace halvoris::config::writer {

[[nodiscard]] std::string serialize(const ShellConfig& config);

}  // namespace halvoris::config::writer
