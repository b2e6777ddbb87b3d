/*
 * Finds interface texts by locale tag and key in a catalogue built once from a compiled-in table.
 * A key the tag itself does not have is looked for under ever shorter forms of the tag and then in
 * English; tr adds the last resort, the key itself. The current tag sits in an atomic shared
 * pointer to a constant string, so a reader keeps the tag it loaded while another thread sets a
 * new one.
 */
#include "ovk/i18n.hpp"

#include <array>
#include <atomic>
#include <utility>

namespace ovk::i18n {
namespace {

constexpr std::array<const char*, 7> kLocales = {"de", "en", "es", "fr", "it", "pt", "pt_BR"};

// A row with fewer than seven texts still compiles: the rest become null pointers, which must not
// reach a string. A new locale therefore needs both array sizes raised and a text added to each
// row.
struct Row {
  const char* key;
  std::array<const char*, 7> texts;  // in the order of kLocales
};

// clang-format off
constexpr Row kRows[] = {
    {"context_menu.copy",       {"Kopieren", "Copy", "Copiar", "Copier", "Copia", "Copiar", "Copiar"}},
    {"context_menu.cut",        {"Ausschneiden", "Cut", "Cortar", "Couper", "Taglia", "Cortar", "Recortar"}},
    {"context_menu.paste",      {"Einfügen", "Paste", "Pegar", "Coller", "Incolla", "Colar", "Colar"}},
    {"context_menu.delete",     {"Löschen", "Delete", "Borrar", "Supprimer", "Elimina", "Eliminar", "Excluir"}},
    {"date_picker.month_1",     {"Januar", "January", "Enero", "Janvier", "Gennaio", "Janeiro", "Janeiro"}},
    {"date_picker.month_2",     {"Februar", "February", "Febrero", "Février", "Febbraio", "Fevereiro", "Fevereiro"}},
    {"date_picker.month_3",     {"März", "March", "Marzo", "Mars", "Marzo", "Março", "Março"}},
    {"date_picker.month_4",     {"April", "April", "Abril", "Avril", "Aprile", "Abril", "Abril"}},
    {"date_picker.month_5",     {"Mai", "May", "Mayo", "Mai", "Maggio", "Maio", "Maio"}},
    {"date_picker.month_6",     {"Juni", "June", "Junio", "Juin", "Giugno", "Junho", "Junho"}},
    {"date_picker.month_7",     {"Juli", "July", "Julio", "Juillet", "Luglio", "Julho", "Julho"}},
    {"date_picker.month_8",     {"August", "August", "Agosto", "Août", "Agosto", "Agosto", "Agosto"}},
    {"date_picker.month_9",     {"September", "September", "Septiembre", "Septembre", "Settembre", "Setembro", "Setembro"}},
    {"date_picker.month_10",    {"Oktober", "October", "Octubre", "Octobre", "Ottobre", "Outubro", "Outubro"}},
    {"date_picker.month_11",    {"November", "November", "Noviembre", "Novembre", "Novembre", "Novembro", "Novembro"}},
    {"date_picker.month_12",    {"Dezember", "December", "Diciembre", "Décembre", "Dicembre", "Dezembro", "Dezembro"}},
    {"date_picker.dow_short_0", {"S", "S", "D", "D", "D", "D", "D"}},
    {"date_picker.dow_short_1", {"M", "M", "L", "L", "L", "S", "S"}},
    {"date_picker.dow_short_2", {"D", "T", "M", "M", "M", "T", "T"}},
    {"date_picker.dow_short_3", {"M", "W", "X", "M", "M", "Q", "Q"}},
    {"date_picker.dow_short_4", {"D", "T", "J", "J", "G", "Q", "Q"}},
    {"date_picker.dow_short_5", {"F", "F", "V", "V", "V", "S", "S"}},
    {"date_picker.dow_short_6", {"S", "S", "S", "S", "S", "S", "S"}},
};
// clang-format on

Catalogue build_translations() {
  Catalogue c;
  for (std::size_t l = 0; l < kLocales.size(); ++l) {
    // One index picks both the locale and the column: 0 gives "de" and, for "context_menu.copy",
    // "Kopieren".
    Texts& texts = c[kLocales[l]];
    for (const Row& row : kRows) texts.emplace(row.key, row.texts[l]);
  }
  return c;
}

// Tries exactly this tag, with no fallback; an unknown tag and an unknown key both give nullopt.
std::optional<std::string> lookup(const Catalogue& c, std::string_view tag, std::string_view key) {
  auto locale = c.find(tag);
  if (locale == c.end()) return std::nullopt;
  auto text = locale->second.find(key);
  if (text == locale->second.end()) return std::nullopt;
  return text->second;
}

// Built on first use with "en", and set_ui_locale stores only fresh strings, so the pointer is
// never null and tr can dereference it unchecked.
std::atomic<std::shared_ptr<const std::string>>& locale_slot() {
  static std::atomic<std::shared_ptr<const std::string>> slot{std::make_shared<const std::string>("en")};
  return slot;
}

}  // namespace

const Catalogue& translations() {
  // A function-local static: concurrent first lookups wait for the one that builds it.
  static const Catalogue catalogue = build_translations();
  return catalogue;
}

// Falls back per key, not per locale. "de-CH-x-foo" is tried whole, then as "de-CH" once the
// trailing "-x" is gone, then as "de", which has texts.
std::optional<std::string> translate(std::string_view tag, std::string_view key) {
  const Catalogue& c = translations();
  if (auto text = lookup(c, tag, key)) return text;
  std::string_view t = tag;
  while (true) {
    auto dash = t.rfind('-');
    // No dash left means the shortest form has been tried; a plain "ja" goes straight to English.
    if (dash == std::string_view::npos) break;
    t = t.substr(0, dash);
    // A private-use marker left at the end ("de-x" of "de-x-foo") names no language.
    while (t.ends_with("-x")) t.remove_suffix(2);
    if (auto text = lookup(c, t, key)) return text;
  }
  return lookup(c, "en", key);
}

std::string tr(std::string_view key) {
  // Holding the pointer keeps the string alive while translate works on views into it.
  std::shared_ptr<const std::string> tag = ui_locale();
  if (auto text = translate(*tag, key)) return std::move(*text);
  return std::string(key);
}

std::shared_ptr<const std::string> ui_locale() {
  return locale_slot().load();
}

// The tag is not checked: one without texts shows up only as English in later lookups.
void set_ui_locale(std::string tag) {
  locale_slot().store(std::make_shared<const std::string>(std::move(tag)));
}

}  // namespace ovk::i18n
