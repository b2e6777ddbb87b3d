// A small application on ovk: a thread started in on_start sends messages, and update logs each one.
// It exists to show the run loop working end to end (the tests read its log lines).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <GLES2/gl2.h>

#include "ovk/app.hpp"
#include "ovk/gl_context.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/theme.hpp"

namespace {

struct Tick {
  int n = 0;
  unsigned polls_at_send = 0;
};
// Sent by the text fields of the HELLO_FIELDS page after every edit, and by its slider.
struct FieldChanged {
  bool password = false;
  std::string text;
};
struct SliderMoved {
  float value = 0;
};

// Shared with the sender thread so a log line can tell in which loop turn a message was handled.
std::atomic<unsigned> g_polls{0};
// Paints of the main view; with HELLO_ANIMATE set the example animates for ever and reports them.
std::atomic<unsigned> g_paints{0};
std::atomic<unsigned> g_sub_paints{0};
// Calls of the subsurface's GL custom paint (HELLO_GL_PAINT).
std::atomic<unsigned> g_gl_paints{0};

class Hello : public ovk::App {
  bool animate_ = std::getenv("HELLO_ANIMATE") != nullptr;
  // With HELLO_OVERLAYS set the example declares a bottom layer overlay that grows with each tick and
  // goes away after the fourth, and a small window overlay.
  bool overlays_ = std::getenv("HELLO_OVERLAYS") != nullptr;
  int ticks_ = 0;
  bool asked_ = false;
  // With HELLO_SUBSURFACES set, one subsurface moves right every tick and changes content every other.
  bool subsurfaces_ = std::getenv("HELLO_SUBSURFACES") != nullptr;
  // With HELLO_GPU_SUBSURFACE set as well, that subsurface asks to be painted through EGL.
  bool gpu_subsurface_ = std::getenv("HELLO_GPU_SUBSURFACE") != nullptr;
  // With HELLO_SUBSURFACE_STILL set as well, its content keeps its first version: painted once, only moved.
  bool still_subsurface_ = std::getenv("HELLO_SUBSURFACE_STILL") != nullptr;
  // With HELLO_SUBSURFACE_UNTIL=N as well, the subsurface is listed only up to tick N.
  int subsurface_until_ = std::getenv("HELLO_SUBSURFACE_UNTIL")
                              ? std::atoi(std::getenv("HELLO_SUBSURFACE_UNTIL"))
                              : std::numeric_limits<int>::max();
  // With HELLO_SUBSURFACE_LABEL set as well, the subsurface also shows the word "HOME" at 40 px, in
  // logical pixels, with its baseline at y = 1000: its size on screen follows the output's scale.
  bool label_subsurface_ = std::getenv("HELLO_SUBSURFACE_LABEL") != nullptr;
  // With HELLO_GL_PAINT set as well, the subsurface also holds a GL custom paint at (400, 1060), 200 ×
  // 180, that counts its calls and returns a texture of one colour, (40, 160, 200).
  bool gl_paint_ = std::getenv("HELLO_GL_PAINT") != nullptr;
  // With HELLO_LAYERS set the main view shows layers and translucency: a Clip and a Scroll inside
  // containers at half opacity on a light band, and below it a translucent panel with two icon buttons
  // (see layers_scene).
  bool layers_ = std::getenv("HELLO_LAYERS") != nullptr;
  // With HELLO_LAYOUT set the main view is a laid-out tree of widgets instead of the painted scene.
  bool layout_ = std::getenv("HELLO_LAYOUT") != nullptr;
  // With HELLO_WINDOW set the example asks for an xdg window, which gets the toolkit's title bar.
  bool window_ = std::getenv("HELLO_WINDOW") != nullptr;
  // With HELLO_FIELDS set the laid-out page also has a text field and a password field under the switch.
  bool fields_ = std::getenv("HELLO_FIELDS") != nullptr;
  // With HELLO_NOTE set as well, the password field is a multi-line one of three rows with its reveal toggle,
  // shown in clear.
  bool note_ = std::getenv("HELLO_NOTE") != nullptr;
  // With HELLO_POPUP set (and HELLO_LAYOUT) a popup hangs under button "One" until it is dismissed; a tap
  // on "One" shows it again.
  bool popup_ = std::getenv("HELLO_POPUP") != nullptr;
  // With HELLO_FONTS set the main view and a bottom overlay each show a line in the theme's family "mono"
  // above the same letters in the primary font, so that tests tell the two faces apart by their widths.
  bool fonts_ = std::getenv("HELLO_FONTS") != nullptr;
  // With HELLO_OVERFLOW set the laid-out page has, under its title, a line too long for its 120 px box
  // (what follows moves down): a text the report of overflowing texts must name.
  bool overflow_ = std::getenv("HELLO_OVERFLOW") != nullptr;
  std::string field_text_;
  std::string password_text_;
  float slider_value_ = 0.4f;

  static ovk::Element fill(ovk::Color color) {
    ovk::element::CustomPaint paint;
    paint.paint = ovk::CanvasPaintFn(
        [color](ovk::render::Canvas& c, ovk::Rect r) { c.fill_rounded_rect(r, color, ovk::CornerRadii{}); });
    return ovk::Element{std::move(paint)};
  }

 public:
  const char* app_id() override { return "ovk-hello"; }
  std::optional<ovk::WindowConfig> window_config() override {
    if (!window_) return std::nullopt;
    return ovk::WindowConfig{"ovk hello", "ovk-hello"};
  }

  void on_start(ovk::MessageSender sender) override {
    std::thread([sender] {
      for (int n = 1;; ++n) {
        // Sent while the loop is idle, so the loop wakes for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(n == 1 ? 300 : 1000));
        if (!sender.send_value(Tick{n, g_polls.load()})) return;
      }
    }).detach();
  }

  std::vector<ovk::Message> poll() override {
    g_polls.fetch_add(1);
    return {};
  }

  // With HELLO_ACTIVATE set to a launch key, the example asks for one activation token on the first tick;
  // with HELLO_ACTIVATE_TIMES=N as well, for N tokens at once, keyed "<key>.0" to "<key>.<N-1>".
  std::vector<std::string> activation_requests() override {
    const char* key = std::getenv("HELLO_ACTIVATE");
    if (!key || asked_ || ticks_ < 1) return {};
    asked_ = true;
    const char* times = std::getenv("HELLO_ACTIVATE_TIMES");
    if (!times) return {key};
    std::vector<std::string> keys;
    for (int i = 0, n = std::atoi(times); i < n; ++i) keys.push_back(std::string(key) + "." + std::to_string(i));
    return keys;
  }
  std::optional<ovk::Message> activation_token_message(const std::string& key,
                                                       const std::string& token) override {
    // Tokens are credentials of a sort: only their length goes to the log.
    std::fprintf(stderr, "hello: activation key=%s token_length=%zu\n", key.c_str(), token.size());
    return std::nullopt;
  }

  void update(ovk::Message m) override {
    if (const std::string* s = m.get<std::string>()) {
      std::fprintf(stderr, "hello: message %s\n", s->c_str());
      if (*s == "popup dismissed") popup_ = false;
      if (*s == "One" && std::getenv("HELLO_POPUP")) popup_ = true;
    }
    if (const int* item = m.get<int>()) std::fprintf(stderr, "hello: message item %d\n", *item);
    if (const FieldChanged* f = m.get<FieldChanged>()) {
      // The password's text never goes to the log, only its length.
      if (f->password) {
        password_text_ = f->text;
        std::fprintf(stderr, "hello: field password length=%zu\n", f->text.size());
      } else {
        field_text_ = f->text;
        std::fprintf(stderr, "hello: field text=%s\n", f->text.c_str());
      }
    }
    if (const SliderMoved* v = m.get<SliderMoved>()) {
      slider_value_ = v->value;
      std::fprintf(stderr, "hello: slider %.3f\n", v->value);
    }
    if (const Tick* t = m.get<Tick>()) {
      ticks_ = t->n;
      if (animate_) std::fprintf(stderr, "hello: paints %u\n", g_paints.load());
      if (subsurfaces_) std::fprintf(stderr, "hello: subsurface paints %u\n", g_sub_paints.load());
      if (gl_paint_) std::fprintf(stderr, "hello: gl paints %u\n", g_gl_paints.load());
      // polls counts loop turns: a message handled in the turn it arrived in sees exactly one more poll.
      std::fprintf(stderr, "hello: update tick %d turns_since_send=%u\n", t->n,
                   g_polls.load() - t->polls_at_send);
    }
  }

  bool is_animating() override { return animate_; }

  std::vector<ovk::OverlaySpec> overlays() override {
    std::vector<ovk::OverlaySpec> out;
    if (fonts_) {
      ovk::OverlaySpec lines;
      lines.id = 4;
      lines.kind = ovk::OverlayKind::Overlay;
      lines.view = font_lines(ovk::Color{0.10f, 0.55f, 0.50f, 1}, ovk::Color{1, 1, 1, 1});
      lines.width = ovk::Length::px(0);
      lines.height = ovk::Length::px(240);
      lines.anchors = ovk::Anchors{false, true, true, true};
      out.push_back(std::move(lines));
    }
    if (popup_) {
      ovk::OverlaySpec popup;
      popup.id = 3;
      popup.view = fill(ovk::Color{0.80f, 0.20f, 0.60f, 1});
      popup.width = ovk::Length::px(180);
      popup.height = ovk::Length::px(120);
      popup.dismiss = ovk::Message::of(std::string("popup dismissed"));
      popup.anchor_widget = "One";
      out.push_back(std::move(popup));
    }
    if (!overlays_) return out;
    if (ticks_ <= 4) {
      ovk::OverlaySpec band;
      band.id = 1;
      band.kind = ovk::OverlayKind::Overlay;
      band.view = fill(ovk::Color{0.10f, 0.55f, 0.50f, 1});
      band.width = ovk::Length::px(0);
      band.height = ovk::Length::px(200.0f + 50.0f * static_cast<float>(ticks_));
      band.anchors = ovk::Anchors{false, true, true, true};
      out.push_back(std::move(band));
    }
    ovk::OverlaySpec window;
    window.id = 2;
    window.kind = ovk::OverlayKind::Window;
    window.view = fill(ovk::Color{0.95f, 0.55f, 0.10f, 1});
    window.width = ovk::Length::px(320);
    window.height = ovk::Length::px(200);
    out.push_back(std::move(window));
    return out;
  }
  std::vector<ovk::SubsurfaceSpec> subsurface_view() override {
    if (!subsurfaces_ || ticks_ > subsurface_until_) return {};
    ovk::element::CustomPaint paint;
    const int version = still_subsurface_ ? 0 : ticks_ / 2;
    paint.paint = ovk::CanvasPaintFn([version, label = label_subsurface_](ovk::render::Canvas& c, ovk::Rect) {
      g_sub_paints.fetch_add(1);
      c.fill_rounded_rect({100, 600, 200, 200},
                          ovk::Color{0.5f, 0.2f, 0.1f * static_cast<float>(version % 10), 1},
                          ovk::CornerRadii::all(20));
      if (label) c.draw_text("HOME", ovk::Color{0.1f, 0.1f, 0.15f, 1}, nullptr, 100, 1000, 40);
    });
    ovk::SubsurfaceSpec decl;
    decl.view = ovk::Element{std::move(paint)};
    if (gl_paint_) {
      ovk::element::Stack stack;
      stack.push(std::move(decl.view), ovk::HAlign::Stretch, ovk::VAlign::Stretch);
      stack.push_placed(gl_square(), ovk::StackPlacement{.absolute = true, .rect = {400, 1060, 200, 180}});
      decl.view = std::move(stack);
    }
    decl.content_version = static_cast<std::uint64_t>(version);
    decl.id = 1;
    decl.x = 10 * ticks_;
    decl.use_gpu = gpu_subsurface_;
    return {std::move(decl)};
  }

  // A GL custom paint as an application writes one: it draws with the GL context it is handed (here
  // only once, a texture of one colour), finding the GL calls it makes through that context, and
  // returns the texture for the canvas to show.
  static ovk::Element gl_square() {
    ovk::element::CustomPaint paint;
    paint.paint = ovk::GlPaintFn([](const ovk::GlContext& gl, ovk::Rect) -> std::uint32_t {
      g_gl_paints.fetch_add(1);
      static GLuint texture = 0;
      if (texture == 0) {
        const auto proc = [&]<class F>(F*& fn, const char* name) {
          fn = reinterpret_cast<F*>(gl.proc_address(name));
          return fn != nullptr;
        };
        PFNGLGENTEXTURESPROC gen_textures = nullptr;
        PFNGLBINDTEXTUREPROC bind_texture = nullptr;
        PFNGLTEXPARAMETERIPROC tex_parameter = nullptr;
        PFNGLPIXELSTOREIPROC pixel_store = nullptr;
        PFNGLTEXIMAGE2DPROC tex_image = nullptr;
        if (!proc(gen_textures, "glGenTextures") || !proc(bind_texture, "glBindTexture") ||
            !proc(tex_parameter, "glTexParameteri") || !proc(pixel_store, "glPixelStorei") ||
            !proc(tex_image, "glTexImage2D"))
          return 0;
        const std::uint8_t rgba[4] = {40, 160, 200, 255};
        gen_textures(1, &texture);
        bind_texture(GL_TEXTURE_2D, texture);
        tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        pixel_store(GL_UNPACK_ALIGNMENT, 1);
        tex_image(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        pixel_store(GL_UNPACK_ALIGNMENT, 4);
        bind_texture(GL_TEXTURE_2D, 0);
      }
      return texture;
    });
    return ovk::Element{std::move(paint)};
  }

  std::string overlay_title(ovk::OverlayId id) override { return "hello overlay " + std::to_string(id); }

  void resized(std::uint32_t w, std::uint32_t h) override {
    std::fprintf(stderr, "hello: resized %ux%u\n", w, h);
  }
  ovk::Element secondary_view(std::uint32_t w, std::uint32_t h) override {
    std::fprintf(stderr, "hello: secondary view %ux%u\n", w, h);
    return ovk::Element{};
  }
  void on_first_frame() override { std::fputs("hello: first frame\n", stderr); }
  // A title, a row of buttons, a slider, a switch and a scrolled list, on a light page. Every size that
  // decides a position is given explicitly, so the tests know where each widget lands: at 720 px wide the
  // buttons sit at x = 74, 270 and 466, y = 100, each 180 × 64. Each button sends its label when
  // tapped and its label followed by " held" on a long press; list items send their index.
  ovk::Element laid_out() const {
    using namespace ovk::element;
    const auto text = [](std::string s, float px) {
      Text t;
      t.text = std::move(s);
      t.size = ovk::Length::px(px);
      t.color = ovk::Color{0.1f, 0.1f, 0.15f, 1};
      return t;
    };
    Clip title_box;
    title_box.height = 60;
    title_box.child = text("ovk layout", 32);

    Row buttons;
    buttons.spacing = ovk::Length::px(16);
    for (const char* label : {"One", "Two", "Three"}) {
      Button b;
      b.content = ovk::ButtonLabel{label};
      b.width = ovk::Length::px(180);
      b.height = ovk::Length::px(64);
      b.key = label;
      b.press = ovk::Message::of(std::string(label));
      b.long_press = ovk::Message::of(std::string(label) + " held");
      buttons.push(b);
    }
    Slider slider;
    slider.value = slider_value_;
    slider.on_change = ovk::SliderFn(
        [](float v) -> std::optional<ovk::Message> { return ovk::Message::of(SliderMoved{v}); });
    Switch toggle;
    toggle.on = true;
    toggle.height = ovk::Length::px(48);
    toggle.toggle = ovk::Message::of(std::string("switch"));

    Column list;
    for (int i = 0; i < 12; ++i) {
      ListItem item;
      item.title = "Item " + std::to_string(i + 1);
      item.height = ovk::Length::px(80);
      item.press = ovk::Message::of(i);
      list.push(item);
    }
    Scroll scroll;
    scroll.child = list;

    Column page;
    page.padding = ovk::Length::px(24);
    page.spacing = ovk::Length::px(16);
    page.push(title_box);
    if (overflow_) {
      Container narrow;
      narrow.max_width = 120;
      narrow.child = text("This line is far too long for its box", 16);
      page.push(narrow);
    }
    page.push(buttons).push(slider).push(toggle);
    if (fields_) {
      TextEdit field;
      field.placeholder = "Type here";
      field.text = field_text_;
      field.key = "field";
      field.height = ovk::Length::px(56);
      field.submit = ovk::Message::of(std::string("submit"));
      field.on_change = ovk::TextChangeFn([](std::string text) -> std::optional<ovk::Message> {
        return ovk::Message::of(FieldChanged{false, std::move(text)});
      });
      TextEdit secret = field;
      secret.placeholder = "Password";
      secret.text = password_text_;
      secret.key = "password";
      secret.password = true;
      secret.on_change = ovk::TextChangeFn([](std::string text) -> std::optional<ovk::Message> {
        return ovk::Message::of(FieldChanged{true, std::move(text)});
      });
      if (note_) {
        secret.multiline = true;
        secret.rows = 3;
        secret.height.reset();
        secret.password_toggle = ovk::PasswordToggle{true, ovk::Message::of(std::string("eye"))};
      }
      page.push(field).push(secret);
    }
    page.push(scroll);
    Container background;
    background.background = std::make_shared<const ovk::theme::Paint>(
        ovk::theme::Paint{ovk::theme::Paint::Solid{ovk::Color{0.95f, 0.95f, 0.93f, 1}}});
    background.child = page;
    return background;
  }

  // Two lines of ten "i" at 40 px, each in an 80 px row from y = 24 and 120: the first in the theme's
  // "mono" family, the second in the primary font.
  static ovk::Element font_lines(ovk::Color background, ovk::Color ink) {
    using namespace ovk::element;
    Column lines;
    lines.padding = ovk::Length::px(24);
    lines.spacing = ovk::Length::px(16);
    for (bool themed : {true, false}) {
      Text text;
      text.text = "iiiiiiiiii";
      if (themed) text.font = ovk::FontSpec{"mono", 400, 0};
      text.size = ovk::Length::px(40);
      text.color = ink;
      Clip row;
      row.height = 80;
      row.child = text;
      lines.push(row);
    }
    Container box;
    box.background =
        std::make_shared<const ovk::theme::Paint>(ovk::theme::Paint{ovk::theme::Paint::Solid{background}});
    box.child = lines;
    return box;
  }

  // Placed in physical pixels of a 720 px wide surface at scale 1, with the surface otherwise transparent:
  // - a light band (242, 242, 237) from y = 0 to 400, on it a Clip at (40, 60) and a Scroll at (380, 60),
  //   each 300 × 200 of opaque blue (51, 115, 217) inside a container at opacity 0.5;
  // - a panel of the same blue at alpha 0.5 at (40, 520), 640 × 200, nothing opaque under it, with an
  //   icon button 64 × 64 at each end: "close" at (60, 560) and "minimize" at (596, 560).
  ovk::Element layers_scene() const {
    using namespace ovk::element;
    const auto solid = [](ovk::Color c) {
      return std::make_shared<const ovk::theme::Paint>(ovk::theme::Paint{ovk::theme::Paint::Solid{c}});
    };
    const ovk::Color blue{0.20f, 0.45f, 0.85f, 1};
    const auto block = [&](float height) {
      Container c;
      c.background = solid(blue);
      c.child = Spacer{ovk::Length::px(height), std::nullopt, 1};
      return c;
    };
    const auto faded = [](ovk::Element child) {
      Container c;
      c.opacity = 0.5f;
      c.child = std::move(child);
      return c;
    };
    Clip clip;
    clip.child = block(200);
    Scroll scroll;
    scroll.child = block(400);
    Container band;
    band.background = solid(ovk::Color{0.95f, 0.95f, 0.93f, 1});
    band.child = Spacer{};
    Container panel;
    panel.background = solid(blue.with_alpha(0.5f));
    panel.child = Spacer{};
    const auto button = [](ovk::WindowControl control, const char* label) {
      IconButton b;
      b.control = control;
      b.size = 64;
      b.press = ovk::Message::of(std::string(label));
      return b;
    };

    Stack stack;
    const auto place = [&](ovk::Element e, ovk::Rect r) {
      stack.push_placed(std::move(e), ovk::StackPlacement{.absolute = true, .rect = r});
    };
    place(band, {0, 0, 720, 400});
    place(faded(clip), {40, 60, 300, 200});
    place(faded(scroll), {380, 60, 300, 200});
    place(panel, {40, 520, 640, 200});
    place(button(ovk::WindowControl::Close, "close"), {60, 560, 64, 64});
    place(button(ovk::WindowControl::Minimize, "minimize"), {596, 560, 64, 64});
    return stack;
  }

  // Until the widget painters exist the whole view is one custom paint: a background, a filled rounded
  // rectangle, a stroked one, a line, a small image and a line of text in the primary font.
  ovk::Element view() override {
    if (fonts_) return font_lines(ovk::Color{0.95f, 0.95f, 0.93f, 1}, ovk::Color{0.1f, 0.1f, 0.15f, 1});
    if (layers_) return layers_scene();
    if (layout_ || fields_ || overflow_) return laid_out();
    ovk::element::CustomPaint paint;
    paint.paint = ovk::CanvasPaintFn([](ovk::render::Canvas& c, ovk::Rect r) {
      g_paints.fetch_add(1);
      c.fill_rounded_rect(r, ovk::Color{0.95f, 0.95f, 0.93f, 1}, ovk::CornerRadii{});
      c.fill_rounded_rect({r.x + 40, r.y + 40, 300, 180}, ovk::Color{0.20f, 0.45f, 0.85f, 1},
                          ovk::CornerRadii::all(28));
      c.stroke_rounded_rect({r.x + 380, r.y + 40, 300, 180}, ovk::Color{0.85f, 0.25f, 0.20f, 1},
                            ovk::CornerRadii::all(28), 6);
      c.stroke_line(ovk::Color{0.1f, 0.1f, 0.1f, 1}, r.x + 40, r.y + 260, r.x + 680, r.y + 260, 4);
      std::vector<std::uint8_t> img(16 * 16 * 4);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool a = ((x / 4) + (y / 4)) % 2 == 0;
          std::uint8_t* px = &img[(y * 16 + x) * 4];
          px[0] = a ? 20 : 240;
          px[1] = a ? 150 : 200;
          px[2] = a ? 60 : 20;
          px[3] = 255;
        }
      }
      c.draw_image(img, 16, 16, {r.x + 40, r.y + 300, 128, 128}, 1.0f);
      c.draw_text("Hello from ovk", ovk::Color{0.1f, 0.1f, 0.15f, 1}, nullptr, r.x + 200, r.y + 380, 48);
    });
    return ovk::Element{std::move(paint)};
  }
  void gesture_released(const ovk::input::gesture::ReleaseOutcome& o) override {
    namespace r = ovk::input::gesture::release;
    const char* kind = std::holds_alternative<r::SwipeUp>(o)          ? "SwipeUp"
                       : std::holds_alternative<r::SwipeCancel>(o)    ? "SwipeCancel"
                       : std::holds_alternative<r::OutsideRelease>(o) ? "OutsideRelease"
                                                                      : "other";
    std::fprintf(stderr, "hello: gesture released %s\n", kind);
  }
  std::optional<ovk::Message> toplevel_message(const ovk::ToplevelEvent& e) override {
    std::fprintf(stderr, "hello: toplevel %s id=%u app_id=%s\n",
                 e.kind == ovk::ToplevelEvent::Kind::Opened ? "opened" : "closed", e.id, e.app_id.c_str());
    return std::nullopt;
  }
};

}  // namespace

int main() {
  auto r = ovk::run(Hello{});
  if (!r) {
    const bool running = r.error().kind == ovk::RunError::Kind::Dispatch;
    std::fprintf(stderr, "ovk::run failed%s: %s\n", running ? "" : " during init", ovk::to_string(r.error()).c_str());
    return 1;
  }
  std::fputs("hello: loop ended\n", stderr);
  return 0;
}
