// Paints every leaf kind in each of its looks (plain, hovered, pressed, focused, disabled) with a small
// fixture theme, in the light and the dark mode, and writes both pictures as PNG files:
//   ovk-gallery out-light.png out-dark.png [theme-dir]
// Leaves are placed here in a fixed grid, one kind per row and one look per column.
#include <spng.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../src/draw/leaf.hpp"  // the leaf painters are the toolkit's internals
#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/widget/icon.hpp"

namespace {

using namespace ovk;

// Loads a theme, makes it the active one and paints the same table of sample widgets twice, first
// light and then dark, each time on a new software canvas that is then encoded as a PNG. The table
// pairs a name and a cell size with a function that builds the element for a column, and the
// painting loop hands each element to the leaf painter with flags for its look. Colours come from
// the active theme's palette, so the theme and the mode must be set before painting starts.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Returns false after printing the reason to stderr, so the caller only has to stop. The canvas is
// left untouched because the alpha conversion works on a copy.
bool write_png(const render::SoftwareCanvas& canvas, const char* out) {
  // PNG holds straight alpha; the canvas holds premultiplied.
  std::vector<std::uint8_t> rgba(canvas.pixels().begin(), canvas.pixels().end());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero, and at 255 both forms of alpha hold the same values.
    if (a == 0 || a == 255) continue;
    // Rounded division by alpha, leaving the alpha byte itself alone: 30 at alpha 60 becomes (7650
    // + 30) / 60 = 128.
    for (int k = 0; k < 3; ++k) rgba[i + k] = std::uint8_t(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out, "wb"));
  if (!file) {
    std::perror(out);
    return false;
  }
  // The encoder writes through the FILE, so it is declared later in order to be freed before the
  // file closes.
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_ihdr ihdr{};
  ihdr.width = canvas.width();
  ihdr.height = canvas.height();
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  // Each step runs only if the one before it succeeded, so err keeps the first failure for the
  // message below.
  int err = spng_set_png_file(ctx.get(), file.get());
  if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
  if (!err) err = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err) {
    std::fprintf(stderr, "gallery: %s\n", spng_strerror(err));
    return false;
  }
  return true;
}

// A round badge to stand in for icons and photos.
ImageRef badge(std::uint32_t side, Color c) {
  auto im = std::make_shared<Image>();
  im->width = im->height = side;
  const float r = float(side) / 2;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      // Distance from the pixel's centre, hence the 0.5, to the middle of the image.
      const float d = std::hypot(float(x) + 0.5f - r, float(y) + 0.5f - r);
      // Coverage falls from 1 to 0 over the last pixel of the radius, which smooths the edge. With
      // side 32 the radius is 16: pixel (31, 16) lies about 15.51 away and gets coverage 0.49,
      // alpha 125, while the corner (0, 0) clamps to 0.
      const float cov = std::clamp(r - d, 0.0f, 1.0f);
      const bool ring = d < r * 0.55f;
      // Colour is stored straight, not scaled by coverage; only the alpha byte carries the edge.
      // Pixels nearer than 0.55 of the radius are white, the others take the given colour.
      im->rgba.insert(im->rgba.end(),
                      {std::uint8_t(ring ? 255 : c.r * 255), std::uint8_t(ring ? 255 : c.g * 255),
                       std::uint8_t(ring ? 255 : c.b * 255), std::uint8_t(cov * 255)});
    }
  return im;
}

enum class Look { Plain, Hovered, Pressed, Focused, Disabled };
// Indexed by column, as is kLookNames, so both must keep the same order and length. The loops in
// paint_gallery count to 5 by hand and need changing along with them.
constexpr Look kLooks[] = {Look::Plain, Look::Hovered, Look::Pressed, Look::Focused, Look::Disabled};
constexpr const char* kLookNames[] = {"plain", "hovered", "pressed", "focused", "disabled"};

struct Row {
  const char* name;
  float height;
  // The element for a look (column index 0..4); disabled looks drop the messages.
  std::function<Element(int column, Look look)> make;
  float cell_width = 150;  // the leaf's width inside its 170 px column
};

// Nothing here dispatches the message. What matters is whether an element has one, since the
// Disabled column is made by leaving it out.
Message msg() {
  return Message::of(1);
}

// Builds the table afresh on each call; the order of the push_back calls is the order from top to
// bottom. Palette colours are read inside the make functions, not here, so they follow the mode in
// force when a cell is painted. Row names are string literals, which outlive the table.
std::vector<Row> rows() {
  const ImageRef icon = badge(32, {0.85f, 0.35f, 0.2f, 1});
  std::vector<Row> out;
  auto label_button = [](ButtonStyle style) {
    // The returned function is stored in the row and runs after label_button has returned, so it
    // captures style by value.
    return [style](int, Look look) -> Element {
      element::Button b;
      b.content = ButtonLabel{"Continue"};
      b.style = style;
      if (look != Look::Disabled) b.press = msg();
      return b;
    };
  };
  out.push_back({"Button primary", 56, label_button(ButtonStyle::Primary)});
  out.push_back({"Button secondary", 56, label_button(ButtonStyle::Secondary)});
  out.push_back({"Button text", 56, label_button(ButtonStyle::Text)});
  out.push_back({"Button long label", 56, [](int, Look look) -> Element {
                   element::Button b;
                   b.content = ButtonLabel{"A label far too long for it"};
                   if (look != Look::Disabled) b.press = msg();
                   return b;
                 }});
  out.push_back({"Button icon", 32,
                 [icon](int, Look) -> Element {
                   element::Button b;
                   b.content = ButtonIcon{icon};
                   return b;
                 },
                 32});
  out.push_back(
      {"Catalogue icon", 32,
       [](int, Look) -> Element { return widget::icon::catalogue_icon_button("actions/visible", "?"); }, 32});
  for (auto [name, ctl] : {std::pair{"Window close", WindowControl::Close},
                           std::pair{"Window minimize", WindowControl::Minimize},
                           std::pair{"Window maximize", WindowControl::Maximize},
                           std::pair{"Window restore", WindowControl::Restore}}) {
    out.push_back({name, 40,
                   [ctl](int, Look look) -> Element {
                     element::IconButton b;
                     b.control = ctl;
                     if (look != Look::Disabled) b.press = msg();
                     return b;
                   },
                   40});
  }
  out.push_back({"Checkbox", 48, [](int c, Look) -> Element {
                   element::Checkbox b;
                   // Odd columns are checked, so hovered and focused show the checked state and
                   // the other looks the unchecked one.
                   b.checked = c % 2 == 1;
                   b.label = b.checked ? "On" : "Off";
                   return b;
                 }});
  out.push_back({"Radio", 48, [](int c, Look) -> Element {
                   element::Radio b;
                   b.selected = c % 2 == 1;
                   b.label = "Pick";
                   return b;
                 }});
  out.push_back({"Switch", 48, [](int c, Look) -> Element {
                   element::Switch s;
                   s.on = c % 2 == 1;
                   return s;
                 }});
  out.push_back({"Switch label, 24 high", 24, [](int c, Look) -> Element {
                   element::Switch s;
                   // The parity is the reverse of the row above: here plain, pressed and disabled
                   // are on.
                   s.on = c % 2 == 0;
                   s.label = "Wi-Fi";
                   return s;
                 }});
  out.push_back({"List item", 56, [icon](int, Look look) -> Element {
                   element::ListItem li;
                   li.title = "Bluetooth";
                   li.trailing = "On";
                   li.leading_icon = icon;
                   if (look != Look::Disabled) li.press = msg();
                   return li;
                 }});
  out.push_back({"List item subtitle", 68, [icon](int c, Look) -> Element {
                   element::ListItem li;
                   li.title = "Headphones with a long name";
                   li.subtitle = "Connected";
                   li.trailing_icon = icon;
                   // Only the last column is selected; this row takes its variation from the
                   // column number and ignores the look.
                   li.selected = c == 4;
                   return li;
                 }});
  out.push_back({"Slider 0..1", 36, [](int c, Look) -> Element {
                   element::Slider s;
                   // Spreads the five columns over the whole range: 0, 0.25, 0.5, 0.75 and 1.
                   s.value = float(c) / 4;
                   return s;
                 }});
  out.push_back({"Slider theme slots", 36, [](int c, Look) -> Element {
                   element::Slider s;
                   s.value = float(c) / 4;
                   s.track_slot = "slider-track";
                   s.fill_slot = "slider-fill";
                   s.ring_thumb = true;
                   return s;
                 }});
  out.push_back({"Vertical slider", 120,
                 [](int c, Look) -> Element {
                   element::VerticalSlider s;
                   s.value = float(c) / 4;
                   s.fill_slot = c % 2 ? "slider-fill" : "";
                   return s;
                 },
                 48});
  out.push_back({"Progress bar", 20, [](int c, Look) -> Element {
                   element::ProgressBar p;
                   p.color = theme::palette().accent;
                   p.fraction = float(c) / 4;
                   return p;
                 }});
  out.push_back({"Divider", 17, [](int, Look) -> Element {
                   element::Divider d;
                   d.color = theme::palette().divider;
                   d.thickness = Length::px(2);
                   return d;
                 }});
  out.push_back({"Spinner", 40,
                 [](int c, Look) -> Element {
                   element::Spinner s;
                   s.color = theme::palette().accent;
                   // Divided by 5 rather than 4, so the phases run 0, 0.2, 0.4, 0.6, 0.8 and stop
                   // short of 1.
                   s.phase = float(c) / 5;
                   return s;
                 },
                 40});
  out.push_back(
      {"Text", 24, [](int c, Look) -> Element {
         element::Text t;
         // Columns 0 to 2 show one alignment each; columns 3 and 4 both hold the long string,
         // aligned to the start.
         t.text = c == 0 ? "Start" : c == 1 ? "Centre" : c == 2 ? "End" : "Shortened with an ellipsis";
         t.align = c == 1 ? TextAlign::Center : c == 2 ? TextAlign::End : TextAlign::Start;
         t.ellipsis = true;
         t.color = theme::palette().text_primary;
         return t;
       }});
  out.push_back({"Text wrapped", 64, [](int, Look) -> Element {
                   element::Text t;
                   t.text = "Wrapped words over several lines";
                   t.wrap = true;
                   t.size = Length::px(14);
                   t.color = theme::palette().text_secondary;
                   return t;
                 }});
  out.push_back({"Rich text", 64, [](int, Look) -> Element {
                   element::RichText t;
                   t.text = "Read the terms\nand privacy notes";
                   // The numbers are start and end offsets into the text, end excluded: 9 to 14
                   // covers "terms" and 19 to 26 covers "privacy", with the line break counted as
                   // one position. Changing the text means recounting them.
                   t.links = {RichTextLink{msg(), 9, 14}, RichTextLink{msg(), 19, 26}};
                   t.color = theme::palette().text_primary;
                   t.link_color = theme::palette().accent;
                   t.size = Length::px(15);
                   return t;
                 }});
  out.push_back({"Text field", 48, [](int c, Look) -> Element {
                   element::TextEdit e;
                   e.placeholder = "Search";
                   e.text = c == 0 ? "" : "héllo wörld";
                   return e;
                 }});
  out.push_back({"Password field", 48, [](int c, Look) -> Element {
                   element::TextEdit e;
                   e.text = "secret";
                   e.password = true;
                   e.password_toggle = PasswordToggle{c % 2 == 1, msg()};
                   return e;
                 }});
  out.push_back({"Multi-line field", 92, [](int c, Look) -> Element {
                   element::TextEdit e;
                   e.text = c == 0 ? "" : "Several words that wrap over more than two rows of the field";
                   e.placeholder = "Notes";
                   e.multiline = true;
                   e.rows = 3;
                   return e;
                 }});
  out.push_back({"Image", 40,
                 [icon](int, Look) -> Element {
                   element::Image im;
                   im.pixels = icon;
                   im.opacity = 1;
                   return im;
                 },
                 40});
  out.push_back({"Custom paint", 32, [](int c, Look) -> Element {
                   element::CustomPaint p;
                   // The column is captured by value because painting happens after make has
                   // returned. The bar grows by a fifth per column: in a 150 px cell, 30 px in the
                   // first and the full 150 in the last.
                   p.paint = CanvasPaintFn([c](render::Canvas& cv, Rect r) {
                     cv.fill_rounded_rect(Rect{r.x, r.y, r.width * float(c + 1) / 5, r.height},
                                          theme::palette().accent.with_alpha(0.5f), CornerRadii::all(6));
                   });
                   return p;
                 }});
  return out;
}

constexpr float kNameWidth = 190, kColumnWidth = 170, kTop = 40, kGap = 14;

// Must add up rows exactly as paint_gallery advances y, or the picture is cut off or too tall. The
// first row starts at 40 and, being 56 high, puts the second at 40 + 56 + 14 = 110. The extra gap
// at the end is the bottom margin.
float gallery_height() {
  float y = kTop;
  for (const Row& row : rows()) y += row.height + kGap;
  return y + kGap;
}

void paint_gallery(render::Canvas& canvas) {
  const theme::CorePalette pal = theme::palette();
  canvas.fill(pal.bg_page);
  for (int c = 0; c < 5; ++c)
    canvas.draw_text(kLookNames[c], pal.text_secondary, nullptr, kNameWidth + float(c) * kColumnWidth, 26,
                     14);
  float y = kTop;
  for (const Row& row : rows()) {
    canvas.draw_text(row.name, pal.text_primary, nullptr, 12, y + row.height / 2 + 5, 13);
    for (int c = 0; c < 5; ++c) {
      const Look look = kLooks[c];
      const Element e = row.make(c, look);
      // Cells start 4 px into their column: the last one begins at 190 + 4 * 170 + 4 = 874 and, at
      // 150 wide, ends at 1024, inside the 1060 px picture.
      const Rect r{kNameWidth + float(c) * kColumnWidth + 4, y, row.cell_width, row.height};
      // A focused text field shows a caret and, in the last columns, a selection.
      const std::uint64_t caret = 3, anchor = look == Look::Focused ? 0 : 3;
      // Plain and disabled pass the same three false flags, so those columns differ only in what
      // make built. No leaf is both focused and hovered, since a column has one look.
      draw::layout::paint_leaf(e, canvas, r, look == Look::Focused, look == Look::Hovered,
                               look == Look::Pressed, caret, anchor);
    }
    y += row.height + kGap;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s out-light.png out-dark.png [theme-dir]\n", argv[0]);
    return 2;
  }
  // Without a third argument the theme is looked up relative to this source file's path as the
  // compiler recorded it, so the default works only where that path still resolves.
  const std::filesystem::path dir =
      argc > 3 ? std::filesystem::path(argv[3])
               : std::filesystem::path(__FILE__).parent_path() / "../tests/fixtures/widgets/gallery";
  auto loaded = theme::load_theme_file(dir);
  if (!loaded) {
    std::fprintf(stderr, "gallery: cannot load the theme in %s\n", dir.c_str());
    return 1;
  }
  theme::active::set_theme(std::move(*loaded));
  constexpr std::uint32_t kW = 1060;
  // Computed once for both pictures, since the row heights do not depend on the mode.
  const auto height = std::uint32_t(gallery_height());
  for (int mode = 0; mode < 2; ++mode) {
    // Has to come before paint_gallery, which reads the palette as it starts and again while
    // building elements.
    theme::active::set_dark(mode == 1);
    render::Canvas canvas(render::SoftwareCanvas(kW, height));
    // Responsive sizes as on a phone 412 px wide.
    canvas.set_viewport_override(std::pair{412.0f, 892.0f});
    paint_gallery(canvas);
    // Mode 0 goes to the first path and mode 1 to the second. A failure on the dark picture leaves
    // the light one already written.
    if (!write_png(*canvas.software(), argv[1 + mode])) return 1;
    std::printf("%s\n", argv[1 + mode]);
  }
  return 0;
}
