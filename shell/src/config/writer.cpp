/*
 * Turns a ShellConfig into TOML text in one pass. serialize walks the sections in a fixed order
 * and appends to a Document, which holds the growing string until take moves it out. An empty list
 * becomes a key with [], a filled one a run of [[...]] tables, so the two forms never meet for one
 * list.
 */
#include "config/writer.hpp"

#include <fmt/core.h>

#include "config/values.hpp"

namespace halvoris::config::writer {
namespace {

std::string toml_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the < 0x20
    // test below; the unsigned copy lets them through unescaped.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{:04X}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Every header but the document's first line follows one empty line.
class Document {
 public:
  void header(std::string_view name) {
    if (!text_.empty()) text_ += '\n';
    text_ += name;
    text_ += '\n';
  }
  // `value` must already be TOML text; nothing is quoted or escaped here.
  void key(std::string_view name, std::string_view value) { text_ += fmt::format("{} = {}\n", name, value); }
  void cell(Cell c) { text_ += fmt::format("cell = [\n    {},\n    {},\n]\n", c.column, c.row); }
  void grid_items(std::string_view header_name, const std::vector<GridItem>& items) {
    for (const GridItem& item : items) {
      header(header_name);
      key("type", "\"app\"");
      key("app_id", toml_string(item.app_id()));
      cell(item.cell());
    }
  }
  [[nodiscard]] std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string boolean(bool b) {
  return b ? "true" : "false";
}

}  // namespace

std::string serialize(const ShellConfig& config) {
  Document doc;
  const ShellSection& s = config.shell;
  doc.header("[shell]");
  doc.key("lock_timeout_secs", std::to_string(s.lock_timeout_secs));
  doc.key("screen_off_timeout_secs", std::to_string(s.screen_off_timeout_secs));
  doc.key("theme", toml_string(toml_name(s.theme)));
  doc.key("swipe_threshold", values::plain_float(static_cast<double>(s.swipe_threshold), "nan"));
  doc.key("splash_timeout_secs", std::to_string(s.splash_timeout_secs));
  doc.key("restore_session", boolean(s.restore_session));

  doc.header("[display]");
  doc.key("mode", toml_string(toml_name(config.display.mode)));

  doc.header("[dock]");
  if (config.dock.items.empty()) doc.key("items", "[]");
  // Has to come before the first [[dock.items]] header, since a key after it would belong to that
  // entry.
  doc.key("always_visible", boolean(config.dock.always_visible));
  for (const DockItem& item : config.dock.items) {
    doc.header("[[dock.items]]");
    doc.key("type", "\"app\"");
    doc.key("app_id", toml_string(item.app_id()));
  }

  if (config.mobile.pages.empty()) {
    doc.header("[mobile]");
    doc.key("pages", "[]");
  }
  for (const Page& page : config.mobile.pages) {
    doc.header("[[mobile.pages]]");
    if (page.items.empty()) doc.key("items", "[]");
    // [[mobile.pages.items]] attaches to the latest [[mobile.pages]] entry, so a page's items must
    // follow its own header.
    doc.grid_items("[[mobile.pages.items]]", page.items);
  }

  if (config.desktop.items.empty()) {
    doc.header("[desktop]");
    doc.key("items", "[]");
  }
  doc.grid_items("[[desktop.items]]", config.desktop.items);
  return doc.take();
}

}  // namespace halvoris::config::writer
