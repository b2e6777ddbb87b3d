/*
 * Reads JSON values into typed fields and words the errors for those that do not fit. A caller
 * describes a record as a table of fields; `read_record` sends an object through `read_entries`,
 * which matches by key, and an array through `read_elements`, which matches by position. Both call
 * the fields' own readers, which write into the caller's record. The first error ends the read and
 * may leave that record partly filled, so its contents count just on success.
 */
#include "theme/schema/reader.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "ovk/theme/schema/color.hpp"

namespace ovk::theme::schema::reader {
namespace {

// Words the list of accepted names by its length: two give "`a` or `b`", three give "one of `a`,
// `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  if (names.empty()) return "there are no fields";
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) s += fmt::format("{}`{}`", i ? ", " : "", names[i]);
  return s;
}

std::string float_text(double d) {
  // Whole numbers keep one decimal, so 3.0 is shown as `3.0` and cannot be mistaken for an
  // integer. From 1e16 on the general format takes over and avoids long rows of digits.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) return fmt::format("{:.1f}", d);
  return fmt::format("{}", d);
}

// "struct RawShadow with 5 elements": the record with the number of entries its field table has.
std::string length_text(const Record& record, std::span<const Field> fields) {
  return fmt::format("{} with {} element{}", record.expecting, fields.size(), fields.size() == 1 ? "" : "s");
}

}  // namespace

std::string unexpected_text(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case json::value_t::string:
      // `dump` adds the quotes and escapes control characters, so the string stays on one line in
      // the message.
      return fmt::format("string {}", json(v).dump());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For a value of the wrong JSON type; `invalid_value` is for one of a fitting type whose content
// is not acceptable. The text 400 as a weight is the first case, the number 70000 the second.
JsonError invalid_type(const json& v, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", unexpected_text(v), expected)};
}
JsonError invalid_value(const json& v, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", unexpected_text(v), expected)};
}
JsonError invalid_length(std::size_t n, std::string_view expected) {
  return {fmt::format("invalid length {}, expected {}", n, expected)};
}
JsonError missing_field(std::string_view name) {
  return {fmt::format("missing field `{}`", name)};
}
JsonError duplicate_field(std::string_view name) {
  return {fmt::format("duplicate field `{}`", name)};
}
JsonError unknown_field(std::string_view name, std::span<const std::string_view> expected) {
  return {fmt::format("unknown field `{}`, expected {}", name, one_of(expected))};
}
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  return {fmt::format("unknown variant `{}`, expected {}", name, one_of(expected))};
}
JsonError custom(std::string message) {
  return {std::move(message)};
}

// Integers are accepted as well. The result is not checked for being finite; a caller that needs
// this tests it, as `read_stop_pos` does.
Result<float> read_f32(const json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
  return static_cast<float>(v.get<double>());
}

Result<std::uint16_t> read_u16(const json& v) {
  // Signed and unsigned integers are stored as different kinds, so both are handled, with 65535 as
  // the upper limit. A number stored as floating point, such as 400.0, is refused as the wrong
  // type.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint16_t>::max()) return std::unexpected(invalid_value(v, "u16"));
    return static_cast<std::uint16_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || n > std::numeric_limits<std::uint16_t>::max())
      return std::unexpected(invalid_value(v, "u16"));
    return static_cast<std::uint16_t>(n);
  }
  return std::unexpected(invalid_type(v, "u16"));
}

Result<std::string> read_string(const json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<std::optional<std::string>> read_opt_string(const json& v) {
  // Null succeeds with an empty optional, which differs from an empty string.
  if (v.is_null()) return std::optional<std::string>{};
  auto s = read_string(v);
  if (!s) return std::unexpected(s.error());
  return std::optional<std::string>(std::move(*s));
}

Result<Point> read_point(const json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "an array of length 2"));
  // Too few elements are reported before any is read, too many after both have been read. So
  // `[1,"a",3]` complains about the string and `[1,2,3]` about the length.
  if (v.size() < 2) return std::unexpected(invalid_length(v.size(), "an array of length 2"));
  auto x = read_f32(v[0]);
  if (!x) return std::unexpected(x.error());
  auto y = read_f32(v[1]);
  if (!y) return std::unexpected(y.error());
  if (v.size() > 2) return std::unexpected(invalid_length(v.size(), "2 elements in array"));
  return Point{*x, *y};
}

Result<Color> read_color(const json& v) {
  auto s = read_string(v);
  if (!s) return std::unexpected(s.error());
  auto c = parse_color(*s);
  // The message of `parse_color` is complete in itself and goes through unchanged.
  if (!c) return std::unexpected(custom(std::move(c.error())));
  return *c;
}

// Returns the position of the name in `names`. The name comes as a string or as the single key of
// an object whose value carries nothing, such as `{"italic":null}`.
Result<std::size_t> read_enum_index(const json& v, std::span<const std::string_view> names,
                                    bool empty_object_is_unit) {
  auto index_of = [&](const std::string& name) -> Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::unexpected(unknown_variant(name, names));
  };
  if (v.is_string()) return index_of(v.get_ref<const std::string&>());
  if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(invalid_value(v, "map with a single key"));
    auto it = v.begin();
    auto i = index_of(it.key());
    // An unknown name is reported before the payload is looked at.
    if (!i) return i;
    const json& payload = it.value();
    // An empty object counts as no payload just where the caller allows it.
    bool unit = payload.is_null() || (empty_object_is_unit && payload.is_object() && payload.empty());
    if (!unit) return std::unexpected(invalid_type(payload, "unit variant"));
    return i;
  }
  return std::unexpected(invalid_type(v, "string or map"));
}

// The entries point to the values inside `object` and do not copy them, so it has to outlive the
// result.
Entries entries_of(const json& object) {
  Entries out;
  out.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) out.emplace_back(it.key(), &it.value());
  return out;
}

Status read_entries(const Entries& entries, const Record& record, std::span<Field> fields) {
  // One flag per field, used for finding duplicates during the loop and missing fields after it.
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, value] : entries) {
    std::size_t i = 0;
    // An empty alias means there is none; without that test, an empty key would match any field
    // that has no alias.
    while (i < fields.size() && fields[i].name != key && (fields[i].alias.empty() || fields[i].alias != key))
      ++i;
    if (i == fields.size()) {
      if (record.unknown == UnknownKeys::Skip) continue;
      std::vector<std::string_view> names;
      for (const auto& f : fields) {
        // Aliases are listed too, so the message names all the keys that would have been accepted.
        names.push_back(f.name);
        if (!f.alias.empty()) names.push_back(f.alias);
      }
      return std::unexpected(unknown_field(key, names));
    }
    // Also catches one field given under two names: `pos` together with `position` sets the same
    // flag twice.
    if (seen[i]) return std::unexpected(duplicate_field(fields[i].name));
    seen[i] = true;
    if (auto r = fields[i].read(*value); !r) return r;
  }
  // Missing fields are looked for last, so a bad value in a key that is present is reported first.
  // Optional fields that were absent keep what the record started with.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && !seen[i]) return std::unexpected(missing_field(fields[i].name));
  return {};
}

Status read_elements(std::span<const json* const> elements, const Record& record, std::span<Field> fields) {
  // Reads the part where elements and fields overlap; what is left on either side is judged below.
  std::size_t n = std::min(elements.size(), fields.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto r = fields[i].read(*elements[i]); !r) return r;
  // Too short an array is fine if the fields left are optional. A shadow with 3 elements lacks its
  // colour and fails with "invalid length 3, expected struct RawShadow with 5 elements"; with 4 it
  // lacks just the blend mode and passes.
  for (std::size_t i = n; i < fields.size(); ++i)
    if (fields[i].required)
      return std::unexpected(invalid_length(elements.size(), length_text(record, fields)));
  // Extra elements are an error, but one reported after the known fields have been read.
  if (elements.size() > fields.size())
    return std::unexpected(invalid_length(elements.size(), "fewer elements in array"));
  return {};
}

Status read_record(const json& v, const Record& record, std::span<Field> fields) {
  if (v.is_object()) return read_entries(entries_of(v), record, fields);
  // A record that does not allow the array form falls through to the type error, as any other JSON
  // type does.
  if (v.is_array() && record.positional) {
    std::vector<const json*> elements;
    elements.reserve(v.size());
    for (const auto& e : v) elements.push_back(&e);
    return read_elements(elements, record, fields);
  }
  return std::unexpected(invalid_type(v, record.expecting));
}

}  // namespace ovk::theme::schema::reader
