// A table of theme documents, each with the exact error text it must give or the compiled values it
// must have.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ovk/theme/theme.hpp"
#include "theme/test_util.hpp"

namespace ovk::theme {
namespace {

using test::doc_with_light;
using test::doc_with_slot;

// End of the message that the colour parser gives, with backticks round each form. A colour slot's
// error puts this message straight after kParse, while a bad launcher or window control colour has
// it wrapped once more by invalid().
const std::string kColorMsgTail = "` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](\xE2\x80\xA6)`)";
// End of the outer message, with the same forms but no backticks; the two tails must not be
// swapped. The escapes spell one ellipsis in UTF-8, and the bracket after them is no hex digit, so
// it ends the last escape.
const std::string kInvalidTail = "` (expected #RRGGBB, #RRGGBBAA or rgb[a](\xE2\x80\xA6))";
// Names the directory that the tests hand to load_theme_bytes. Change one and the other has to
// follow, as do the expected image and font paths below `/t/default`.
const std::string kParse = "parsing /t/default: ";
// Uses kInvalidTail and so must stay below it: globals of one file are initialised in the order
// they are written.
const std::string kTooManyCopies =
    "invalid colour `references to `gradients` and `inset_stacks` copy more than 1000000 values into the "
    "document" + kInvalidTail;

// Wraps a reason or a finished message. For `#zz0000` in a launcher the result nests: "invalid
// colour `invalid colour `#zz0000` (expected ...)` (expected ...)". Faults in the reference tables
// come in the same wrapper, so the words "invalid colour" also open errors about gradients and
// inset stacks.
std::string invalid(const std::string& msg) {
  return "invalid colour `" + msg + kInvalidTail;
}
// Takes the name without its `@` and without an alpha suffix: `@nope/80` is reported as `@nope`,
// and a lone `@` has an empty name. This message is not wrapped by invalid().
std::string unknown_ref(const std::string& name) {
  return "unknown reference `@" + name +
         "` (not defined in top-level `colors`, `gradients` or `inset_stacks`)";
}

// Index 0 is the light mode and 1 the dark one. The default name is the one under which
// doc_with_slot files its slot. The reference points into `t`, so the theme must outlive it.
const Slot& light_slot(const Theme& t, const char* name = "s") {
  return t.modes[0].slots.at(name);
}

// One row of a table. The error text decides which way run() goes: with a text the load must fail
// with exactly that, without one it must succeed and check may look at the theme. The malformed
// JSON test reads an empty error differently, as a failure whose wording is not fixed.
struct DocCase {
  const char* what;
  std::string doc;
  std::string error;                          // the whole ThemeError text; empty: the load succeeds
  std::function<void(const Theme&)> check{};  // for successful loads
};

// Builds n black stops whose position equals their index, so the position of the last stop that
// survives tells which ones were kept. stop_list(2) gives positions 0 and 1. The doubled braces
// are how fmt writes a single one, and the comma goes before each stop but the first because JSON
// allows none at the end.
std::string stop_list(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += fmt::format("{}{{\"pos\":{},\"color\":\"#000000\"}}", i ? "," : "", i);
  return s + "]";
}

// Leaves out spread and blend, so rows that use it also cover their defaults. It holds six values:
// the object, the offset array, its two numbers, the blur and the colour. A key added here shifts
// the counts in stack_references, and the row that lands exactly on the copy limit would miss it.
const std::string kShadow = R"({"offset":[1,2],"blur":3,"color":"#000000"})";
// kShadow with one unknown key. In a plain shadow list the error names the key. In a surface's
// `shadows`, which may be null, a name or a list, the reader only says that no form matched.
const std::string kBadShadow = R"({"offset":[1,2],"blur":3,"color":"#000000","radius":1})";
// A paint, used as the fill of surfaces. Some reference rows also put it where a slot belongs,
// although `solid` is no slot type. They still expect the error of the faulty table, which shows
// that the tables are checked before the slots are read.
const std::string kFill = R"({"type":"solid","color":"#FF0000"})";

// Rows for what lies outside fonts and slots: the root, the modes, the images, the launcher and
// the window controls. A struct may also be written as an array of its fields in order, and then
// its length is checked instead of its keys. An empty array passes for a mode, since a mode needs
// none of its fields, while two elements are too few for the root.
std::vector<DocCase> top_level_cases() {
  return {
      {"smallest document", std::string(test::kMinimalDoc), "",
       [](const Theme& t) {
         EXPECT_EQ(t.id, "t");
         EXPECT_EQ(t.name, "T");
         EXPECT_TRUE(t.fonts.empty());
         // Sections left out stay unset in both modes. An empty window_controls object is another
         // matter: it switches the section on and is filled with defaults.
         for (const auto& m : t.modes) {
           EXPECT_FALSE(m.wallpaper || m.lockscreen || m.launcher || m.window_controls);
           EXPECT_TRUE(m.slots.empty());
         }
       }},
      {"root as array", R"([{"id":"t","name":"T"},{},{"light":{},"dark":{}}])", ""},
      {"root array too short", R"([{"id":"t","name":"T"},{}])",
       kParse + "invalid length 2, expected struct RawThemeDocument with 3 elements"},
      {"unknown root key", doc_with_light("{}", R"("extra":1,)"),
       kParse + "unknown field `extra`, expected one of `theme`, `fonts`, `modes`"},
      {"key in other case", doc_with_light("{}", R"("Theme":1,)"),
       kParse + "unknown field `Theme`, expected one of `theme`, `fonts`, `modes`"},
      {"fonts null", doc_with_light("{}", R"("fonts":null,)"), kParse + "invalid type: null, expected a map"},
      {"fonts array", doc_with_light("{}", R"("fonts":[],)"),
       kParse + "invalid type: sequence, expected a map"},
      {"fonts empty", doc_with_light("{}", R"("fonts":{},)"), ""},
      {"modes without dark", R"({"theme":{"id":"t","name":"T"},"modes":{"light":{}}})",
       kParse + "missing field `dark`"},
      {"light null", R"({"theme":{"id":"t","name":"T"},"modes":{"light":null,"dark":{}}})",
       kParse + "invalid type: null, expected struct RawMode"},
      {"light as empty array", R"({"theme":{"id":"t","name":"T"},"modes":{"light":[],"dark":{}}})", ""},
      {"theme id a number", R"({"theme":{"id":1,"name":"T"},"modes":{"light":{},"dark":{}}})",
       kParse + "invalid type: integer `1`, expected a string"},
      {"duplicate key keeps the last",
       R"({"theme":{"id":"a","id":"b","name":"T"},"modes":{"light":{},"dark":{}}})", "",
       [](const Theme& t) { EXPECT_EQ(t.id, "b"); }},
      {"wallpaper null", doc_with_light(R"({"wallpaper":null})"), "",
       [](const Theme& t) { EXPECT_FALSE(t.modes[0].wallpaper); }},
      {"wallpaper relative path, default fit", doc_with_light(R"({"wallpaper":{"path":"bg/day.png"}})"), "",
       [](const Theme& t) {
         // A relative path is joined to the directory given to the loader, and a missing fit means
         // Cover. The extra parentheses are needed, because the preprocessor would take the comma
         // inside the braces as a separator between macro arguments.
         EXPECT_EQ(t.modes[0].wallpaper, (WallpaperSource{"/t/default/bg/day.png", WallpaperFit::Cover}));
       }},
      {"lockscreen absolute path, tile as object",
       doc_with_light(R"({"lockscreen":{"path":"/abs/l.png","fit":{"tile":null}}})"), "",
       [](const Theme& t) {
         // An absolute path is kept as written. `{"tile":null}` is the long way to write the
         // variant `tile`; the rows further down show that any other number of keys than one, or a
         // 1 in place of null, is refused.
         EXPECT_EQ(t.modes[0].lockscreen, (WallpaperSource{"/abs/l.png", WallpaperFit::Tile}));
       }},
      {"wallpaper without path", doc_with_light(R"({"wallpaper":{"fit":"cover"}})"),
       kParse + "missing field `path`"},
      {"fit in capitals", doc_with_light(R"({"wallpaper":{"path":"a","fit":"Tile"}})"),
       kParse + "unknown variant `Tile`, expected one of `cover`, `contain`, `stretch`, `center`, `tile`"},
      {"fit empty text", doc_with_light(R"({"wallpaper":{"path":"a","fit":""}})"),
       kParse + "unknown variant ``, expected one of `cover`, `contain`, `stretch`, `center`, `tile`"},
      {"fit variant holding 1", doc_with_light(R"({"wallpaper":{"path":"a","fit":{"tile":1}}})"),
       kParse + "invalid type: integer `1`, expected unit variant"},
      {"fit empty object", doc_with_light(R"({"wallpaper":{"path":"a","fit":{}}})"),
       kParse + "invalid value: map, expected map with a single key"},
      {"fit two keys", doc_with_light(R"({"wallpaper":{"path":"a","fit":{"tile":null,"cover":null}}})"),
       kParse + "invalid value: map, expected map with a single key"},
      {"unknown fit in lockscreen", doc_with_light(R"({"lockscreen":{"path":"a","fit":"fill"}})"),
       kParse + "unknown variant `fill`, expected one of `cover`, `contain`, `stretch`, `center`, `tile`"},
      {"launcher without radius", doc_with_light(R"({"launcher":{"background":"#000000"}})"),
       kParse + "missing field `border_radius`"},
      {"launcher radius as text",
       doc_with_light(R"({"launcher":{"background":"#000000","border_radius":"12"}})"),
       kParse + "invalid type: string \"12\", expected f32"},
      {"launcher positional", doc_with_light(R"({"launcher":["#00000080",12]})"), "",
       [](const Theme& t) {
         // The array gives the background first and the radius second. The last two hex digits are
         // the alpha: 80 is 128, hence 128 / 255.
         EXPECT_EQ(t.modes[0].launcher, (LauncherStyle{{0, 0, 0, 128 / 255.f}, 12}));
       }},
      {"launcher positional too short", doc_with_light(R"({"launcher":["#000000"]})"),
       kParse + "invalid length 1, expected struct RawLauncher with 2 elements"},
      {"launcher background not a colour",
       doc_with_light(R"({"launcher":{"background":"#zz0000","border_radius":0.5}})"),
       invalid("invalid colour `#zz0000" + kColorMsgTail)},
      {"window controls absent, empty, partial",
       R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"window_controls":{}},"dark":{"window_controls":{"bar_bg":"#000000","icon":null}}}})",
       "",
       [](const Theme& t) {
         // Each colour the document leaves out takes the default written down for it.
         const WindowControls defaults{{1, 1, 1, 1},       {0, 0, 0, 1}, {0, 0, 0, 0.08f},
                                       {0, 0, 0, 0.12f},   {0.92f, 0.18f, 0.18f, 0.9f},
                                       {1, 1, 1, 1},       {4 / 255.f, 217 / 255.f, 254 / 255.f, 1}};
         EXPECT_EQ(t.modes[0].window_controls, defaults);
         // The dark mode sets only bar_bg. Its `icon` is null, which counts as left out, so the
         // icon keeps its default instead of raising an error. A null for the whole section, in
         // the next row, leaves it unset.
         WindowControls dark = defaults;
         dark.bar_bg = {0, 0, 0, 1};
         EXPECT_EQ(t.modes[1].window_controls, dark);
       }},
      {"window controls null", doc_with_light(R"({"window_controls":null})"), "",
       [](const Theme& t) { EXPECT_FALSE(t.modes[0].window_controls); }},
      {"window control colour a number", doc_with_light(R"({"window_controls":{"icon":5}})"),
       kParse + "invalid type: integer `5`, expected a string"},
      {"window controls of eight elements",
       doc_with_light(R"({"window_controls":[null,null,null,null,null,null,null,null]})"),
       kParse + "invalid length 8, expected fewer elements in array"},
      {"window control bad colour", doc_with_light(R"({"window_controls":{"focus_ring":"blue"}})"),
       invalid("invalid colour `blue" + kColorMsgTail)},
  };
}

// Puts one family, given as JSON text, under the name `ui`. The text ends in a comma, like the
// other extras handed to doc_with_light, so that the next key can follow it.
std::string font_doc(const std::string& family) {
  return doc_with_light("{}", R"("fonts":{"ui":)" + family + "},");
}

// Weights take the whole range of a u16, so 0 and 65535 load while -1 and 65536 are refused. A
// number written with a fraction or an exponent is refused even when it is whole: both 400.0 and
// 4e2 are reported as `400.0`. Leaving out `fallbacks` gives an empty list, but writing null there
// is an error.
std::vector<DocCase> font_cases() {
  return {
      {"font family defaults", font_doc(R"({"name":"Sora"})"), "",
       [](const Theme& t) {
         // Only the name is required; the fallbacks and sources come out empty.
         EXPECT_EQ(t.fonts.at("ui"), (FontFamily{"Sora", {}, {}}));
       }},
      {"font source paths and style",
       font_doc(
           R"({"name":"Sora","fallbacks":["Noto"],"sources":[{"weight":400,"path":"fonts/a.ttf"},{"weight":0,"style":"italic","path":"/abs/b.ttf"},[65535,"normal","c.ttf"]]})"),
       "",
       [](const Theme& t) {
         // The JSON array of a source runs weight, style, path, but FontSource's members start
         // with the path, so the expected values stand in another order than the input. The two
         // relative paths gain the theme's directory, the absolute one does not, and the source
         // without a style is Normal.
         EXPECT_EQ(t.fonts.at("ui"), (FontFamily{"Sora",
                                                 {"Noto"},
                                                 {{"/t/default/fonts/a.ttf", 400, FontStyle::Normal},
                                                  {"/abs/b.ttf", 0, FontStyle::Italic},
                                                  {"/t/default/c.ttf", 65535, FontStyle::Normal}}}));
       }},
      // A source's style is an enum of the document's top level: only null may stand for its variant.
      {"source style as a variant object",
       font_doc(R"({"name":"S","sources":[{"weight":400,"style":{"italic":null},"path":"/a"}]})"), "",
       [](const Theme& t) { EXPECT_EQ(t.fonts.at("ui").sources.at(0).style, FontStyle::Italic); }},
      {"source style variant holding an empty object",
       font_doc(R"({"name":"S","sources":[{"weight":400,"style":{"italic":{}},"path":"/a"}]})"),
       kParse + "invalid type: map, expected unit variant"},
      {"family without name", font_doc(R"({"sources":[]})"), kParse + "missing field `name`"},
      {"weight with fraction", font_doc(R"({"name":"S","sources":[{"weight":400.0,"path":"a"}]})"),
       kParse + "invalid type: floating point `400.0`, expected u16"},
      {"weight with exponent", font_doc(R"({"name":"S","sources":[{"weight":4e2,"path":"a"}]})"),
       kParse + "invalid type: floating point `400.0`, expected u16"},
      {"weight negative", font_doc(R"({"name":"S","sources":[{"weight":-1,"path":"a"}]})"),
       kParse + "invalid value: integer `-1`, expected u16"},
      {"weight too large", font_doc(R"({"name":"S","sources":[{"weight":65536,"path":"a"}]})"),
       kParse + "invalid value: integer `65536`, expected u16"},
      {"weight as text", font_doc(R"({"name":"S","sources":[{"weight":"400","path":"a"}]})"),
       kParse + "invalid type: string \"400\", expected u16"},
      {"fallbacks null", font_doc(R"({"name":"S","fallbacks":null})"),
       kParse + "invalid type: null, expected a sequence"},
  };
}

// Each row but a few puts a single slot into the light mode. The tag `type` is settled before the
// other keys: with an unknown tag and a bad angle, the tag is reported. Slots are read in order of
// name, not of appearance, so with two bad ones `a` is reported even though `b` is written first.
// Bad metadata is likewise reported ahead of a missing `size`.
std::vector<DocCase> slot_cases() {
  // Has no braces and no line height: each row that uses it adds its own `line_height` and closes
  // the object.
  const std::string typo_base = R"("type":"typography","family":{"ref":"ui"},"weight":400,"size":16)";
  return {
      {"color slot", doc_with_slot(R"({"type":"color","value":"#FF0000","description":"x"})"), "",
       [](const Theme& t) {
         // The unknown key `description` is passed over and does not reach the metadata, which
         // stays empty. A fill is stricter and refuses keys it does not know, as the row with
         // `meta` inside a fill shows.
         EXPECT_EQ(light_slot(t), (Slot{Slot::Color{{1, 0, 0, 1}}, {}}));
       }},
      {"color slot without value", doc_with_slot(R"({"type":"color"})"), kParse + "missing field `value`"},
      {"color slot bad value", doc_with_slot(R"({"type":"color","value":"#GG0000"})"),
       kParse + "invalid colour `#GG0000" + kColorMsgTail},
      {"color slot positional", doc_with_slot(R"(["color","#000000"])"), "",
       [](const Theme& t) {
         // In the array form the tag comes first and the slot's fields follow. Length errors leave
         // the tag out of the count, so `["linear",90]` is reported as length 1.
         EXPECT_EQ(light_slot(t), (Slot{Slot::Color{{0, 0, 0, 1}}, {}}));
       }},
      {"type missing", doc_with_slot(R"({"value":"#000000"})"), kParse + "missing field `type`"},
      {"type a number", doc_with_slot(R"({"type":0,"value":"#000000"})"),
       kParse + "invalid type: integer `0`, expected variant identifier"},
      {"type unknown", doc_with_slot(R"({"type":"gradient"})"),
       kParse + "unknown variant `gradient`, expected one of `color`, `linear`, `radial`, `shadows`, "
                "`surface`, `typography`"},
      {"tag checked before keys", doc_with_slot(R"({"type":"gradient","angle_deg":"x"})"),
       kParse + "unknown variant `gradient`, expected one of `color`, `linear`, `radial`, `shadows`, "
                "`surface`, `typography`"},
      {"slot as text", doc_with_slot(R"("red")"),
       kParse + "invalid type: string \"red\", expected internally tagged enum RawSlot"},
      {"linear default space", doc_with_slot(R"({"type":"linear","angle_deg":90,"stops":[]})"), "",
       [](const Theme& t) {
         // Without a `space` the gradient is mixed in LinearRgb, and an empty stop list is no
         // error. Linear and radial slots both end up as Slot::Paint; the difference lies in the
         // kind of the Paint within.
         EXPECT_EQ(light_slot(t),
                   (Slot{Slot::Paint{Paint{Paint::Linear{{}, 90, GradientSpace::LinearRgb}}}, {}}));
       }},
      {"linear srgb as unit object",
       doc_with_slot(R"({"type":"linear","angle_deg":90,"space":{"srgb":{}},"stops":[]})"), "",
       [](const Theme& t) {
         // Inside a slot an empty object may stand for a variant that holds no data. The style of
         // a font source does not allow this: there `{"italic":{}}` is an error.
         EXPECT_EQ(std::get<Paint::Linear>(std::get<Slot::Paint>(light_slot(t).kind).paint.kind).space,
                   GradientSpace::Srgb);
       }},
      {"space null", doc_with_slot(R"({"type":"linear","angle_deg":90,"space":null,"stops":[]})"),
       kParse + "invalid type: null, expected string or map"},
      {"space in capitals", doc_with_slot(R"({"type":"linear","angle_deg":90,"space":"sRGB","stops":[]})"),
       kParse + "unknown variant `sRGB`, expected one of `srgb`, `linear-rgb`, `oklab`"},
      {"space unit holding 1",
       doc_with_slot(R"({"type":"linear","angle_deg":90,"space":{"srgb":1},"stops":[]})"),
       kParse + "invalid type: integer `1`, expected unit variant"},
      {"linear positional too short", doc_with_slot(R"(["linear",90])"),
       kParse + "invalid length 1, expected struct variant RawSlot::Linear with 4 elements"},
      {"solid fill positional without its colour", doc_with_slot(R"({"type":"surface","fill":["solid"]})"),
       kParse + "invalid length 0, expected struct variant RawPaint::Solid with 1 element"},
      {"linear positional", doc_with_slot(R"(["linear",90,"srgb",[[0.5,"#FFFFFF"]]])"), "",
       [](const Theme& t) {
         // After the tag come the angle, the space and the stops. A stop written as an array has
         // its position first, while ColorStop has its colour first, so `[0.5,"#FFFFFF"]` turns
         // into white at 0.5 with the members the other way round.
         EXPECT_EQ(
             light_slot(t),
             (Slot{Slot::Paint{Paint{Paint::Linear{{{{1, 1, 1, 1}, 0.5f}}, 90, GradientSpace::Srgb}}}, {}}));
       }},
      {"radial",
       doc_with_slot(
           R"({"type":"radial","center":[0.5,0.25],"radius":2,"stops":[{"position":1,"color":"#000000"}]})"),
       "",
       [](const Theme& t) {
         // `position` is accepted as a second name for `pos`. Both fill the same field, so a stop
         // that gives both is refused as a duplicate `pos`.
         EXPECT_EQ(light_slot(t),
                   (Slot{Slot::Paint{Paint{
                             Paint::Radial{{{{0, 0, 0, 1}, 1}}, {0.5f, 0.25f}, 2, GradientSpace::LinearRgb}}},
                         {}}));
       }},
      {"center of three", doc_with_slot(R"({"type":"radial","center":[1,2,3],"radius":2,"stops":[]})"),
       kParse + "invalid length 3, expected 2 elements in array"},
      {"center of one", doc_with_slot(R"({"type":"radial","center":[1],"radius":2,"stops":[]})"),
       kParse + "invalid length 1, expected an array of length 2"},
      {"stop with pos and position",
       doc_with_slot(R"({"type":"linear","angle_deg":0,"stops":[{"pos":0,"position":1,"color":"#000000"}]})"),
       kParse + "duplicate field `pos`"},
      {"stop without pos", doc_with_slot(R"({"type":"linear","angle_deg":0,"stops":[{"color":"#000000"}]})"),
       kParse + "missing field `pos`"},
      {"stop unknown key",
       doc_with_slot(R"({"type":"linear","angle_deg":0,"stops":[{"pos":0,"colour":"#000000"}]})"),
       kParse + "unknown field `colour`, expected one of `pos`, `position`, `color`"},
      {"stop position not finite",
       doc_with_slot(R"({"type":"linear","angle_deg":0,"stops":[{"pos":1e39,"color":"#000000"}]})"),
       kParse + "invalid value: floating point `1e+39`, expected a finite f32"},
      {"shadows slot", doc_with_slot(R"({"type":"shadows","shadows":[)" + kShadow + "]}"), "",
       [](const Theme& t) {
         // kShadow gives neither spread nor blend, so these come out as 0 and BlendMode::Normal.
         EXPECT_EQ(light_slot(t),
                   (Slot{Slot::Shadows{{Shadow{{1, 2}, 3, 0, {0, 0, 0, 1}, BlendMode::Normal}}}, {}}));
       }},
      {"shadow without blur",
       doc_with_slot(R"({"type":"shadows","shadows":[{"offset":[0,0],"color":"#000000"}]})"),
       kParse + "missing field `blur`"},
      {"shadow blend unknown",
       doc_with_slot(
           R"({"type":"shadows","shadows":[{"offset":[0,0],"blur":1,"color":"#000000","blend":"darken"}]})"),
       kParse + "unknown variant `darken`, expected one of `normal`, `plus-lighter`, `overlay`, `multiply`, "
                "`screen`"},
      {"shadow unknown key in shadows slot",
       doc_with_slot(R"({"type":"shadows","shadows":[)" + kBadShadow + "]}"),
       kParse + "unknown field `radius`, expected one of `offset`, `blur`, `spread`, `color`, `blend`"},
      {"shadow unknown key in inset_shadows",
       doc_with_slot(R"({"type":"surface","fill":)" + kFill + R"(,"inset_shadows":[)" + kBadShadow + "]}"),
       kParse + "unknown field `radius`, expected one of `offset`, `blur`, `spread`, `color`, `blend`"},
      {"shadow unknown key in surface shadows",
       doc_with_slot(R"({"type":"surface","fill":)" + kFill + R"(,"shadows":[)" + kBadShadow + "]}"),
       kParse + "data did not match any variant of untagged enum RawShadowsRef"},
      {"surface shadows as one object",
       doc_with_slot(R"({"type":"surface","fill":)" + kFill + R"(,"shadows":)" + kShadow + "}"),
       kParse + "data did not match any variant of untagged enum RawShadowsRef"},
      {"surface minimal",
       doc_with_slot(R"({"type":"surface","fill":)" + kFill + R"(,"shadows":null,"corner":4})"), "",
       [](const Theme& t) {
         // A null `shadows` means ShadowsRef::None, and missing inset shadows give an empty list.
         // The unknown key `corner` is passed over.
         EXPECT_EQ(
             light_slot(t),
             (Slot{Slot::Surface{{Paint{Paint::Solid{{1, 0, 0, 1}}}, ShadowsRef{ShadowsRef::None{}}, {}}},
                   {}}));
       }},
      {"surface shadows by empty name and empty list",
       R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"slots":{"a":{"type":"surface","fill":)" + kFill +
           R"(,"shadows":""},"b":{"type":"surface","fill":)" + kFill + R"(,"shadows":[]}}},"dark":{}}})",
       "",
       [](const Theme& t) {
         // Any text is taken as the name of a shadow slot, even an empty one; it does not turn
         // into None. Whether a slot of that name exists is not checked during the load.
         EXPECT_EQ(std::get<Slot::Surface>(light_slot(t, "a").kind).surface.shadows,
                   (ShadowsRef{ShadowsRef::Slot{""}}));
         // An empty array stays a list with nothing in it and is kept apart from None, so code
         // that compares the kinds must expect all three.
         EXPECT_EQ(std::get<Slot::Surface>(light_slot(t, "b").kind).surface.shadows,
                   (ShadowsRef{ShadowsRef::List{}}));
       }},
      {"surface without fill", doc_with_slot(R"({"type":"surface"})"), kParse + "missing field `fill`"},
      {"surface positional", doc_with_slot(R"(["surface",{}])"),
       kParse + "invalid type: sequence, expected struct variant RawSlot::Surface"},
      {"typography positional", doc_with_slot(R"(["typography"])"),
       kParse + "invalid type: sequence, expected struct variant RawSlot::Typography"},
      {"fill with meta",
       doc_with_slot(R"({"type":"surface","fill":{"type":"solid","color":"#000000","meta":{}}})"),
       kParse + "unknown field `meta`, expected `color`"},
      {"fill by index",
       doc_with_slot(
           R"({"type":"surface","fill":{"type":1,"angle_deg":45,"stops":[[0,"#000000"],[1,"#FFFFFF"]]}})"),
       "",
       [](const Theme& t) {
         // The tag of a fill may be a number, counted in the order solid, linear, radial. So 1 is
         // linear, and 3 is refused as past the end.
         const auto& fill = std::get<Slot::Surface>(light_slot(t).kind).surface.fill;
         // Fatal, as std::get below would throw on another kind. It leaves only this lambda, and
         // run() goes on with the next row.
         ASSERT_TRUE(std::holds_alternative<Paint::Linear>(fill.kind));
         EXPECT_EQ(std::get<Paint::Linear>(fill.kind).stops.size(), 2u);
       }},
      {"fill index too large", doc_with_slot(R"({"type":"surface","fill":{"type":3}})"),
       kParse + "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"fill tag in capitals", doc_with_slot(R"({"type":"surface","fill":{"type":"Linear"}})"),
       kParse + "unknown variant `Linear`, expected one of `solid`, `linear`, `radial`"},
      {"typography defaults", doc_with_slot("{" + typo_base + R"(,"line_height":{"px":20},"bold":true})"), "",
       [](const Theme& t) {
         // The values follow the order of Typography's members. The row also passes `"bold":true`,
         // an unknown key that changes nothing: the weight stays 400. The last member, the colour,
         // stays empty when the document gives none.
         Typography ty{"ui",
                       400,
                       FontStyle::Normal,
                       16,
                       LineHeight{LineHeight::Px{20}},
                       0,
                       TextTransform::None,
                       TextDecoration::None,
                       std::nullopt};
         EXPECT_EQ(light_slot(t), (Slot{Slot::Typography{ty}, {}}));
       }},
      {"line height px wins",
       doc_with_slot("{" + typo_base + R"(,"line_height":{"px":20,"mul":1.5},"color":"not a colour"})"), "",
       [](const Theme& t) {
         // With both `px` and `mul` present, `px` decides and the multiplier is dropped without an
         // error.
         const auto& ty = std::get<Slot::Typography>(light_slot(t).kind).typography;
         EXPECT_EQ(ty.line_height, (LineHeight{LineHeight::Px{20}}));
         // A typography colour is kept as the text it was, without being parsed, so a text that is
         // no colour at all still loads. Users of the slot have to cope with that.
         EXPECT_EQ(ty.color, "not a colour");
       }},
      {"line height multiplier", doc_with_slot("{" + typo_base + R"(,"line_height":{"mul":1.5}})"), "",
       [](const Theme& t) {
         // `mul` alone selects the multiplier. A bare number or another key such as `em` matches
         // neither form and fails.
         EXPECT_EQ(std::get<Slot::Typography>(light_slot(t).kind).typography.line_height,
                   (LineHeight{LineHeight::Multiplier{1.5f}}));
       }},
      {"typography style variant holding an empty object",
       doc_with_slot("{" + typo_base + R"(,"line_height":{"px":20},"style":{"italic":{}}})"), "",
       [](const Theme& t) {
         // Typography lies inside a slot, so the empty object is accepted here, unlike in a font
         // source.
         EXPECT_EQ(std::get<Slot::Typography>(light_slot(t).kind).typography.style, FontStyle::Italic);
       }},
      {"line height bare number", doc_with_slot("{" + typo_base + R"(,"line_height":20})"),
       kParse + "data did not match any variant of untagged enum RawLineHeight"},
      {"line height other key", doc_with_slot("{" + typo_base + R"(,"line_height":{"em":1}})"),
       kParse + "data did not match any variant of untagged enum RawLineHeight"},
      {"typography weight fraction",
       doc_with_slot(
           R"({"type":"typography","family":{"ref":"ui"},"weight":400.5,"size":16,"line_height":{"px":1}})"),
       kParse + "invalid type: floating point `400.5`, expected u16"},
      {"typography family bare text",
       doc_with_slot(R"({"type":"typography","family":"ui","weight":400,"size":16,"line_height":{"px":1}})"),
       kParse + "invalid type: string \"ui\", expected struct RawFontRef"},
      {"typography meta before missing size",
       doc_with_slot(
           R"({"type":"typography","family":{"ref":"ui"},"weight":400,"line_height":{"px":1},"meta":null})"),
       kParse + "invalid type: null, expected struct RawMetadata"},
      {"meta forms",
       R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"slots":{"a":{"type":"color","value":"#000000","meta":{"note":"n","x":1}},"b":["color","#000000",["s","f","u","n"]]}},"dark":{}}})",
       "",
       [](const Theme& t) {
         // The unknown key `x` is ignored, and fields that are not given stay unset instead of
         // becoming empty texts.
         EXPECT_EQ(light_slot(t, "a").meta, (SlotMetadata{std::nullopt, std::nullopt, std::nullopt, "n"}));
         // Written as an array, the metadata fills its four members in order. Here it is the third
         // element of a slot that is itself an array, after the tag and the value. A fifth member
         // is refused in the row below.
         EXPECT_EQ(light_slot(t, "b").meta, (SlotMetadata{"s", "f", "u", "n"}));
       }},
      {"meta array of five", doc_with_slot(R"(["color","#000000",["s","f","u","n","x"]])"),
       kParse + "invalid length 5, expected fewer elements in array"},
      {"first bad slot in name order",
       R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"slots":{"b":{"type":"color"},"a":{"type":"x"}}},"dark":{}}})",
       kParse + "unknown variant `x`, expected one of `color`, `linear`, `radial`, `shadows`, `surface`, "
                "`typography`"},
  };
}

// A light mode of `refs` surfaces whose inset shadows all name one stack of `shadows` shadows: each
// reference copies 1 + 6 × `shadows` values (the array, and per shadow its object, the offset array
// with its two numbers, the blur and the colour).
std::string stack_references(int shadows, int refs) {
  // The stack is defined once and merely named by the slots, so the file stays small while the
  // loaded values multiply. For 104 shadows a copy is 1 + 6 × 104 = 625 values; 1601 references
  // then ask for 1000625, just over the million allowed.
  std::string stack = "[";
  for (int i = 0; i < shadows; ++i) stack += (i ? "," : "") + kShadow;
  std::string slots;
  // Each slot needs a name of its own. With equal names the last one would replace the others, and
  // the references would not add up.
  for (int i = 0; i < refs; ++i)
    slots += fmt::format(R"({}"s{}":{{"type":"surface","fill":{},"inset_shadows":"@st"}})", i ? "," : "", i, kFill);
  return doc_with_light("{\"slots\":{" + slots + "}}", R"("inset_stacks":{"st":)" + stack + "]},");
}

// A small file that grows without end when each reference is copied: one long gradient, named by a
// few thousand fills.
std::string gradient_references(int stops, int refs) {
  // By the same count a stop is worth three values: its object, position and colour. A gradient of
  // 2000 stops is thus more than 6000 values, and 5000 fills naming it ask for more than 30
  // million. The load must fail on these copies; cutting the gradient to 64 stops does not come to
  // its rescue.
  std::string slots;
  for (int i = 0; i < refs; ++i) slots += fmt::format(R"({}"s{}":{{"type":"surface","fill":"@g"}})", i ? "," : "", i);
  return doc_with_light("{\"slots\":{" + slots + "}}",
                        R"("gradients":{"g":{"type":"linear","angle_deg":0,"stops":)" + stop_list(stops) + "}},");
}

std::vector<DocCase> reference_cases() {
  // The alpha of `accent` is 80 in hex, or 128, so a kept alpha differs from full opacity and from
  // the override `/40`, which is 64. Entries may have extra leading hashes but, unlike texts given
  // to parse_color, no space around them: ` #123456` is refused.
  const std::string colors = R"("colors":{"accent":"#00CEB180","white":"##ffffff"},)";
  // The gradient's stop is itself a reference to a colour. A gradient may name entries of `colors`
  // but not another gradient, which is reported as an unknown reference.
  const std::string grads = R"("gradients":{"g":{"type":"linear","angle_deg":0,"stops":[[0,"@accent"]]}},)";
  // The checks below capture this by value. They run only after this function has returned its
  // rows, when a captured reference to a local would no longer be valid.
  auto color_of = [](const Theme& t) { return std::get<Slot::Color>(light_slot(t).kind).color; };
  return {
      {"colour reference keeps alpha", doc_with_slot(R"({"type":"color","value":"@accent"})", colors), "",
       [=](const Theme& t) {
         // Hex 00, CE, B1 and 80 are 0, 206, 177 and 128. Without an override the alpha comes from
         // the table entry.
         EXPECT_EQ(color_of(t), (Color{0, 206 / 255.f, 177 / 255.f, 128 / 255.f}));
       }},
      {"alpha override", doc_with_slot(R"({"type":"color","value":"@accent/40"})", colors), "",
       [=](const Theme& t) { EXPECT_EQ(color_of(t).a, 0x40 / 255.f); }},
      {"leading hashes in table", doc_with_slot(R"({"type":"color","value":"@white"})", colors), "",
       [=](const Theme& t) {
         EXPECT_EQ(color_of(t), (Color{1, 1, 1, 1}));
       }},
      {"override of one digit", doc_with_slot(R"({"type":"color","value":"@accent/4"})", colors),
       invalid("@accent/4 (alpha must be two hex digits)")},
      {"override of three", doc_with_slot(R"({"type":"color","value":"@accent/400"})", colors),
       invalid("@accent/400 (alpha must be two hex digits)")},
      {"override not hex", doc_with_slot(R"({"type":"color","value":"@accent/4g"})", colors),
       invalid("@accent/4g (alpha must be two hex digits)")},
      {"gradient reference in a fill", doc_with_slot(R"({"type":"surface","fill":"@g"})", colors + grads), "",
       [](const Theme& t) {
         const auto& fill = std::get<Slot::Surface>(light_slot(t).kind).surface.fill;
         // The colour inside the gradient was resolved too, with its alpha, before the fill took
         // its copy. An override such as `@g/40` on the gradient as a whole is refused.
         EXPECT_EQ(std::get<Paint::Linear>(fill.kind).stops.at(0).color,
                   (Color{0, 206 / 255.f, 177 / 255.f, 128 / 255.f}));
       }},
      {"gradient reference with override",
       doc_with_slot(R"({"type":"surface","fill":"@g/40"})", colors + grads),
       invalid("@g is a paint/inset token \xE2\x80\x94 alpha override `/40` is not applicable")},
      {"gradient referring to a gradient",
       doc_with_slot(
           R"({"type":"color","value":"#000000"})",
           R"("gradients":{"a":{"type":"solid","color":"#000000"},"b":{"type":"solid","color":"@a"}},)"),
       unknown_ref("a")},
      {"inset stack reference",
       doc_with_slot(R"({"type":"surface","fill":{"type":"solid","color":"@accent"},"inset_shadows":"@in"})",
                     colors + R"("inset_stacks":{"in":[)" + kShadow + "]},"),
       "",
       [](const Theme& t) {
         // The reference stands for the whole array, so the surface gets the stack's one shadow.
         EXPECT_EQ(std::get<Slot::Surface>(light_slot(t).kind).surface.inset_shadows.size(), 1u);
       }},
      {"name in colors and gradients resolves to the gradient",
       doc_with_slot(R"({"type":"surface","fill":"@x"})",
                     R"("colors":{"x":"#000000"},"gradients":{"x":{"type":"solid","color":"#FFFFFF"}},)"),
       "",
       [](const Theme& t) {
         // The colour `x` is black and the gradient `x` is white, so a white fill shows that the
         // gradient won. Sharing a name between these two tables is allowed; between `gradients`
         // and `inset_stacks` it is an error, as the next row shows.
         EXPECT_EQ(std::get<Slot::Surface>(light_slot(t).kind).surface.fill,
                   (Paint{Paint::Solid{{1, 1, 1, 1}}}));
       }},
      {"name in gradients and inset_stacks",
       doc_with_slot(kFill, R"("gradients":{"x":{}},"inset_stacks":{"x":[]},)"),
       invalid("name `x` is defined in both `gradients` and `inset_stacks`")},
      {"lone @", doc_with_slot(R"({"type":"color","value":"@"})"), unknown_ref("")},
      {"missing reference", doc_with_slot(R"({"type":"color","value":"@nope/80"})"), unknown_ref("nope")},
      {"@ inside a text is left alone", doc_with_light(R"({"wallpaper":{"path":"a@b.png"}})"), ""},
      {"reference anywhere without tables", doc_with_light("{}", R"("x":"@y",)"), unknown_ref("y")},
      {"colors not an object", doc_with_slot(kFill, R"("colors":[],)"),
       invalid("`colors` must be an object")},
      {"colors entry not a text", doc_with_slot(kFill, R"("colors":{"a":5},)"),
       invalid("`colors.a` must be a hex string")},
      {"colors entry of five digits", doc_with_slot(kFill, R"("colors":{"a":"#12345"},)"),
       invalid("`colors.a` = `#12345` (expected #RRGGBB or #RRGGBBAA)")},
      {"colors entry with a space", doc_with_slot(kFill, R"("colors":{"a":" #123456"},)"),
       invalid("`colors.a` = ` #123456` (expected #RRGGBB or #RRGGBBAA)")},
      {"colors entry not ascii", doc_with_slot(kFill, "\"colors\":{\"a\":\"#12345\xC3\xA9\"},"),
       invalid("`colors.a` = `#12345\xC3\xA9` (expected #RRGGBB or #RRGGBBAA)")},
      {"gradients not an object", doc_with_slot(kFill, R"("gradients":1,)"),
       invalid("`gradients` must be an object")},
      {"gradient not an object", doc_with_slot(kFill, R"("gradients":{"g":[]},)"),
       invalid("`gradients.g` must be paint object")},
      {"inset_stacks not an object", doc_with_slot(kFill, R"("inset_stacks":[],)"),
       invalid("`inset_stacks` must be an object")},
      {"inset stack not an array", doc_with_slot(kFill, R"("inset_stacks":{"s":{}},)"),
       invalid("`inset_stacks.s` must be array of inset-shadow definitions")},
      // 1600 references of 625 values each copy exactly the million values a document may take.
      {"references copying as much as a document may take", stack_references(104, 1600), "",
       [](const Theme& t) {
         // All the slots must be there, and the last one, s1599, must hold its full stack. This
         // shows that a document right on the limit is copied to the end and not cut off.
         EXPECT_EQ(t.modes[0].slots.size(), 1600u);
         EXPECT_EQ(std::get<Slot::Surface>(t.modes[0].slots.at("s1599").kind).surface.inset_shadows.size(),
                   104u);
       }},
      {"one reference more", stack_references(104, 1601), kTooManyCopies},
      {"a small file naming a long gradient thousands of times", gradient_references(2000, 5000),
       kTooManyCopies},
  };
}

// Texts that fail before the document's structure is looked at. An empty error here means that
// only the kParse prefix is checked. The number 1e400 overflows a double and fails in the JSON
// reader; 1e39, used for a stop in slot_cases, fits a double but not a float and gets a different
// message later.
std::vector<DocCase> parse_cases() {
  return {
      {"syntax error", R"({"theme":)", ""},
      {"trailing text", std::string(test::kMinimalDoc) + " x", ""},
      {"too deep", std::string(200, '[') + std::string(200, ']'), kParse + "recursion limit exceeded"},
      {"not utf-8", "{\"theme\":\"\xff\"}", ""},
      {"number beyond double", doc_with_slot(R"({"type":"linear","angle_deg":1e400,"stops":[]})"),
       kParse + "number overflow parsing '1e400'"},
  };
}

// Drives the tables whose rows either load or give one exact text. A fatal check returns from this
// function, so after the first row that loads or fails against expectation the rest of the table
// is not run.
void run(const std::vector<DocCase>& cases) {
  for (const auto& c : cases) {
    // Adds the row's label to each failure in this pass, including those raised inside its check.
    SCOPED_TRACE(c.what);
    auto t = load_theme_bytes("/t/default", c.doc);
    if (c.error.empty()) {
      ASSERT_TRUE(t) << to_string(t.error());
      // Rows without a check hold an empty std::function, and calling that would throw.
      if (c.check) c.check(*t);
    } else {
      ASSERT_FALSE(t);
      // The whole text is compared, prefix included, so a change in wording shows up here even
      // when the kind of error stays the same.
      EXPECT_EQ(to_string(t.error()), c.error);
    }
  }
}

TEST(ThemeDocument, TopLevel) {
  run(top_level_cases());
}
TEST(ThemeDocument, Fonts) {
  run(font_cases());
}
TEST(ThemeDocument, Slots) {
  run(slot_cases());
}
TEST(ThemeDocument, References) {
  run(reference_cases());
}

// Has its own loop in place of run(), because every row must fail and some have no fixed wording
// to compare.
TEST(ThemeDocument, MalformedJsonIsAParseErrorNamingTheDirectory) {
  for (const auto& c : parse_cases()) {
    SCOPED_TRACE(c.what);
    auto t = load_theme_bytes("/t/default", c.doc);
    ASSERT_FALSE(t);
    // The kind is checked apart from the text, as code may branch on it. It is fatal, so the text
    // checks run only for a Parse error.
    ASSERT_TRUE(std::holds_alternative<ThemeError::Parse>(t.error().kind));
    std::string text = to_string(t.error());
    EXPECT_TRUE(text.starts_with(kParse)) << text;
    // Three rows stop at the prefix; the others also pin down what follows it.
    if (!c.error.empty()) {
      EXPECT_EQ(text, c.error);
    }
  }
}

// Too many stops are not an error: the load succeeds, the surplus is dropped and one line goes to
// stderr.
TEST(ThemeDocument, StopLimitKeepsTheFirst64AndSaysSo) {
  struct Case {
    std::string slot;
    std::size_t kept;
    // All that may appear on stderr, with its line break; empty means that nothing may be printed.
    std::string line;
  };
  // 64 stops are right on the limit and stay silent, while 65 is the first count that is cut. The
  // last row goes through a surface's radial fill, so the limit is shown to hold there as well as
  // for a gradient slot.
  const Case cases[] = {
      {R"({"type":"linear","angle_deg":0,"stops":)" + stop_list(64) + "}", 64, ""},
      {R"({"type":"linear","angle_deg":0,"stops":)" + stop_list(65) + "}", 64,
       "[ovk theme] gradient declares 65 stops, truncating to 64\n"},
      {R"({"type":"surface","fill":{"type":"radial","center":[0,0],"radius":1,"stops":)" + stop_list(100) +
           "}}",
       64, "[ovk theme] gradient declares 100 stops, truncating to 64\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto t = load_theme_bytes("/t/default", doc_with_slot(c.slot));
    // Fetched before the fatal check below, which could otherwise leave the test with stderr still
    // captured.
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(t) << to_string(t.error());
    const Slot& s = light_slot(*t);
    // A gradient slot holds its paint directly, a surface holds it as its fill. Both branches name
    // an object inside the theme, so this binds to it without a copy.
    const Paint& p = std::holds_alternative<Slot::Paint>(s.kind)
                         ? std::get<Slot::Paint>(s.kind).paint
                         : std::get<Slot::Surface>(s.kind).surface.fill;
    // std::visit needs the same return type for every kind of paint, hence the spelled-out
    // reference to a vector.
    const auto& stops = std::visit(
        [](const auto& g) -> const std::vector<ColorStop>& {
          // Chosen when compiling, for each kind by itself: a kind without a `stops` member skips
          // this return and falls through to the empty vector.
          if constexpr (requires { g.stops; }) return g.stops;
          // Static, because the lambda returns a reference that has to stay valid after it ends.
          static const std::vector<ColorStop> none;
          return none;
        },
        p.kind);
    EXPECT_EQ(stops.size(), c.kept);
    // Position equals index in stop_list, so 63 at the end means that stops 0 to 63 were kept.
    // Keeping the last 64 of 100 would end at 99.
    EXPECT_EQ(stops.back().pos, 63.0f);
    // Compares everything that was printed, so a second warning for the same gradient would fail
    // too.
    EXPECT_EQ(err, c.line);
  }
}

// The two modes carry different bad colours, `#11` and `#22`, so the error text tells which mode
// was compiled first.
TEST(ThemeDocument, DarkModeIsNotCompiledWhenLightFails) {
  // Both modes carry a bad launcher colour; the error must be the light one's.
  auto t = load_theme_bytes(
      "/t/default",
      R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"launcher":["#11","1"]},"dark":{"launcher":["#22",1]}}})");
  // Only the failure is checked here, since this document does not get as far as compiling its
  // colours.
  ASSERT_FALSE(t);
  // The light launcher's radius is a text, so the typed reading fails first; with both readable,
  // compile order decides.
  auto t2 = load_theme_bytes(
      "/t/default",
      R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"launcher":["#11",1]},"dark":{"launcher":["#22",1]}}})");
  ASSERT_FALSE(t2);
  // Had the dark mode gone first, the text would quote `#22`. The colour message sits inside the
  // outer one, as for other launcher colours.
  EXPECT_EQ(to_string(t2.error()), invalid("invalid colour `#11" + kColorMsgTail));
}

}  // namespace
}  // namespace ovk::theme
