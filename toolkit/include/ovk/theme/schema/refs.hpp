#pragma once
// The named tables `colors`, `gradients` and `inset_stacks`, and "@" references to them.
#include <expected>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ovk/theme/error.hpp"

namespace ovk::theme::schema::refs {

using ColorTable = std::map<std::string, std::string>;     // name -> colour text as written
using TokenTable = std::map<std::string, nlohmann::json>;  // name -> gradient object or inset stack

// Replaces every reference inside `value`.
std::expected<void, ThemeError> resolve_refs(nlohmann::json& value, const ColorTable& colors,
                                             const TokenTable& tokens);

// Takes the three tables out of the parsed root and resolves every reference left in it.
std::expected<void, ThemeError> prepass(nlohmann::json& root);

}  // namespace ovk::theme::schema::refs
