// Reading of one slot value of a mode's `slots` map, and of the paints, stops, shadows and typography
// inside it.
#include <algorithm>
#include <array>
#include <cmath>

#include "ovk/theme/schema/raw.hpp"
#include "theme/schema/raw_parts.hpp"
#include "theme/schema/reader.hpp"

namespace ovk::theme::schema::raw {
namespace {

using namespace reader;  // NOLINT: this file is the reader's own client

// As with the other enum name tables, the position of a name is what selects the enumerator, so a
// new name must go where its enumerator stands.
constexpr std::array<std::string_view, 3> kSpaces{"srgb", "linear-rgb", "oklab"};
constexpr std::array<std::string_view, 5> kBlends{"normal", "plus-lighter", "overlay", "multiply", "screen"};
constexpr std::array<std::string_view, 4> kTransforms{"none", "uppercase", "lowercase", "capitalize"};
constexpr std::array<std::string_view, 3> kDecorations{"none", "underline", "strikethrough"};
// The positions are the cases of the switch in `read_paint`, and a document may also give them as
// numbers. Reordering would change the meaning of numeric tags.
constexpr std::array<std::string_view, 3> kPaintTags{"solid", "linear", "radial"};
// The positions are the cases of the switch in `read_slot_value`; keep the two in step.
constexpr std::array<std::string_view, 6> kSlotTags{"color",   "linear",  "radial",
                                                    "shadows", "surface", "typography"};

// The final `true` also admits the object form with an empty payload, `{"oklab":{}}`, next to
// `"oklab"` and `{"oklab":null}`.
Result<GradientSpace> read_space(const json& v) {
  return read_enum<GradientSpace>(v, kSpaces, true);
}

// A stop position must be a finite number: sampling sorts stops by it.
Result<float> read_stop_pos(const json& v) {
  auto f = read_f32(v);
  // `read_f32` narrows from double without a range check, so a number such as 1e39 can arrive as
  // infinity.
  if (f && !std::isfinite(*f)) return std::unexpected(invalid_value(v, "a finite f32"));
  return f;
}

Result<ColorStop> read_stop(const json& v) {
  ColorStop s;
  std::array fields{
      Field{"pos", true, into(s.pos, read_stop_pos), "position"},
      Field{"color", true, into(s.color, read_color)},
  };
  if (auto r = read_record(v, {"struct RawColorStop"}, fields); !r) return std::unexpected(r.error());
  return s;
}

Result<std::vector<ColorStop>> read_stops(const json& v) {
  return read_list<ColorStop>(v, read_stop);
}

// What a tagged record's tag and remaining entries leave for the variant reading.
struct Tagged {
  // Index into the tag table of whichever kind is being read.
  std::size_t tag = 0;
  // Tells which of the two containers below is filled: `entries` for an object, `elements` for an
  // array.
  bool is_object = true;
  // The values are pointers into the JSON that was read, so that JSON has to outlive this struct.
  Entries entries;
  std::vector<const json*> elements;
};

template <class ReadTag>
Result<Tagged> read_tagged(const json& v, std::string_view expecting, ReadTag&& read_tag) {
  // Splits a tagged value into its tag and the rest, unread, because the fields to expect depend
  // on the tag. `{"type":"solid","color":"#fff000"}` gives tag 0 and one entry;
  // `["solid","#fff000"]` gives tag 0 and one element.
  Tagged t;
  if (v.is_object()) {
    bool have_tag = false;
    for (auto it = v.begin(); it != v.end(); ++it) {
      // The tag may stand anywhere among the keys, so the others are gathered until the loop is
      // over.
      if (it.key() == "type") {
        auto tag = read_tag(it.value());
        if (!tag) return std::unexpected(tag.error());
        t.tag = *tag;
        have_tag = true;
      } else {
        t.entries.emplace_back(it.key(), &it.value());
      }
    }
    // Checked after the loop, since a missing tag is known just when all the keys have been seen.
    if (!have_tag) return std::unexpected(missing_field("type"));
    return t;
  }
  if (v.is_array()) {
    if (v.empty()) return std::unexpected(missing_field("type"));
    auto tag = read_tag(v[0]);
    if (!tag) return std::unexpected(tag.error());
    t.tag = *tag;
    t.is_object = false;
    // Element 0 was the tag, so the fields start at index 1.
    for (std::size_t i = 1; i < v.size(); ++i) t.elements.push_back(&v[i]);
    return t;
  }
  return std::unexpected(invalid_type(v, expecting));
}

Status read_variant(const Tagged& t, const Record& record, std::span<Field> fields) {
  return t.is_object ? read_entries(t.entries, record, fields) : read_elements(t.elements, record, fields);
}

// A paint's tag is a name or its index in `kPaintTags`: `"linear"` and `1` mean the same. A slot's
// tag has to be a name.
Result<std::size_t> read_paint_tag(const json& v) {
  if (v.is_string()) return read_enum_index(v, kPaintTags, false);
  // A non-negative number may be stored as signed or unsigned, depending on how the JSON value was
  // made, so both kinds are accepted.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto i = v.get<std::uint64_t>();
    // The bound in the message is written out by hand and has to follow the size of `kPaintTags`.
    if (i >= kPaintTags.size()) return std::unexpected(invalid_value(v, "variant index 0 <= i < 3"));
    return static_cast<std::size_t>(i);
  }
  return std::unexpected(invalid_type(v, "variant identifier"));
}

Result<std::size_t> read_slot_tag(const json& v) {
  // `read_enum_index` would also accept an object with a single key, so other types are turned
  // away first.
  if (!v.is_string()) return std::unexpected(invalid_type(v, "variant identifier"));
  return read_enum_index(v, kSlotTags, false);
}

// A string names a shadow slot and an array is a list of shadows. The name is stored without
// checking that such a slot exists. If the list fails, its own error is dropped for the general
// message below.
Result<RawShadowsRef> read_shadows_ref(const json& v) {
  if (v.is_string()) return RawShadowsRef{RawShadowsRef::Slot{v.get<std::string>()}};
  if (v.is_array()) {
    auto list = read_list<Shadow>(v, read_shadow);
    if (list) return RawShadowsRef{RawShadowsRef::List{std::move(*list)}};
  }
  return std::unexpected(custom("data did not match any variant of untagged enum RawShadowsRef"));
}

Result<LineHeight> read_line_height(const json& v) {
  // `px` is tried before `mul`, and a value that is not a number passes on to the next key:
  // `{"px":"a","mul":1.5}` gives a multiplier of 1.5. A bare number is refused.
  if (v.is_object()) {
    if (auto it = v.find("px"); it != v.end())
      if (auto px = read_f32(*it)) return LineHeight{LineHeight::Px{*px}};
    if (auto it = v.find("mul"); it != v.end())
      if (auto mul = read_f32(*it)) return LineHeight{LineHeight::Multiplier{*mul}};
  }
  return std::unexpected(custom("data did not match any variant of untagged enum RawLineHeight"));
}

// A family is written as an object, `{"ref":"body"}`. The name is returned as text and not looked
// up here.
Result<std::string> read_font_ref(const json& v) {
  std::string ref;
  std::array fields{Field{"ref", true, into(ref, read_string)}};
  if (auto r = read_record(v, {"struct RawFontRef"}, fields); !r) return std::unexpected(r.error());
  return ref;
}

// Surfaces and typography read `meta` first and then their own keys, skipping any others.
Status read_meta_then(const Tagged& t, std::string_view expecting, SlotMetadata& meta,
                      std::span<Field> fields) {
  if (!t.is_object) {
    // `read_tagged` also lets arrays through, but these two kinds have no array form. The original
    // value is not kept in `Tagged`, so an empty array stands in for it to make the message say
    // "sequence".
    static const json kSequence = json::array();
    return std::unexpected(invalid_type(kSequence, expecting));
  }
  Entries rest;
  // `meta` is read in this first pass and the other entries are set aside, so an error in `meta`
  // is reported before an error in the slot's own keys.
  for (const auto& entry : t.entries) {
    if (entry.first == "meta") {
      auto m = read_metadata(*entry.second);
      if (!m) return std::unexpected(m.error());
      meta = std::move(*m);
    } else {
      rest.push_back(entry);
    }
  }
  return read_entries(rest, {expecting, UnknownKeys::Skip, false}, fields);
}

Result<Typography> read_typography(const Tagged& t, SlotMetadata& meta) {
  Typography ty;
  // The fields are bound to the local `ty`, while the metadata goes straight to the caller's
  // `meta`. `color` stays text or unset.
  std::array fields{
      Field{"family", true, into(ty.family_ref, read_font_ref)},
      Field{"weight", true, into(ty.weight, read_u16)},
      Field{"style", false, into(ty.style, [](const json& f) { return read_font_style(f, true); })},
      Field{"size", true, into(ty.size, read_f32)},
      Field{"line_height", true, into(ty.line_height, read_line_height)},
      Field{"letter_spacing", false, into(ty.letter_spacing, read_f32)},
      Field{"transform", false,
            into(ty.transform, [](const json& v) { return read_enum<TextTransform>(v, kTransforms, true); })},
      Field{"decoration", false,
            into(ty.decoration,
                 [](const json& v) { return read_enum<TextDecoration>(v, kDecorations, true); })},
      Field{"color", false, into(ty.color, read_opt_string)},
  };
  if (auto r = read_meta_then(t, "struct variant RawSlot::Typography", meta, fields); !r)
    return std::unexpected(r.error());
  return ty;
}

Result<RawSlot::Surface> read_surface(const Tagged& t, SlotMetadata& meta) {
  RawSlot::Surface s;
  std::array fields{
      Field{"fill", true, into(s.fill, read_paint)},
      Field{"shadows", false,
            [&s](const json& v) -> Status {
              // Null counts as leaving the key out, so `s.shadows` keeps its default.
              // `inset_shadows` below takes a list and cannot name a slot.
              if (v.is_null()) return {};
              auto r = read_shadows_ref(v);
              if (!r) return std::unexpected(r.error());
              s.shadows = std::move(*r);
              return {};
            }},
      Field{"inset_shadows", false, into(s.inset_shadows, read_shadows)},
  };
  if (auto r = read_meta_then(t, "struct variant RawSlot::Surface", meta, fields); !r)
    return std::unexpected(r.error());
  return s;
}

Field meta_field(SlotMetadata& meta) {
  return Field{"meta", false, into(meta, read_metadata)};
}

// A slot's fields are its kind's, then `meta` last (its place in the positional form).
template <std::size_t N>
std::array<Field, N + 1> with_meta(std::array<Field, N> fields, SlotMetadata& meta) {
  // Starts from empty fields and moves the given ones in, leaving the last place for `meta`.
  std::array<Field, N + 1> out{};
  std::move(fields.begin(), fields.end(), out.begin());
  out[N] = meta_field(meta);
  return out;
}

// Gradient paints and gradient slots read the same keys in the same order.
std::array<Field, 3> linear_fields(RawPaint::Linear& p) {
  // The fields write into `p`, so the caller has to keep it in place until the read is done. In
  // the array form the order is angle, space, stops, so the space cannot be skipped although it is
  // optional.
  return {
      Field{"angle_deg", true, into(p.angle_deg, read_f32)},
      Field{"space", false, into(p.space, read_space)},
      Field{"stops", true, into(p.stops, read_stops)},
  };
}

std::array<Field, 4> radial_fields(RawPaint::Radial& p) {
  return {
      Field{"center", true, into(p.center, read_point)},
      Field{"radius", true, into(p.radius, read_f32)},
      Field{"space", false, into(p.space, read_space)},
      Field{"stops", true, into(p.stops, read_stops)},
  };
}

}  // namespace

// The flag decides on `{"italic":{}}` alone; a plain string and `{"italic":null}` are accepted
// with either value.
Result<FontStyle> read_font_style(const json& v, bool empty_object_is_unit) {
  static constexpr std::array<std::string_view, 2> kStyles{"normal", "italic"};
  return read_enum<FontStyle>(v, kStyles, empty_object_is_unit);
}

Result<Shadow> read_shadow(const json& v) {
  Shadow s;
  // An array may leave out just trailing optional fields: `[[0,2],8,0,"#00000080"]` is complete
  // without `blend`, but `spread` has to be there because the required colour follows it.
  std::array fields{
      Field{"offset", true, into(s.offset, read_point)},
      Field{"blur", true, into(s.blur, read_f32)},
      Field{"spread", false, into(s.spread, read_f32)},
      Field{"color", true, into(s.color, read_color)},
      Field{"blend", false,
            into(s.blend, [](const json& b) { return read_enum<BlendMode>(b, kBlends, true); })},
  };
  if (auto r = read_record(v, {"struct RawShadow"}, fields); !r) return std::unexpected(r.error());
  return s;
}

Result<std::vector<Shadow>> read_shadows(const json& v) {
  return read_list<Shadow>(v, read_shadow);
}

Result<SlotMetadata> read_metadata(const json& v) {
  SlotMetadata m;
  std::array fields{
      Field{"semantic", false, into(m.semantic, read_opt_string)},
      Field{"fluent", false, into(m.fluent, read_opt_string)},
      Field{"usage", false, into(m.usage, read_opt_string)},
      Field{"note", false, into(m.note, read_opt_string)},
  };
  // Unknown keys are skipped here, so extra notes in the metadata do not make a theme fail.
  if (auto r = read_record(v, {"struct RawMetadata", UnknownKeys::Skip}, fields); !r)
    return std::unexpected(r.error());
  return m;
}

// The tag chooses the field table, and `read_variant` then applies it to either the keys or the
// array elements. The same reader serves the `fill` of a surface.
Result<RawPaint> read_paint(const json& v) {
  auto t = read_tagged(v, "internally tagged enum RawPaint", read_paint_tag);
  if (!t) return std::unexpected(t.error());
  switch (t->tag) {
    case 0: {
      RawPaint::Solid p;
      std::array fields{Field{"color", true, into(p.color, read_color)}};
      if (auto r = read_variant(*t, {"struct variant RawPaint::Solid"}, fields); !r)
        return std::unexpected(r.error());
      return RawPaint{p};
    }
    case 1: {
      RawPaint::Linear p;
      auto fields = linear_fields(p);
      if (auto r = read_variant(*t, {"struct variant RawPaint::Linear"}, fields); !r)
        return std::unexpected(r.error());
      return RawPaint{std::move(p)};
    }
    // Tag 2. `read_paint_tag` cannot return anything above it, so the default case covers radial
    // and nothing else.
    default: {
      RawPaint::Radial p;
      auto fields = radial_fields(p);
      if (auto r = read_variant(*t, {"struct variant RawPaint::Radial"}, fields); !r)
        return std::unexpected(r.error());
      return RawPaint{std::move(p)};
    }
  }
}

// Reads the tag first, then the fields of that kind into a local, and stores the local in
// `slot.kind` once the read has succeeded. The metadata has the same form for all kinds and is
// written directly into `slot.meta`.
Result<RawSlot> read_slot_value(const json& value) {
  auto t = read_tagged(value, "internally tagged enum RawSlot", read_slot_tag);
  if (!t) return std::unexpected(t.error());
  RawSlot slot;
  // Slots ask for unknown keys to be skipped, whereas paints leave that setting at the default of
  // `Record`.
  const auto skip = UnknownKeys::Skip;
  switch (t->tag) {
    case 0: {
      RawSlot::Color c;
      // With `meta` last, `["color","#ff0000"]` is valid in the array form and a third element
      // would be the metadata.
      std::array fields{Field{"value", true, into(c.value, read_color)}, meta_field(slot.meta)};
      if (auto r = read_variant(*t, {"struct variant RawSlot::Color", skip}, fields); !r)
        return std::unexpected(r.error());
      slot.kind = c;
      break;
    }
    case 1: {
      RawSlot::Linear l;
      auto fields = with_meta(linear_fields(l), slot.meta);
      if (auto r = read_variant(*t, {"struct variant RawSlot::Linear", skip}, fields); !r)
        return std::unexpected(r.error());
      slot.kind = std::move(l);
      break;
    }
    case 2: {
      RawSlot::Radial rd;
      auto fields = with_meta(radial_fields(rd), slot.meta);
      if (auto r = read_variant(*t, {"struct variant RawSlot::Radial", skip}, fields); !r)
        return std::unexpected(r.error());
      slot.kind = std::move(rd);
      break;
    }
    case 3: {
      RawSlot::Shadows s;
      std::array fields{Field{"shadows", true, into(s.shadows, read_shadows)}, meta_field(slot.meta)};
      if (auto r = read_variant(*t, {"struct variant RawSlot::Shadows", skip}, fields); !r)
        return std::unexpected(r.error());
      slot.kind = std::move(s);
      break;
    }
    case 4: {
      // Surfaces and typography go through `read_meta_then`, which skips unknown keys itself and
      // refuses the array form.
      auto s = read_surface(*t, slot.meta);
      if (!s) return std::unexpected(s.error());
      slot.kind = std::move(*s);
      break;
    }
    // Tag 5, typography, the one index of `kSlotTags` without a case of its own.
    default: {
      auto ty = read_typography(*t, slot.meta);
      if (!ty) return std::unexpected(ty.error());
      slot.kind = RawSlot::Typography{std::move(*ty)};
      break;
    }
  }
  return slot;
}

// Reads a single slot value outside a document. The value is held for the whole call, which the
// pointers gathered by `read_tagged` depend on.
std::expected<RawSlot, JsonError> read_slot(nlohmann::json value) {
  return read_slot_value(value);
}

}  // namespace ovk::theme::schema::raw
