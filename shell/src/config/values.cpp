/*
 * Converts single TOML nodes into typed settings values and words the error when a node does not
 * fit. Scalars and names are read straight from the node. Dock and grid entries take two steps:
 * collect_entry checks the tag and copies the rest into a Buffered tree, then take_fields picks
 * the fields out of that copy. Errors start in fail with neither path nor position, and callers
 * add these through the key path and locate. The wording helpers are shared, so a buffered value
 * is described in the same words as a live node.
 */
#include "config/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <variant>

#include <fmt/core.h>

namespace halvoris::config::values {
namespace {

// An entry is copied into this tree before its fields are taken, so that a tag error is found before
// any field error, wherever the keys stand.
struct Buffered {
  // Selects which of the members below holds the value; the others keep their defaults.
  enum class Kind { Text, Integer, Float, Boolean, List, Map };
  Kind kind = Kind::Map;
  std::string text;
  std::int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::vector<Buffered> items;    // List elements, or Map values
  std::vector<std::string> keys;  // Map keys, parallel to items
};

// Copies a node and everything below it, recursively. Source positions are not kept, so errors
// found later in the copy have to be placed by a caller that still has the node.
Buffered buffer(const toml::node& n) {
  Buffered b;
  switch (n.type()) {
    case toml::node_type::string:
      b.kind = Buffered::Kind::Text;
      b.text = *n.value<std::string>();
      break;
    case toml::node_type::integer:
      b.kind = Buffered::Kind::Integer;
      b.integer = *n.value<std::int64_t>();
      break;
    case toml::node_type::floating_point:
      b.kind = Buffered::Kind::Float;
      b.number = *n.value<double>();
      break;
    case toml::node_type::boolean:
      b.kind = Buffered::Kind::Boolean;
      b.boolean = *n.value<bool>();
      break;
    case toml::node_type::array:
      b.kind = Buffered::Kind::List;
      for (const toml::node& e : *n.as_array()) b.items.push_back(buffer(e));
      break;
    case toml::node_type::table:
      b.kind = Buffered::Kind::Map;
      // `keys` and `items` are pushed in pairs and in document order, so index i means the same
      // entry in both and take_fields meets the fields as they were written.
      for (const Entry& kv : in_document_order(*n.as_table())) {
        b.keys.emplace_back(kv.key->str());
        b.items.push_back(buffer(*kv.value));
      }
      break;
    default: {  // a date, time or date-time: a one-entry map, never a field value
      b.kind = Buffered::Kind::Map;
      // Since this is a Map, found_buffered calls it `map`, the same word that found uses for a
      // live date or time.
      b.keys.emplace_back("$__toml_private_datetime");
      Buffered text;
      text.kind = Buffered::Kind::Text;
      std::ostringstream s;
      // A node is at most one of the three, so only one of these lines writes.
      if (auto d = n.as_date()) s << *d;
      if (auto t = n.as_time()) s << *t;
      if (auto dt = n.as_date_time()) s << *dt;
      text.text = s.str();
      b.items.push_back(std::move(text));
      break;
    }
  }
  return b;
}

// Quotes text for a message so that it stays on one line and control characters show.
std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string found_integer(std::int64_t v) {
  return fmt::format("integer `{}`", v);
}
std::string found_float(double v) {
  return "floating point `" + plain_float(v, "NaN") + "`";
}
std::string found_bool(bool v) {
  return v ? "boolean `true`" : "boolean `false`";
}

// Must give the same words as found does for a node, so that an error reads alike in both phases.
std::string found_buffered(const Buffered& b) {
  switch (b.kind) {
    case Buffered::Kind::Text:
      return "string " + quote_text(b.text);
    case Buffered::Kind::Integer:
      return found_integer(b.integer);
    case Buffered::Kind::Float:
      return found_float(b.number);
    case Buffered::Kind::Boolean:
      return found_bool(b.boolean);
    case Buffered::Kind::List:
      return "sequence";
    case Buffered::Kind::Map:
      return "map";
  }
  return "map";
}

bool is_datetime(const toml::node& n) {
  return n.is_date() || n.is_time() || n.is_date_time();
}

// Meant for nodes that are neither table nor array; read_name handles those two first, which
// leaves only dates and times for the last line.
std::string_view kind_word(const toml::node& n) {
  if (n.is_string()) return "string";
  if (n.is_integer()) return "integer";
  if (n.is_floating_point()) return "float";
  if (n.is_boolean()) return "boolean";
  return "datetime";
}

std::string join(const std::vector<std::string_view>& names) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

// A name written as a text, or as a one-entry table whose key is the name and whose value is empty.
template <class E>
Result<E> read_name(const toml::node& n, const std::vector<std::string_view>& names) {
  auto match = [&](std::string_view text) -> Result<E> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The index becomes the enumerator, so `names` has to list the names in the order of the
      // enum's values, starting at 0. With light, dark, auto, the text `dark` gives value 1.
      if (text == names[i]) return static_cast<E>(i);
    }
    return fail(fmt::format("unknown variant `{}`, expected {}", text, join(names)));
  };
  if (auto s = n.value<std::string_view>(); s && n.is_string()) return match(*s);
  const toml::table* t = n.as_table();
  if (t == nullptr) return fail("wanted string or table");
  if (t->empty()) return fail("wanted exactly 1 element, found 0 elements");
  if (t->size() > 1) return fail("wanted exactly 1 element, more than 1 element");
  const toml::key* key = nullptr;
  const toml::node* entry = nullptr;
  // The table has exactly one entry at this point, so the loop runs once and merely fetches its
  // key and value.
  for (auto&& [k, v] : *t) key = &k, entry = &v;
  const toml::node& value = *entry;
  auto r = match(key->str());
  if (!r) {
    // An unknown name is placed at the key itself. Because locate keeps the first position,
    // callers further up cannot widen it to the whole table.
    locate(r.error(), key->source());
    return r;
  }
  std::optional<std::string> bad;
  if (const toml::table* vt = value.as_table()) {
    if (!vt->empty()) bad = "expected empty table";
  } else if (const toml::array* va = value.as_array()) {
    // An empty array counts as an empty value too, so both `{ dark = {} }` and `{ dark = [] }`
    // read as dark, while `{ dark = 1 }` fails with `expected table, found integer`.
    if (!va->empty()) bad = is_array_of_tables(value) ? "expected empty array" : "expected empty table";
  } else {
    bad = fmt::format("expected table, found {}", kind_word(value));
  }
  if (bad) {
    Error e{std::move(*bad), {}, std::nullopt};
    locate(e, value.source());
    return std::unexpected(std::move(e));
  }
  return r;
}

// The one tag an entry may carry.
Result<void> check_tag(const toml::node& n) {
  // The tag must be a string holding exactly `app`; case matters, and any other type is a type
  // error.
  if (n.is_string()) {
    const auto text = *n.value<std::string_view>();
    if (text == "app") return {};
    return fail(fmt::format("unknown variant `{}`, expected `app`", text));
  }
  return fail("invalid type: " + found(n) + ", expected variant identifier");
}

// Phase 1: the tag checked, everything else buffered.
Result<Buffered> collect_entry(const toml::node& n, std::string_view enum_name) {
  if (const toml::table* t = n.as_table()) {
    bool tagged = false;
    Buffered fields;
    fields.kind = Buffered::Kind::Map;
    // The fields are only copied here, not checked. An entry with a bad `app_id` ahead of a bad
    // `type` therefore reports the `type`.
    for (const Entry& kv : in_document_order(*t)) {
      if (kv.key->str() == "type") {
        if (auto r = check_tag(*kv.value); !r) {
          // check_tag sees only the value, so the key name is added to the path here.
          r.error().key_path.insert(r.error().key_path.begin(), "type");
          locate(r.error(), kv.value->source());
          return std::unexpected(std::move(r.error()));
        }
        tagged = true;
      } else {
        fields.keys.emplace_back(kv.key->str());
        fields.items.push_back(buffer(*kv.value));
      }
    }
    if (!tagged) return fail("missing field `type`");
    return fields;
  }
  // In the positional form the tag is the first element and the fields follow: `["app", "mail",
  // [0, 1]]` buffers a list of `"mail"` and `[0, 1]`.
  if (const toml::array* a = n.as_array()) {
    if (a->empty()) return fail("missing field `type`");
    if (auto r = check_tag((*a)[0]); !r) {
      locate(r.error(), (*a)[0].source());
      return std::unexpected(std::move(r.error()));
    }
    Buffered rest;
    rest.kind = Buffered::Kind::List;
    for (std::size_t i = 1; i < a->size(); ++i) rest.items.push_back(buffer((*a)[i]));
    return rest;
  }
  // Treated like a table that has no tag, in keeping with buffer, which turns dates and times into
  // maps.
  if (is_datetime(n)) return fail("missing field `type`");
  return fail(fmt::format("invalid type: {}, expected internally tagged enum {}", found(n), enum_name));
}

Result<std::string> read_text(const Buffered& b) {
  if (b.kind == Buffered::Kind::Text) return b.text;
  return fail("invalid type: " + found_buffered(b) + ", expected a string");
}

Result<std::uint32_t> read_coordinate(const Buffered& b) {
  if (b.kind != Buffered::Kind::Integer) return fail("invalid type: " + found_buffered(b) + ", expected u32");
  // The range is checked in 64 bits before narrowing: 4294967295 is accepted, while 4294967296 and
  // -1 are refused instead of wrapping.
  if (b.integer < 0 || b.integer > std::numeric_limits<std::uint32_t>::max()) {
    return fail("invalid value: " + found_integer(b.integer) + ", expected u32");
  }
  return static_cast<std::uint32_t>(b.integer);
}

Result<Cell> read_cell(const Buffered& b) {
  constexpr std::string_view kWanted = "an array of length 2";
  if (b.kind != Buffered::Kind::List)
    return fail(fmt::format("invalid type: {}, expected {}", found_buffered(b), kWanted));
  std::array<std::uint32_t, 2> xy{};
  // Length and content are checked one element at a time, so the earliest problem is reported:
  // `["x"]` fails on the type of its first element, `[3]` with `invalid length 1`.
  for (std::size_t i = 0; i < 2; ++i) {
    if (b.items.size() <= i) return fail(fmt::format("invalid length {}, expected {}", i, kWanted));
    auto c = read_coordinate(b.items[i]);
    if (!c) return std::unexpected(std::move(c.error()));
    xy[i] = *c;
  }
  // Surplus elements are refused only after the first two have been read, and the message gives
  // the full count: `[1, 2, 3]` reports `invalid length 3`.
  if (b.items.size() > 2) {
    return fail(fmt::format("invalid length {}, expected 2 elements in sequence", b.items.size()));
  }
  return Cell{xy[0], xy[1]};
}

// Phase 2 of both entry kinds; `with_cell` tells a grid entry from a dock entry.
Result<GridItem::App> take_fields(const Buffered& b, bool with_cell) {
  // Both stay empty until their field is read, which is how the keyed form tells a missing field
  // from one holding a default value.
  std::optional<std::string> app_id;
  std::optional<Cell> cell;
  if (b.kind == Buffered::Kind::Map) {
    for (std::size_t i = 0; i < b.keys.size(); ++i) {
      if (b.keys[i] == "app_id") {
        auto r = read_text(b.items[i]);
        if (!r) return std::unexpected(std::move(r.error()));
        app_id = std::move(*r);
      } else if (with_cell && b.keys[i] == "cell") {
        auto r = read_cell(b.items[i]);
        if (!r) return std::unexpected(std::move(r.error()));
        cell = *r;
      }
    }
    // Checked after all the keys, with `app_id` first: when both are absent, only `app_id` is
    // reported.
    if (!app_id) return fail("missing field `app_id`");
    if (with_cell && !cell) return fail("missing field `cell`");
    // A dock entry carries a default Cell here, which read_dock_item leaves behind.
    return GridItem::App{std::move(*app_id), cell.value_or(Cell{})};
  }
  const std::string_view short_of = with_cell ? "struct variant GridItem::App with 2 elements"
                                              : "struct variant DockItem::App with 1 element";
  const std::size_t fields = with_cell ? 2 : 1;
  // The tag is already off the list, so the lengths in these messages count the fields alone.
  if (b.items.empty()) return fail(fmt::format("invalid length 0, expected {}", short_of));
  auto id = read_text(b.items[0]);
  if (!id) return std::unexpected(std::move(id.error()));
  if (with_cell) {
    if (b.items.size() < 2) return fail(fmt::format("invalid length 1, expected {}", short_of));
    auto c = read_cell(b.items[1]);
    if (!c) return std::unexpected(std::move(c.error()));
    cell = *c;
  }
  // Unlike extra keys, extra elements are an error: the dock entry `["app", "mail", 5]` buffers
  // two items and reports `invalid length 2, expected 1 element in sequence`.
  if (b.items.size() > fields) {
    return fail(fmt::format("invalid length {}, expected {} element{} in sequence", b.items.size(), fields,
                            fields == 1 ? "" : "s"));
  }
  return GridItem::App{std::move(*id), cell.value_or(Cell{})};
}

}  // namespace

// The result converts to a failed Result of any value type, so every reader can return it
// directly.
std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message), {}, std::nullopt});
}

SourcePosition position_of(const toml::source_region& at) {
  return SourcePosition{at.begin.line, at.begin.column, at.end.line, at.end.column};
}

void locate(Error& e, const toml::source_region& at) {
  if (!e.position && at.begin.line > 0) e.position = position_of(at);
}

// A toml::table iterates by key, not by place in the text, hence the sort on line and then column.
// The entries are pointers into `t`, which must outlive them and not be changed meanwhile.
std::vector<Entry> in_document_order(const toml::table& t) {
  std::vector<Entry> out;
  out.reserve(t.size());
  for (const auto& [key, value] : t) out.push_back(Entry{&key, &value});
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    const auto& pa = a.key->source().begin;
    const auto& pb = b.key->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return out;
}

// True only if there is at least one element and every element is a table written with a header; a
// single inline table or other value makes it false.
bool is_array_of_tables(const toml::node& n) {
  const toml::array* a = n.as_array();
  if (a == nullptr || a->empty()) return false;
  return std::all_of(a->begin(), a->end(), [](const toml::node& e) {
    const toml::table* t = e.as_table();
    return t != nullptr && !t->is_inline();
  });
}

// Writes the shortest digits that read back as the same double, without an exponent and with at
// least one digit after the point. Zero becomes `0.0`, and negative zero keeps its sign.
std::string plain_float(double x, std::string_view nan_text) {
  if (std::isnan(x)) return std::string(nan_text);
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The shortest scientific form of a double takes at most 24 characters, so the buffer cannot run
  // out and `ec` needs no check.
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(end - buf.data()));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // std::from_chars accepts a leading minus but not a plus, and std::to_chars writes exponents
  // such as `e+03`.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    // For 1.5e-07 the digits are `15` and `point` is -6, so six zeros go in between: `0.00000015`.
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // For 1e+03 the digits are `1` and `point` is 4, so three zeros are appended: `1000.0`.
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    // For 1.25e+01 the digits are `125` and `point` is 2, which splits them into `12.5`.
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// Describes a node for an `invalid type` message. Tables, dates and times all reach the default
// and are called `map`.
std::string found(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string:
      return "string " + quote_text(*n.value<std::string_view>());
    case toml::node_type::integer:
      return found_integer(*n.value<std::int64_t>());
    case toml::node_type::floating_point:
      return found_float(*n.value<double>());
    case toml::node_type::boolean:
      return found_bool(*n.value<bool>());
    case toml::node_type::array:
      return "sequence";
    default:
      return "map";
  }
}

// Rounds to the nearest float, keeping the sign of NaN and infinity. The language defines the
// plain cast only within float's range, so larger values are settled before it.
float narrow_to_f32(double x) {
  if (std::isnan(x))
    return std::copysign(std::numeric_limits<float>::quiet_NaN(),
                         static_cast<float>(std::signbit(x) ? -1 : 1));
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest float: from there on, nearest rounding gives infinity.
  const double overflow = kMax + std::ldexp(1.0, 127 - 24);
  // 1e39 becomes infinity and -1e39 negative infinity.
  if (std::fabs(x) >= overflow)
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(x < 0 ? -1 : 1));
  // What remains above the largest float is less than half a step away, so it rounds back to that
  // float.
  if (std::fabs(x) > kMax)
    return x < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(x);
}

Result<std::uint64_t> read_u64(const toml::node& n) {
  if (n.is_integer()) {
    const auto v = *n.value<std::int64_t>();
    // TOML integers are signed 64-bit, so the sign is the only thing to check; every other value
    // fits.
    if (v < 0) return fail("invalid value: " + found_integer(v) + ", expected u64");
    return static_cast<std::uint64_t>(v);
  }
  return fail("invalid type: " + found(n) + ", expected u64");
}

Result<float> read_f32(const toml::node& n) {
  // Whole numbers are accepted, so `50` and `50.0` read the same. Integers too large for a float's
  // 24-bit precision are rounded.
  if (n.is_integer()) return static_cast<float>(*n.value<std::int64_t>());
  if (n.is_floating_point()) return narrow_to_f32(*n.value<double>());
  return fail("invalid type: " + found(n) + ", expected f32");
}

Result<bool> read_bool(const toml::node& n) {
  // There is no conversion from other types: `1` and `"true"` are type errors.
  if (n.is_boolean()) return *n.value<bool>();
  return fail("invalid type: " + found(n) + ", expected a boolean");
}

Result<ThemePreference> read_theme(const toml::node& n) {
  // Keep this list in step with the values of ThemePreference, since read_name casts the index.
  return read_name<ThemePreference>(n, {"light", "dark", "auto"});
}

Result<DisplayMode> read_display_mode(const toml::node& n) {
  // The same holds here: the positions must equal the values of DisplayMode.
  return read_name<DisplayMode>(n, {"mobile", "desktop", "auto"});
}

Result<DockItem> read_dock_item(const toml::node& n) {
  auto b = collect_entry(n, "DockItem");
  if (!b) return std::unexpected(std::move(b.error()));
  auto app = take_fields(*b, false);
  if (!app) return std::unexpected(std::move(app.error()));
  // Only the id moves on; the placeholder cell from take_fields is dropped.
  return DockItem::app(std::move(app->app_id));
}

Result<GridItem> read_grid_item(const toml::node& n) {
  auto b = collect_entry(n, "GridItem");
  if (!b) return std::unexpected(std::move(b.error()));
  // Passing true makes the cell required, so the value returned below holds a cell that was really
  // read.
  auto app = take_fields(*b, true);
  if (!app) return std::unexpected(std::move(app.error()));
  return GridItem{std::move(*app)};
}

}  // namespace halvoris::config::values
