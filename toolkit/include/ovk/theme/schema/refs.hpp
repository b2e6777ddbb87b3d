#pragma once
// The named tables `colors`, `gradients` and `inset_stacks`, and "@" references to them.
#include <cstddef>
#include <expected>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ovk/theme/error.hpp"

namespace ovk::theme::schema::refs {

using ColorTable = std::map<std::string, std::string>;     // name -> colour text as written
using TokenTable = std::map<std::string, nlohmann::json>;  // name -> gradient object or inset stack

// How many JSON values (objects, arrays and their members, texts, numbers...) the references of one
// document may copy into it from `gradients` and `inset_stacks`. A table entry cannot refer to another,
// so a document grows only by these copies, but without a bound a small file of references to one long
// gradient grows past any memory. The shipped theme copies a few dozen.
inline constexpr std::size_t kMaxReferencedValues = 1'000'000;

// Replaces every reference inside `value`; fails once the copies would pass kMaxReferencedValues.
std::expected<void, ThemeError> resolve_refs(nlohmann::json& value, const ColorTable& colors,
                                             const TokenTable& tokens);

// Takes the three tables out of the parsed root and resolves every reference left in it.
std::expected<void, ThemeError> prepass(nlohmann::json& root);

}  // namespace ovk::theme::schema::refs
