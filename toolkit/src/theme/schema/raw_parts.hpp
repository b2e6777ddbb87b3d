#pragma once
// Readers shared between the document-level and the slot-level parts of the typed reading.
#include <vector>

#include <nlohmann/json.hpp>

#include "ovk/theme/schema/raw.hpp"
#include "theme/schema/reader.hpp"

namespace ovk::theme::schema::raw {

// A typography slot's `style` also takes {"italic":{}}; a font source's takes only {"italic":null}.
reader::Result<FontStyle> read_font_style(const nlohmann::json& v, bool empty_object_is_unit);
reader::Result<Shadow> read_shadow(const nlohmann::json& v);
reader::Result<std::vector<Shadow>> read_shadows(const nlohmann::json& v);
reader::Result<SlotMetadata> read_metadata(const nlohmann::json& v);
reader::Result<RawPaint> read_paint(const nlohmann::json& v);
reader::Result<RawSlot> read_slot_value(const nlohmann::json& v);

}  // namespace ovk::theme::schema::raw
