/*
 * Turns a theme document that uses "@name" texts into one without them, working on the JSON in
 * place. `prepass` first checks the top-level tables and gathers them into a colour table and a
 * token table, then resolves colour references inside the tokens, removes the tables from the root
 * and walks what is left. `Resolver` does each walk and keeps a running count of the values that
 * tokens have copied in. The order matters: tokens are finished before the root is walked, so a
 * copied token brings no reference with it. The first error ends the work and may leave the
 * document partly rewritten.
 */
#include "ovk/theme/schema/refs.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

namespace ovk::theme::schema::refs {
namespace {

using nlohmann::json;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Drops every leading '#', so "112233", "#112233" and "##112233" all give the same digits.
std::string_view strip_hashes(std::string_view s) {
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  return s;
}

ThemeError invalid(std::string message) {
  return ThemeError{ThemeError::InvalidColor{std::move(message)}};
}

// Counts the value itself plus everything nested in it: {"a": [1, 2]} gives 4, for the object, the
// array and the two numbers. Keys are not counted.
std::size_t count_values(const json& v) {
  std::size_t n = 1;
  if (v.is_structured())
    for (const auto& element : v) n += count_values(element);
  return n;
}

// Resolves the references of one document and counts what they copy into it.
class Resolver {
 public:
  Resolver(const ColorTable& colors, const TokenTable& tokens) : colors_(colors), tokens_(tokens) {
    // Sizes are taken once here, so a token that is referred to many times is not walked again for
    // each reference.
    for (const auto& [name, value] : tokens) sizes_.emplace(name, count_values(value));
  }

  // Walks depth first and changes only string values; object keys are left alone even if they
  // start with '@'. A replaced element is not entered again, the loop just goes on to its next
  // sibling.
  std::expected<void, ThemeError> resolve(json& value) {
    if (value.is_array()) {
      for (auto& element : value)
        if (auto r = resolve(element); !r) return r;
    } else if (value.is_object()) {
      for (auto& [key, element] : value.items())
        if (auto r = resolve(element); !r) return r;
    } else if (value.is_string()) {
      return resolve_text(value);
    }
    return {};
  }

 private:
  // Replaces one "@" text; the replacement never holds references, so no further pass is needed.
  std::expected<void, ThemeError> resolve_text(json& value) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with('@')) return {};
    std::string_view rest = std::string_view(text).substr(1);
    auto slash = rest.find('/');
    // `text` and `rest` point into `value`, which is overwritten below, so the name and the
    // override are copied out first. Without a slash, `substr` takes the whole rest as the name.
    std::string name(rest.substr(0, slash));
    std::optional<std::string> override;
    if (slash != std::string_view::npos) override = std::string(rest.substr(slash + 1));

    // Tokens are looked up before colours, so a name present in both tables means the token here.
    if (auto t = tokens_.find(name); t != tokens_.end()) {
      if (override)
        return std::unexpected(invalid(
            fmt::format("@{} is a paint/inset token \xE2\x80\x94 alpha override `/{}` is not applicable", name,
                        *override)));
      // Checked before the copy is made, so a hostile document fails before it takes the memory.
      const std::size_t size = sizes_.at(name);
      // `copied_` never exceeds the limit, so the subtraction cannot wrap below zero, as adding
      // first and comparing afterwards might wrap above.
      if (size > kMaxReferencedValues - copied_)
        return std::unexpected(invalid(fmt::format(
            "references to `gradients` and `inset_stacks` copy more than {} values into the document",
            kMaxReferencedValues)));
      copied_ += size;
      value = t->second;
      return {};
    }
    if (auto c = colors_.find(name); c != colors_.end()) {
      std::string_view digits = strip_hashes(c->second);
      if (!override) {
        value = "#" + std::string(digits);
        return {};
      }
      // An override is exactly two hex digits. "@accent/" gives an empty override and fails here,
      // rather than counting as no override.
      if (override->size() != 2 || !std::all_of(override->begin(), override->end(), is_hex))
        return std::unexpected(invalid(fmt::format("@{}/{} (alpha must be two hex digits)", name, *override)));
      // Only the RRGGBB part is kept, so an override replaces an alpha the colour already has:
      // "#112233FF" with "/80" becomes "#11223380".
      value = "#" + std::string(digits.substr(0, 6)) + *override;
      return {};
    }
    return std::unexpected(ThemeError{ThemeError::UnknownReference{std::move(name)}});
  }

  const ColorTable& colors_;
  const TokenTable& tokens_;
  std::map<std::string, std::size_t> sizes_;  // values in each token
  std::size_t copied_ = 0;
};

}  // namespace

std::expected<void, ThemeError> resolve_refs(json& value, const ColorTable& colors,
                                             const TokenTable& tokens) {
  // Each call makes a new `Resolver`, so the copy limit applies per call and not across calls.
  return Resolver(colors, tokens).resolve(value);
}

std::expected<void, ThemeError> prepass(json& root) {
  ColorTable colors;
  TokenTable tokens;
  bool is_table_root = root.is_object() && !root.empty();
  if (is_table_root) {
    if (auto it = root.find("colors"); it != root.end()) {
      if (!it->is_object()) return std::unexpected(invalid("`colors` must be an object"));
      for (auto& [name, v] : it->items()) {
        if (!v.is_string())
          return std::unexpected(invalid(fmt::format("`colors.{}` must be a hex string", name)));
        const auto& text = v.get_ref<const std::string&>();
        std::string_view digits = strip_hashes(text);
        // Eight digits include alpha, six do not; shorter forms such as "#abc" are refused.
        if ((digits.size() != 6 && digits.size() != 8) || !std::all_of(digits.begin(), digits.end(), is_hex))
          return std::unexpected(
              invalid(fmt::format("`colors.{}` = `{}` (expected #RRGGBB or #RRGGBBAA)", name, text)));
        colors.emplace(name, text);
      }
    }
    if (auto it = root.find("gradients"); it != root.end()) {
      if (!it->is_object()) return std::unexpected(invalid("`gradients` must be an object"));
      for (auto& [name, v] : it->items()) {
        if (!v.is_object())
          return std::unexpected(invalid(fmt::format("`gradients.{}` must be paint object", name)));
        tokens.emplace(name, v);
      }
    }
    if (auto it = root.find("inset_stacks"); it != root.end()) {
      if (!it->is_object()) return std::unexpected(invalid("`inset_stacks` must be an object"));
      // All entries are checked for type before one is added, so a wrong type is reported ahead of
      // a name clash.
      for (auto& [name, v] : it->items())
        if (!v.is_array())
          return std::unexpected(
              invalid(fmt::format("`inset_stacks.{}` must be array of inset-shadow definitions", name)));
      for (auto& [name, v] : it->items())
        if (!tokens.emplace(name, v).second)
          return std::unexpected(
              invalid(fmt::format("name `{}` is defined in both `gradients` and `inset_stacks`", name)));
    }
    // Inside a table only colours may be referred to, so no reference can lead back to itself.
    const TokenTable no_tokens;
    // With an empty token table, a token that names another token fails as an unknown reference.
    for (auto& [name, v] : tokens)
      if (auto r = resolve_refs(v, colors, no_tokens); !r) return r;
  }
  if (root.is_object()) {
    // The tables go only after their contents have been gathered, and before the last walk, so
    // that walk covers just the rest of the document.
    root.erase("colors");
    root.erase("gradients");
    root.erase("inset_stacks");
  }
  return resolve_refs(root, colors, tokens);
}

}  // namespace ovk::theme::schema::refs
