#pragma once
// Building blocks of the typed theme-document reader: value readers for numbers, texts, points, colours
// and enums, and a record reader that handles the object and positional forms with one field table.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ovk/geometry.hpp"
#include "ovk/theme/schema/raw.hpp"

namespace ovk::theme::schema::reader {

using nlohmann::json;
using raw::JsonError;
template <class T>
using Result = std::expected<T, JsonError>;
using Status = std::expected<void, JsonError>;

std::string unexpected_text(const json& v);
JsonError invalid_type(const json& v, std::string_view expected);
JsonError invalid_value(const json& v, std::string_view expected);
JsonError invalid_length(std::size_t n, std::string_view expected);
JsonError missing_field(std::string_view name);
JsonError duplicate_field(std::string_view name);
JsonError unknown_field(std::string_view name, std::span<const std::string_view> expected);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected);
JsonError custom(std::string message);

Result<float> read_f32(const json& v);
Result<std::uint16_t> read_u16(const json& v);
Result<std::string> read_string(const json& v);
Result<std::optional<std::string>> read_opt_string(const json& v);  // null is absent
Result<Point> read_point(const json& v);
Result<Color> read_color(const json& v);  // a colour text, parsed

// An enum value: the variant's name as text, or an object whose one key is the name holding null (or,
// when `empty_object_is_unit`, an empty object). Gives the variant's index in `names`.
Result<std::size_t> read_enum_index(const json& v, std::span<const std::string_view> names,
                                    bool empty_object_is_unit);

template <class E>
Result<E> read_enum(const json& v, std::span<const std::string_view> names, bool empty_object_is_unit) {
  auto i = read_enum_index(v, names, empty_object_is_unit);
  if (!i) return std::unexpected(i.error());
  return static_cast<E>(*i);
}

// One key of a record; `read` stores the value into the record being built.
struct Field {
  std::string_view name;
  bool required;
  std::function<Status(const json&)> read;
  std::string_view alias{};
};

enum class UnknownKeys { Reject, Skip };

// What a record is called in errors ("struct RawShadow"). A positional form that is too short names the
// record with its field count ("struct RawShadow with 5 elements"), counted from the field table so that a
// field added to the table cannot leave the text behind.
struct Record {
  std::string_view expecting;
  UnknownKeys unknown = UnknownKeys::Reject;
  bool positional = true;
};

using Entries = std::vector<std::pair<std::string_view, const json*>>;

// Reads an object's entries (already in ascending key order) by the object form.
Status read_entries(const Entries& entries, const Record& record, std::span<Field> fields);
// Reads array elements by the positional form.
Status read_elements(std::span<const json* const> elements, const Record& record, std::span<Field> fields);
// Reads a whole value: an object by the object form, an array by the positional form.
Status read_record(const json& v, const Record& record, std::span<Field> fields);

Entries entries_of(const json& object);

template <class T, class F>
Result<std::vector<T>> read_list(const json& v, F&& read_one) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    Result<T> r = read_one(element);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

template <class T, class F>
Result<std::map<std::string, T>> read_map(const json& v, F&& read_one) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  std::map<std::string, T> out;
  for (const auto& [key, element] : v.items()) {
    Result<T> r = read_one(element);
    if (!r) return std::unexpected(r.error());
    out.emplace(key, std::move(*r));
  }
  return out;
}

// Field readers that store into `out`.
template <class T, class F>
std::function<Status(const json&)> into(T& out, F&& read_value) {
  return [&out, read_value](const json& v) -> Status {
    auto r = read_value(v);
    if (!r) return std::unexpected(r.error());
    out = std::move(*r);
    return {};
  };
}

}  // namespace ovk::theme::schema::reader
