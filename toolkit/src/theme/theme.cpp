/*
 * Loads a theme document and compiles it into a `Theme`. Bytes are parsed to JSON under a depth
 * limit, references are replaced in the JSON, the result is read into raw structs, and those are
 * compiled into the final types. Compiling resolves relative paths against the theme's directory,
 * parses colours still held as text and cuts over-long gradients. Each stage relies on the one
 * before it, and the first error ends the load, so a caller gets a whole theme or none.
 */
#include "ovk/theme/theme.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "ovk/theme/schema/color.hpp"
#include "ovk/theme/schema/raw.hpp"
#include "ovk/theme/schema/refs.hpp"
#include "theme/read_file.hpp"

namespace ovk::theme {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Deeper documents are refused before any recursive walk can exhaust the stack.
constexpr std::size_t kMaxDepth = 128;

// Builds the DOM as the base class does, but counts open containers. The base methods are hidden,
// not overridden: `sax_parse` is a template over the handler's type, so it must be given a pointer
// to this class for the limit to work.
class DepthLimitedSax : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<json>;
  // The second argument turns on exceptions, so syntax errors arrive in `parse_json` as throws
  // that carry a message.
  explicit DepthLimitedSax(json& root) : Base(root, true) {}
  bool start_object(std::size_t n) {
    // Objects and arrays share one count: 128 open levels pass and the 129th is refused. The comma
    // expression sets the flag and returns false, which stops the parser.
    if (++depth_ > kMaxDepth) return too_deep_ = true, false;
    return Base::start_object(n);
  }
  bool end_object() { return --depth_, Base::end_object(); }
  bool start_array(std::size_t n) {
    if (++depth_ > kMaxDepth) return too_deep_ = true, false;
    return Base::start_array(n);
  }
  bool end_array() { return --depth_, Base::end_array(); }
  [[nodiscard]] bool too_deep() const { return too_deep_; }

 private:
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

std::expected<json, std::string> parse_json(std::string_view bytes) {
  json root;
  DepthLimitedSax sax(root);
  try {
    // The last argument makes parsing strict: anything but whitespace after the document is an
    // error.
    bool ok = json::sax_parse(bytes.begin(), bytes.end(), &sax, nlohmann::detail::input_format_t::json, true);
    // Tested before `ok`, since stopping for depth makes `ok` false too and would be reported as
    // invalid JSON.
    if (sax.too_deep()) return std::unexpected(std::string("recursion limit exceeded"));
    if (!ok) return std::unexpected(std::string("invalid JSON"));
  } catch (const json::exception& e) {
    std::string_view what = e.what();
    // Cuts the library's tag, so "[json.exception.parse_error.101] parse error ..." starts at
    // "parse error".
    if (what.starts_with("[json.exception.")) what.remove_prefix(what.find("] ") + 2);
    return std::unexpected(std::string(what));
  }
  return root;
}

// With dir "/t/x", "bg.png" becomes "/t/x/bg.png", while "/a/bg.png" stays as written. Without a
// directory, relative paths stay relative.
fs::path resolve_path(const std::optional<fs::path>& dir, const std::string& written) {
  if (!dir || written.starts_with('/')) return fs::path(written);
  return *dir / written;
}

// Too many stops are not an error: the first `kMaxGradientStops` are kept, the rest are dropped
// from the end, and a warning goes to stderr.
std::vector<ColorStop> limit_stops(std::vector<ColorStop> stops) {
  if (stops.size() > kMaxGradientStops) {
    std::fprintf(stderr, "[ovk theme] gradient declares %zu stops, truncating to %zu\n", stops.size(),
                 kMaxGradientStops);
    stops.resize(kMaxGradientStops);
  }
  return stops;
}

// Wraps the parser's message as a `ThemeError`, for the colours that the raw structs still hold as
// text.
std::expected<Color, ThemeError> compile_color(const std::string& text) {
  auto c = schema::parse_color(text);
  if (!c) return std::unexpected(ThemeError{ThemeError::InvalidColor{std::move(c.error())}});
  return *c;
}

}  // namespace

const char* to_string(FontStyle style) {
  return style == FontStyle::Italic ? "Italic" : "Normal";
}

std::string to_string(const ThemeError& e) {
  // Each branch compiles only for its own alternative, which lets it use that type's members. A
  // new error kind needs a branch here, or the lambda would end without returning a string.
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ThemeError::Read>)
          return fmt::format("reading {}: {}", v.path.string(), v.error);
        if constexpr (std::is_same_v<T, ThemeError::Parse>)
          return fmt::format("parsing {}: {}", v.dir.string(), v.error);
        if constexpr (std::is_same_v<T, ThemeError::NotFound>)
          return fmt::format("theme `{}` not found in any search path", v.name);
        if constexpr (std::is_same_v<T, ThemeError::InvalidColor>)
          return fmt::format("invalid colour `{}` (expected #RRGGBB, #RRGGBBAA or rgb[a](\xE2\x80\xA6))",
                             v.message);
        if constexpr (std::is_same_v<T, ThemeError::UnknownReference>)
          return fmt::format(
              "unknown reference `@{}` (not defined in top-level `colors`, `gradients` or `inset_stacks`)",
              v.name);
      },
      e.kind);
}

// The raw paint is taken by value so that its stop lists can be moved out instead of copied.
Paint compile_paint(schema::raw::RawPaint raw) {
  using R = schema::raw::RawPaint;
  if (auto* s = std::get_if<R::Solid>(&raw.kind)) return Paint{Paint::Solid{s->color}};
  if (auto* l = std::get_if<R::Linear>(&raw.kind))
    return Paint{Paint::Linear{limit_stops(std::move(l->stops)), l->angle_deg, l->space}};
  // Whatever is neither solid nor linear must be radial; `std::get` throws if another kind is ever
  // added without a branch above.
  auto& r = std::get<R::Radial>(raw.kind);
  return Paint{Paint::Radial{limit_stops(std::move(r.stops)), r.center, r.radius, r.space}};
}

Slot compile_slot(schema::raw::RawSlot raw) {
  using R = schema::raw::RawSlot;
  // The colour is a placeholder, as the visit below sets `kind` in every branch.
  Slot slot{Slot::Color{}, std::move(raw.meta)};
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, R::Color>) {
          slot.kind = Slot::Color{v.value};
        } else if constexpr (std::is_same_v<T, R::Linear> || std::is_same_v<T, R::Radial>) {
          // Gradient slots are wrapped as a raw paint so that they go through the same stop limit
          // as surface fills.
          slot.kind = Slot::Paint{compile_paint(schema::raw::RawPaint{std::move(v)})};
        } else if constexpr (std::is_same_v<T, R::Shadows>) {
          slot.kind = Slot::Shadows{std::move(v.shadows)};
        } else if constexpr (std::is_same_v<T, R::Surface>) {
          // Shadows start as `None` and stay so when the document gives none. Otherwise they
          // become a slot name or an inline list; the name is stored without checking that such a
          // slot exists.
          SurfaceSlot s{compile_paint(std::move(v.fill)), ShadowsRef{ShadowsRef::None{}},
                        std::move(v.inset_shadows)};
          if (v.shadows) {
            using RR = schema::raw::RawShadowsRef;
            if (auto* name = std::get_if<RR::Slot>(&v.shadows->kind))
              s.shadows = ShadowsRef{ShadowsRef::Slot{std::move(name->name)}};
            else
              s.shadows =
                  ShadowsRef{ShadowsRef::List{std::move(std::get<RR::List>(v.shadows->kind).shadows)}};
          }
          slot.kind = Slot::Surface{std::move(s)};
        } else {
          // The last branch takes every remaining alternative, so a new slot kind needs its own
          // branch before it.
          slot.kind = Slot::Typography{std::move(v.value)};
        }
      },
      raw.kind);
  return slot;
}

// Slots and images cannot fail here; only the launcher and window control colours can, and one bad
// colour fails the whole mode.
std::expected<ModeTheme, ThemeError> compile_mode(const std::optional<fs::path>& dir,
                                                  schema::raw::RawMode raw) {
  ModeTheme mode;
  mode.slots.reserve(raw.slots.size());
  for (auto& [name, slot] : raw.slots) mode.slots.emplace(name, compile_slot(std::move(slot)));
  if (raw.wallpaper)
    mode.wallpaper = WallpaperSource{resolve_path(dir, raw.wallpaper->path), raw.wallpaper->fit};
  if (raw.lockscreen)
    mode.lockscreen = WallpaperSource{resolve_path(dir, raw.lockscreen->path), raw.lockscreen->fit};
  if (raw.launcher) {
    auto bg = compile_color(raw.launcher->background);
    if (!bg) return std::unexpected(bg.error());
    mode.launcher = LauncherStyle{*bg, raw.launcher->border_radius};
  }
  if (raw.window_controls) {
    WindowControls wc;
    const auto& r = *raw.window_controls;
    // Pairs each optional text with the colour it sets, so one loop handles all the keys. The
    // pointers lead into `raw` and the local `wc`, which is copied into the mode only after every
    // colour has parsed.
    std::pair<const std::optional<std::string>*, Color*> keys[] = {
        {&r.bar_bg, &wc.bar_bg},
        {&r.icon, &wc.icon},
        {&r.hover_bg, &wc.hover_bg},
        {&r.pressed_bg, &wc.pressed_bg},
        {&r.close_hover_bg, &wc.close_hover_bg},
        {&r.close_icon, &wc.close_icon},
        {&r.focus_ring, &wc.focus_ring},
    };
    for (auto [text, color] : keys) {
      // An absent key keeps the colour that `WindowControls` starts with.
      if (!*text) continue;
      auto c = compile_color(**text);
      if (!c) return std::unexpected(c.error());
      *color = *c;
    }
    mode.window_controls = wc;
  }
  return mode;
}

std::expected<Theme, ThemeError> load_theme_bytes(const fs::path& dir, std::string_view bytes) {
  // Syntax and schema errors are tied to the theme's directory; errors from the reference pass and
  // from colours are returned unchanged.
  auto parse_error = [&](std::string e) {
    return std::unexpected(ThemeError{ThemeError::Parse{dir, std::move(e)}});
  };
  auto root = parse_json(bytes);
  if (!root) return parse_error(std::move(root.error()));
  // Must run before `read_document`, so that the typed reader meets real values where the author
  // wrote "@name".
  if (auto r = schema::refs::prepass(*root); !r) return std::unexpected(r.error());
  auto doc = schema::raw::read_document(std::move(*root));
  if (!doc) return parse_error(std::move(doc.error().message));

  Theme theme;
  theme.id = std::move(doc->theme.id);
  theme.name = std::move(doc->theme.name);
  theme.dir = dir;
  for (auto& [key, raw] : doc->fonts) {
    FontFamily family{std::move(raw.name), std::move(raw.fallbacks), {}};
    for (auto& s : raw.sources)
      family.sources.push_back(FontSource{resolve_path(dir, s.path), s.weight, s.style});
    theme.fonts.emplace(key, std::move(family));
  }
  // Light is compiled first, so its error is the one reported when both modes are bad.
  auto light = compile_mode(dir, std::move(doc->modes.light));
  if (!light) return std::unexpected(light.error());
  auto dark = compile_mode(dir, std::move(doc->modes.dark));
  if (!dark) return std::unexpected(dark.error());
  // The index is the mode: 0 is light, 1 is dark.
  theme.modes[0] = std::move(*light);
  theme.modes[1] = std::move(*dark);
  return theme;
}

std::expected<Theme, ThemeError> load_theme_file(const fs::path& dir) {
  fs::path file = dir / "theme.json";
  // The size limit is handed to the read itself, so it applies before parsing starts. A read error
  // names the file, while parse errors name its directory.
  auto bytes = detail::read_file(file, detail::kThemeDocumentMaxBytes);
  if (!bytes) return std::unexpected(ThemeError{ThemeError::Read{file, std::move(bytes.error())}});
  return load_theme_bytes(dir, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace ovk::theme
