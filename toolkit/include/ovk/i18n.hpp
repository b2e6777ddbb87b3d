#pragma once
// The toolkit's own texts (text context menu, month and weekday names) in seven locales, looked up in the
// process-wide interface locale at the moment they are drawn.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovk::i18n {

using Texts = std::map<std::string, std::string, std::less<>>;
using Catalogue = std::map<std::string, Texts, std::less<>>;

// The catalogue, locale tag to key to text: built once on the first use by any thread, never changed.
[[nodiscard]] const Catalogue& translations();

// The text of `key` for `tag`: the exact tag; else the tag cut at its last '-' (and a trailing "-x" removed)
// as long as it has one; else English. Nothing when no locale has the key.
[[nodiscard]] std::optional<std::string> translate(std::string_view tag, std::string_view key);

// `translate` in the current interface locale; the key itself when nothing has it.
[[nodiscard]] std::string tr(std::string_view key);

// The interface locale, "en" until the application sets it at start. Readers on any thread see either the old
// or the new tag, never a torn one.
[[nodiscard]] std::shared_ptr<const std::string> ui_locale();
void set_ui_locale(std::string tag);

}  // namespace ovk::i18n
