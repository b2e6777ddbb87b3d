// Reading of a pre-passed theme document above the slot level.
#include "ovk/theme/schema/raw.hpp"

#include <array>

#include "theme/schema/raw_parts.hpp"
#include "theme/schema/reader.hpp"

namespace ovk::theme::schema::raw {
namespace {

using namespace reader;  // NOLINT: this file is the reader's own client

// The order has to follow the enumerators of `WallpaperFit`, since `read_enum` gets nothing but
// positions to tie a name to a value.
constexpr std::array<std::string_view, 5> kFits{"cover", "contain", "stretch", "center", "tile"};

// Joins the status of a read with the record it filled. `std::move` at the call sites is just a
// cast; the record is really moved here, after `read_record` has finished writing to it, so the
// order of the two arguments does not matter.
template <class T>
Result<T> finish(const Status& s, T&& value) {
  if (!s) return std::unexpected(s.error());
  return std::forward<T>(value);
}

Result<RawThemeMeta> read_meta(const json& v) {
  // The fields write straight into the local record, so it has to exist before the table and
  // outlive the read. The other record readers here follow the same pattern.
  RawThemeMeta m;
  std::array fields{Field{"id", true, into(m.id, read_string)},
                    Field{"name", true, into(m.name, read_string)}};
  return finish(read_record(v, {"struct RawThemeMeta"}, fields), std::move(m));
}

Result<RawFontSource> read_source(const json& v) {
  RawFontSource s;
  // The order of the table is also the order of the array form. With `style` in the middle, `[400,
  // "a.ttf"]` would take the path for a style and fail; an array has to spell out all three.
  std::array fields{
      Field{"weight", true, into(s.weight, read_u16)},
      Field{"style", false, into(s.style, [](const json& f) { return read_font_style(f, false); })},
      Field{"path", true, into(s.path, read_string)},
  };
  return finish(read_record(v, {"struct RawFontSource"}, fields), std::move(s));
}

Result<RawFontFamily> read_family(const json& v) {
  RawFontFamily f;
  std::array fields{
      Field{"name", true, into(f.name, read_string)},
      Field{"fallbacks", false,
            into(f.fallbacks, [](const json& l) { return read_list<std::string>(l, read_string); })},
      Field{"sources", false,
            into(f.sources, [](const json& l) { return read_list<RawFontSource>(l, read_source); })},
  };
  return finish(read_record(v, {"struct RawFontFamily"}, fields), std::move(f));
}

Result<RawWallpaper> read_wallpaper(const json& v) {
  RawWallpaper w;
  std::array fields{
      Field{"path", true, into(w.path, read_string)},
      Field{"fit", false,
            into(w.fit, [](const json& f) { return read_enum<WallpaperFit>(f, kFits, false); })},
  };
  return finish(read_record(v, {"struct RawWallpaper"}, fields), std::move(w));
}

// The background is kept as text; unlike slot colours, it does not go through `read_color` at this
// level.
Result<RawLauncher> read_launcher(const json& v) {
  RawLauncher l;
  std::array fields{
      Field{"background", true, into(l.background, read_string)},
      Field{"border_radius", true, into(l.border_radius, read_f32)},
  };
  return finish(read_record(v, {"struct RawLauncher"}, fields), std::move(l));
}

// No key is required and null is accepted for each, so an empty object is valid and leaves the
// controls unset. The values stay text here.
Result<RawWindowControls> read_window_controls(const json& v) {
  RawWindowControls w;
  std::array fields{
      Field{"bar_bg", false, into(w.bar_bg, read_opt_string)},
      Field{"icon", false, into(w.icon, read_opt_string)},
      Field{"hover_bg", false, into(w.hover_bg, read_opt_string)},
      Field{"pressed_bg", false, into(w.pressed_bg, read_opt_string)},
      Field{"close_hover_bg", false, into(w.close_hover_bg, read_opt_string)},
      Field{"close_icon", false, into(w.close_icon, read_opt_string)},
      Field{"focus_ring", false, into(w.focus_ring, read_opt_string)},
  };
  return finish(read_record(v, {"struct RawWindowControls"}, fields), std::move(w));
}

// A record that may also be written as null, which means the same as leaving it out.
template <class T, class F>
std::function<Status(const json&)> nullable(std::optional<T>& out, F read_value) {
  // `out` is captured by reference, so the returned function must not outlive the record it fills.
  // A failed read leaves `out` as it was.
  return [&out, read_value](const json& v) -> Status {
    if (v.is_null()) return {};
    auto r = read_value(v);
    if (!r) return std::unexpected(r.error());
    out = std::move(*r);
    return {};
  };
}

Result<RawMode> read_mode(const json& v) {
  RawMode m;
  // The wallpaper, lock screen, launcher and window controls may be null. `slots` is bound with
  // `into`, so a null there goes on to `read_map` and is not taken as an absent key.
  std::array fields{
      Field{"wallpaper", false, nullable(m.wallpaper, read_wallpaper)},
      Field{"lockscreen", false, nullable(m.lockscreen, read_wallpaper)},
      Field{"launcher", false, nullable(m.launcher, read_launcher)},
      Field{"window_controls", false, nullable(m.window_controls, read_window_controls)},
      Field{"slots", false,
            into(m.slots, [](const json& s) { return read_map<RawSlot>(s, read_slot_value); })},
  };
  return finish(read_record(v, {"struct RawMode"}, fields), std::move(m));
}

// Both modes have to be present; with `light` alone the read fails with "missing field `dark`".
// Nothing is copied from one mode to the other.
Result<RawModes> read_modes(const json& v) {
  RawModes m;
  std::array fields{Field{"light", true, into(m.light, read_mode)},
                    Field{"dark", true, into(m.dark, read_mode)}};
  return finish(read_record(v, {"struct RawModes"}, fields), std::move(m));
}

}  // namespace

// Entry point for a whole document. Reading goes down from here through the record readers and
// stops at the first error. The strings are copied out of `root`, which is gone once the call
// returns.
std::expected<RawThemeDocument, JsonError> read_document(nlohmann::json root) {
  RawThemeDocument d;
  std::array fields{
      Field{"theme", true, into(d.theme, read_meta)},
      Field{"fonts", false,
            into(d.fonts, [](const json& f) { return read_map<RawFontFamily>(f, read_family); })},
      Field{"modes", true, into(d.modes, read_modes)},
  };
  return finish(read_record(root, {"struct RawThemeDocument"}, fields), std::move(d));
}

}  // namespace ovk::theme::schema::raw
