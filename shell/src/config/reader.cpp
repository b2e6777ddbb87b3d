/*
 * Turns settings text into a ShellConfig, or into the first error met together with its printable
 * form. The text is parsed into a TOML document, whose top-level keys are matched in document
 * order against a table of Field entries; each of those runs a section reader that does the same
 * one level down through read_table. The values reader functions convert single nodes. An error
 * picks up key names and a position on its way back up, and finish then renders it against the
 * same text. Every Field list refers to the object being filled, so it is built and used within
 * one call.
 */
#include "config/reader.hpp"

#include <functional>
#include <span>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "config/values.hpp"

namespace halvoris::config::reader {
namespace {

using values::Error;
using values::Result;

// One key of a table and what reading its value does to the table being filled.
struct Field {
  // Matched exactly against the document key; the positional form ignores it for matching and uses
  // it only in error paths.
  std::string_view name;
  std::function<Result<void>(const toml::node&)> read;
};

// Joins a value reader to the place its result goes. The returned function holds `target` by
// reference, so it must not outlive the object being filled. The target is assigned only after a
// successful read, so a failed one leaves the default in place.
template <class T, class R>
std::function<Result<void>(const toml::node&)> into(T& target, R reader) {
  return [&target, reader](const toml::node& n) -> Result<void> {
    auto r = reader(n);
    if (!r) return std::unexpected(std::move(r.error()));
    target = std::move(*r);
    return {};
  };
}

Result<void> read_field(const Field& f, const toml::node& value) {
  auto r = f.read(value);
  if (!r) {
    // Errors travel from the inside out, so each level puts its own name in front: a bad dock list
    // first gets `items`, then `dock`, giving the path dock, items.
    r.error().key_path.insert(r.error().key_path.begin(), std::string(f.name));
    // This fills in a position only if a deeper level has not set one, so the most exact place
    // wins.
    values::locate(r.error(), value.source());
  }
  return r;
}

// A value read as one of the settings tables: keyed when it is a table, positional when it is an array,
// all defaults for a datetime, and a type error for anything else. Unknown keys are skipped.
Result<void> read_table(const toml::node& value, std::string_view wanted, std::span<const Field> fields) {
  if (const toml::table* t = value.as_table()) {
    // Document order makes the reported error the one standing first in the text, whatever order
    // the table iterates in.
    for (const values::Entry& kv : values::in_document_order(*t)) {
      for (const Field& f : fields) {
        if (kv.key->str() != f.name) continue;
        if (auto r = read_field(f, *kv.value); !r) return r;
        break;
      }
    }
    return {};
  }
  if (const toml::array* a = value.as_array()) {
    // Elements map to fields by index. A short array leaves the later fields at their defaults and
    // surplus elements are not looked at: `shell = [300, 60]` sets lock_timeout_secs to 300 and
    // screen_off_timeout_secs to 60.
    for (std::size_t i = 0; i < a->size() && i < fields.size(); ++i) {
      if (auto r = read_field(fields[i], (*a)[i]); !r) return r;
    }
    return {};
  }
  if (value.is_date() || value.is_time() || value.is_date_time()) return {};
  return values::fail(fmt::format("invalid type: {}, expected {}", values::found(value), wanted));
}

Result<void> read_shell(ShellSection& s, const toml::node& n) {
  // The order here is part of the format, because read_table assigns array elements by it.
  // Inserting a field in the middle changes what existing positional settings mean.
  const Field fields[] = {
      {"lock_timeout_secs", into(s.lock_timeout_secs, values::read_u64)},
      {"screen_off_timeout_secs", into(s.screen_off_timeout_secs, values::read_u64)},
      {"theme", into(s.theme, values::read_theme)},
      {"swipe_threshold", into(s.swipe_threshold, values::read_f32)},
      {"splash_timeout_secs", into(s.splash_timeout_secs, values::read_u64)},
      {"restore_session", into(s.restore_session, values::read_bool)},
  };
  return read_table(n, "struct ShellSection", fields);
}

Result<void> read_display(DisplayConfig& d, const toml::node& n) {
  const Field fields[] = {{"mode", into(d.mode, values::read_display_mode)}};
  return read_table(n, "struct DisplayConfig", fields);
}

Result<std::vector<DockItem>> read_dock_items(const toml::node& n) {
  return values::read_list<DockItem>(n, values::read_dock_item);
}

Result<std::vector<GridItem>> read_grid_items(const toml::node& n) {
  return values::read_list<GridItem>(n, values::read_grid_item);
}

Result<Page> read_page(const toml::node& n) {
  Page page;
  // The field refers to the local `page`, which is returned only after read_table has finished
  // with it.
  const Field fields[] = {{"items", into(page.items, read_grid_items)}};
  if (auto r = read_table(n, "struct Page", fields); !r) return std::unexpected(std::move(r.error()));
  return page;
}

Result<void> read_dock(DockConfig& d, const toml::node& n) {
  const Field fields[] = {
      {"items", into(d.items, read_dock_items)},
      {"always_visible", into(d.always_visible, values::read_bool)},
  };
  return read_table(n, "struct DockConfig", fields);
}

Result<void> read_mobile(MobileConfig& m, const toml::node& n) {
  auto pages = [](const toml::node& v) { return values::read_list<Page>(v, read_page); };
  const Field fields[] = {{"pages", into(m.pages, pages)}};
  return read_table(n, "struct MobileConfig", fields);
}

Result<void> read_desktop(DesktopConfig& d, const toml::node& n) {
  const Field fields[] = {{"items", into(d.items, read_grid_items)}};
  return read_table(n, "struct DesktopConfig", fields);
}

// Characters (code points) of UTF-8 text, for placing the marks under a column.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9 count
    // as one character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Lines count from 1. The result is a view into `text` without its line ending, LF or CRLF, and is
// empty when the text has fewer lines.
std::string_view line_of(std::string_view text, std::uint32_t line) {
  std::size_t start = 0;
  for (std::uint32_t l = 1; l < line; ++l) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::string_view rest = text.substr(start);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

ConfigError finish(std::string_view text, Error e) {
  ConfigError out{std::move(e.message), std::move(e.key_path), e.position, {}};
  // With no position there is no source line to show, so the key path, joined with dots, tells the
  // reader where to look.
  if (!out.position) {
    std::string path;
    for (const auto& k : out.key_path) path += (path.empty() ? "" : ".") + k;
    out.display = out.message + "\nin " + path + "\n";
    return out;
  }
  const SourcePosition& p = *out.position;
  const std::string_view source_line = line_of(text, p.line);
  const std::size_t width = code_points(source_line);
  // Keeps `column - 1` below from wrapping around when the column is 0.
  const std::size_t column = p.column > 0 ? p.column : 1;
  std::size_t marks = 1;
  if (p.end_line == p.line && p.end_column > p.column) {
    // A region within one line is marked exactly: columns 5 to 8 give three marks.
    marks = p.end_column - p.column;
  } else if (width >= column) {
    // Otherwise the marks run to the end of the first line: column 4 of a 10-character line gets
    // 7. A column past the end of the line keeps the single mark.
    marks = width - column + 1;
  }
  const std::string number = std::to_string(p.line);
  const std::string gutter(number.size(), ' ');
  out.display = fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}{}\n{}\n", p.line,
                            p.column, gutter, number, source_line, gutter, std::string(column - 1, ' '),
                            std::string(marks, '^'), out.message);
  return out;
}

}  // namespace

std::expected<ShellConfig, ConfigError> read(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // `text` itself is shortened, so the parser and finish both work on the same view and their
  // lines and columns agree.
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());

  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    Error err{std::string(e.description()), {}, values::position_of(e.source())};
    err.position->end_line = err.position->line;  // the grammar error marks one character
    err.position->end_column = err.position->column + 1;
    return std::unexpected(finish(text, std::move(err)));
  }

  ShellConfig config;
  // Each section reader fills its part of `config` in place, and sections absent from the document
  // keep their defaults.
  const Field fields[] = {
      {"shell", [&](const toml::node& n) { return read_shell(config.shell, n); }},
      {"display", [&](const toml::node& n) { return read_display(config.display, n); }},
      {"dock", [&](const toml::node& n) { return read_dock(config.dock, n); }},
      {"mobile", [&](const toml::node& n) { return read_mobile(config.mobile, n); }},
      {"desktop", [&](const toml::node& n) { return read_desktop(config.desktop, n); }},
  };
  // The entries point into `doc`, which therefore has to stay alive and unchanged throughout the
  // loop.
  for (const values::Entry& kv : values::in_document_order(doc)) {
    for (const Field& f : fields) {
      if (kv.key->str() != f.name) continue;
      // The first failure ends the reading, and the partly filled `config` is dropped with it.
      if (auto r = read_field(f, *kv.value); !r) return std::unexpected(finish(text, std::move(r.error())));
      break;
    }
  }
  return config;
}

}  // namespace halvoris::config::reader
