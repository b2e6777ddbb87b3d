/*
 * Resolves the GL entry points, compiles the canvas's shader programs, and makes the textures,
 * framebuffers and vertex arrays they work with. GlFns::load fills the function table;
 * Programs::of_context then hands out the set already alive for that table, or has create compile
 * one from kPrograms and look up the uniform locations. The table, the ProgramId enum and the
 * uniform enums are tied together by position alone, so they must change together. All of it but
 * the name lookup needs the context current. Failures end in fatal, which does not return, so
 * callers carry on without a check.
 */
#include "gles_render/setup.hpp"

#include <fmt/core.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gles_render/shaders.hpp"

namespace ovk::gles_render {
namespace {

using U = std::string_view;
// In each of these lists a name's position is its index in Program::loc, and the uniform enums
// repeat that order: u_color is second here, and kRectColor is 1. A list may hold at most 12
// names, the size of loc. Each name must be in use in its shader, because GL gives -1 for a
// uniform the compiler dropped and create treats that as fatal.
constexpr U kRectU[] = {"u_mvp", "u_color", "u_size", "u_radii", "u_stroke", "u_pad"};
constexpr U kTexU[] = {"u_mvp", "u_opacity", "u_sampler"};
constexpr U kGlyphU[] = {"u_mvp", "u_color", "u_opacity", "u_sampler", "u_uv_offset", "u_uv_scale"};
constexpr U kBatchU[] = {"u_color", "u_opacity", "u_sampler"};
constexpr U kPresentU[] = {"u_sampler"};
constexpr U kBlitU[] = {"u_mvp", "u_sampler", "u_opacity", "u_fade_bottom_px", "u_height_px"};
constexpr U kLinearU[] = {"u_mvp",
                          "u_lut",
                          "u_dir",
                          "u_size",
                          "u_line_length",
                          "u_radii",
                          "u_pad",
                          "u_lut_domain_min",
                          "u_lut_domain_span",
                          "u_opacity"};
// Positions 3 and 4 differ from the linear list: u_radius_frac is at 3 (kRadialRadius) and u_size
// at 4 (kRadialSize).
constexpr U kRadialU[] = {"u_mvp",   "u_lut", "u_center",         "u_radius_frac",     "u_size",
                          "u_radii", "u_pad", "u_lut_domain_min", "u_lut_domain_span", "u_opacity"};
// There is no u_offset here, so u_color moves up to index 6, which is kDropColor; in the two inset
// lists below it stays at 7, kShColor.
constexpr U kDropU[] = {"u_mvp", "u_size", "u_padding", "u_radii", "u_spread", "u_sigma", "u_color"};
constexpr U kInsetU[] = {"u_mvp",    "u_size",  "u_padding", "u_radii",
                         "u_spread", "u_sigma", "u_offset",  "u_color"};
constexpr U kOverlayU[] = {"u_mvp",   "u_size",   "u_padding", "u_radii",    "u_spread",
                           "u_sigma", "u_offset", "u_color",   "u_snapshot", "u_canvas_size"};
constexpr U kBlurHU[] = {"u_source", "u_texel", "u_canvas_size", "u_sigma"};
constexpr U kBlurVU[] = {"u_mvp",  "u_source",  "u_canvas_size", "u_texel", "u_sigma",
                         "u_size", "u_padding", "u_radii",       "u_tint"};
constexpr U kMaskU[] = {"u_mvp", "u_layer", "u_mask", "u_canvas", "u_bbox"};

// Indexed by ProgramId, so the rows, read left to right, must keep the enum's order. The blur
// pairs share uniform lists because their shaders differ only in the number of taps.
const ProgramSource kPrograms[kProgramCount] = {
    {VertexKind::Model, RECT_FRAG_SRC, kRectU},        {VertexKind::Model, kTextureFrag, kTexU},
    {VertexKind::Model, kGlyphFrag, kGlyphU},          {VertexKind::Batch, kGlyphBatchFrag, kBatchU},
    {VertexKind::FullScreen, kPresentFrag, kPresentU}, {VertexKind::Model, kBlitFrag, kBlitU},
    {VertexKind::Model, kLinearFrag, kLinearU},        {VertexKind::Model, kRadialFrag, kRadialU},
    {VertexKind::Model, kDropShadowFrag, kDropU},      {VertexKind::Model, SHADOW_INSET_FRAG_SRC, kInsetU},
    {VertexKind::Model, kInsetOverlayFrag, kOverlayU}, {VertexKind::FullScreen, kBlurH20Frag, kBlurHU},
    {VertexKind::Model, kBlurV20Frag, kBlurVU},        {VertexKind::FullScreen, kBlurH4Frag, kBlurHU},
    {VertexKind::Model, kBlurV4Frag, kBlurVU},         {VertexKind::Model, kMaskCompositeFrag, kMaskU},
};

// The driver's log for a shader or a program that failed, read through the matching pair of queries.
template <class GetIv, class GetLog>
std::string info_log(GLuint id, GetIv get_iv, GetLog get_log) {
  // GL's length counts the closing NUL and is 0 when there is no log. The buffer gets at least one
  // byte, and the result is cut at the first NUL so that the terminator does not end up in the
  // message.
  GLint n = 0;
  get_iv(id, GL_INFO_LOG_LENGTH, &n);
  std::string log(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
  get_log(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return std::string(log.c_str());
}

GLuint compile_shader(const GlFns& gl, GLenum kind, std::string_view src, const char* label) {
  GLuint s = gl.CreateShader(kind);
  if (s == 0) fatal(fmt::format("{}create shader failed", label));
  // The length goes along with the pointer, so the source need not end in a NUL.
  const GLchar* text = src.data();
  const GLint len = static_cast<GLint>(src.size());
  gl.ShaderSource(s, 1, &text, &len);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != 1) fatal(label + info_log(s, gl.GetShaderiv, gl.GetShaderInfoLog));
  return s;
}

}  // namespace

// abort does not promise to flush streams, so the message is flushed first.
void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

GlFns GlFns::load(const std::function<void*(const char*)>& lookup, bool gles3) {
  GlFns f;
// Stores what the lookup returned without testing it; first_missing tells later whether an entry
// is null.
#define OVK_GL_LOAD(member, name, type) f.member = reinterpret_cast<type>(lookup(name));
  OVK_GL_FUNCTIONS(OVK_GL_LOAD)
#undef OVK_GL_LOAD
  // All three from one set, so arrays made by one are the ones the others bind and delete.
  const auto vertex_arrays = [&](const std::string& suffix) {
    // The OES pointer types serve for both sets, since the core ES 3 functions have the same
    // signatures.
    f.GenVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(lookup(("glGenVertexArrays" + suffix).c_str()));
    f.BindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(lookup(("glBindVertexArray" + suffix).c_str()));
    f.DeleteVertexArrays =
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(lookup(("glDeleteVertexArrays" + suffix).c_str()));
    return f.GenVertexArrays && f.BindVertexArray && f.DeleteVertexArrays;
  };
  // ES 3 tries the core names first. If one of the three is null, all three are looked up again
  // with the suffix, as in glGenVertexArraysOES; ES 2 goes straight to those.
  if (!gles3 || !vertex_arrays("")) vertex_arrays("OES");
  // GL returns null strings when no context is current; version and extensions then keep their
  // defaults.
  if (f.GetString) {
    if (const GLubyte* v = f.GetString(GL_VERSION)) f.version = reinterpret_cast<const char*>(v);
    if (const GLubyte* e = f.GetString(GL_EXTENSIONS)) f.extensions = reinterpret_cast<const char*>(e);
  }
  return f;
}

// Returns the name of the first null entry in list order, or an empty string when the table is
// complete. The vertex array functions are tested apart because they are not in the list, and go
// by their core names even where the OES ones were tried.
std::string GlFns::first_missing() const {
#define OVK_GL_CHECK(member, name, type) \
  if (!member) return name;
  OVK_GL_FUNCTIONS(OVK_GL_CHECK)
#undef OVK_GL_CHECK
  if (!GenVertexArrays) return "glGenVertexArrays";
  if (!BindVertexArray) return "glBindVertexArray";
  if (!DeleteVertexArrays) return "glDeleteVertexArrays";
  return {};
}

// No range check: id must be below kProgramCount.
const ProgramSource& program_source(ProgramId id) {
  return kPrograms[id];
}

bool is_drawn(ProgramId id) {
  switch (id) {
    case kGlyph:
    case kBlurH20:
    case kBlurV20:
    case kBlurH4:
    case kBlurV4:
    case kMaskComposite:
      return false;
    // A program added to the enum is compiled unless it is listed above.
    default:
      return true;
  }
}

std::string_view vertex_source(VertexKind kind) {
  switch (kind) {
    case VertexKind::Batch:
      return kVertexBatch;
    case VertexKind::FullScreen:
      return kVertexFull;
    // Leaves the switch so that the function has a return for any value, while the switch itself
    // names each kind.
    case VertexKind::Model:
      break;
  }
  return kVertexModel;
}

// Both single-channel forms give the coverage in .r when sampled, which is where the glyph shaders
// read it.
TextureFormats texture_formats(bool gles3) {
  if (gles3) return {GL_RGBA8, GL_R8, GL_RED};
  // ES 2 requires the internal format to equal the format of the pixel data.
  return {GL_RGBA, GL_LUMINANCE, GL_LUMINANCE};
}

GLuint compile_program(const GlFns& gl, std::string_view vs, std::string_view fs,
                       std::span<const std::pair<GLuint, const char*>> bindings) {
  GLuint prog = gl.CreateProgram();
  if (prog == 0) fatal("create program failed");
  GLuint v = compile_shader(gl, GL_VERTEX_SHADER, vs, "VS: ");
  GLuint f = compile_shader(gl, GL_FRAGMENT_SHADER, fs, "FS: ");
  gl.AttachShader(prog, v);
  gl.AttachShader(prog, f);
  // Attribute locations take effect at link time, so they must be bound before LinkProgram.
  for (const auto& [index, name] : bindings) gl.BindAttribLocation(prog, index, name);
  gl.LinkProgram(prog);
  GLint ok = 0;
  gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (ok != 1) fatal("Link: " + info_log(prog, gl.GetProgramiv, gl.GetProgramInfoLog));
  // The shaders are still attached, so this only marks them; GL frees them along with the program.
  gl.DeleteShader(v);
  gl.DeleteShader(f);
  return prog;
}

GLuint create_texture(const GlFns& gl, bool gles3, std::uint32_t width, std::uint32_t height) {
  GLuint t = 0;
  gl.GenTextures(1, &t);
  if (t == 0) fatal("create_texture");
  gl.BindTexture(GL_TEXTURE_2D, t);
  // A null pointer reserves storage with undefined content, so the texture must be cleared or
  // drawn over before it is sampled.
  gl.TexImage2D(GL_TEXTURE_2D, 0, texture_formats(gles3).color_internal, static_cast<GLsizei>(width),
                static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter wants mipmaps, and without them the texture would be incomplete
  // and sample as black.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Leaves nothing bound on the active unit; a texture the caller had bound there must be bound
  // again.
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return t;
}

GLuint create_atlas_texture(const GlFns& gl, bool gles3) {
  const TextureFormats f = texture_formats(gles3);
  GLuint t = 0;
  gl.GenTextures(1, &t);
  if (t == 0) fatal("create_texture");
  gl.BindTexture(GL_TEXTURE_2D, t);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The side must equal GlyphAtlas::kSize, which places the glyphs and turns their texels into
  // texture coordinates.
  gl.TexImage2D(GL_TEXTURE_2D, 0, f.atlas_internal, 2048, 2048, 0, f.atlas_format, GL_UNSIGNED_BYTE, nullptr);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return t;
}

GLuint create_framebuffer(const GlFns& gl, GLuint texture, std::string_view incomplete_prefix) {
  GLuint fbo = 0;
  gl.GenFramebuffers(1, &fbo);
  if (fbo == 0) fatal("create_framebuffer");
  // The new framebuffer is still bound on return, so a caller that was drawing elsewhere must bind
  // its own again.
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // The status is printed in hex, for instance 8cd6 for an incomplete attachment.
  if (status != GL_FRAMEBUFFER_COMPLETE) fatal(fmt::format("{}{:x}", incomplete_prefix, status));
  return fbo;
}

Programs::~Programs() {
  // A set that was never given a function table holds no GL objects.
  if (!gl) return;
  const GlFns& g = *gl;
  // A program still in use would only be flagged, and freed once another one is used.
  g.UseProgram(0);
  for (const Program& prog : p) {
    // Programs that is_drawn left out still have id 0.
    if (prog.id) g.DeleteProgram(prog.id);
  }
  const GLuint arrays[] = {quad_vao, batch_vao};
  g.DeleteVertexArrays(2, arrays);
  const GLuint buffers[] = {quad_vbo, batch_vbo};
  g.DeleteBuffers(2, buffers);
}

std::shared_ptr<const Programs> Programs::of_context(const std::shared_ptr<const GlFns>& gl) {
  // Keyed by the function table, which is loaded once for one context. Held weakly: the set goes with
  // the last canvas or layer drawing with it. Loop thread only, like every GL call.
  static std::map<const GlFns*, std::weak_ptr<const Programs>> sets;
  // Dead entries must go before the search. Once a set is gone its table may be freed too, and a
  // new table at the same address would find the old entry: lock would give null, and emplace
  // would not replace it.
  std::erase_if(sets, [](const auto& kv) { return kv.second.expired(); });
  if (auto it = sets.find(gl.get()); it != sets.end()) return it->second.lock();
  std::shared_ptr<const Programs> made = create(gl);
  sets.emplace(gl.get(), made);
  return made;
}

std::shared_ptr<const Programs> Programs::create(std::shared_ptr<const GlFns> glp) {
  // Must come before the first GL call, which would otherwise go through a null pointer.
  if (const std::string missing = glp->first_missing(); !missing.empty())
    fatal("GL entry point not resolved: " + missing);
  auto out = std::make_shared<Programs>();
  out->gl = glp;
  const GlFns& gl = *glp;
  // These locations match the VertexAttribPointer calls below, so one quad array serves both the
  // Model and the FullScreen programs.
  static constexpr std::pair<GLuint, const char*> kPos[] = {{0, "a_pos"}};
  static constexpr std::pair<GLuint, const char*> kPosUv[] = {{0, "a_pos"}, {1, "a_uv"}};
  for (std::size_t i = 0; i < kProgramCount; ++i) {
    const ProgramSource& src = kPrograms[i];
    Program& p = out->p[i];
    // Nothing draws with these; on a software rasteriser each compile is milliseconds of the first
    // frame (the radius-20 blurs most of all), so they stay without a program object.
    if (!is_drawn(ProgramId(i))) continue;
    const bool batch = src.vertex == VertexKind::Batch;
    p.id = compile_program(gl, vertex_source(src.vertex), src.fragment,
                           batch ? std::span<const std::pair<GLuint, const char*>>(kPosUv)
                                 : std::span<const std::pair<GLuint, const char*>>(kPos));
    for (std::size_t u = 0; u < src.uniforms.size(); ++u) {
      const std::string name(src.uniforms[u]);
      p.loc[u] = gl.GetUniformLocation(p.id, name.c_str());
      // The number in the message counts from 1: kBlit, which is 5, is reported as program 6.
      if (p.loc[u] < 0) fatal(fmt::format("uniform {} of program {} has no location", name, i + 1));
    }
  }
  // Glyph batches: (x, y, s, t) per vertex, refilled by every text draw.
  gl.GenVertexArrays(1, &out->batch_vao);
  gl.GenBuffers(1, &out->batch_vbo);
  gl.BindVertexArray(out->batch_vao);
  gl.BindBuffer(GL_ARRAY_BUFFER, out->batch_vbo);
  // The array remembers the buffer bound at this call, so batch_vbo must be bound first. One
  // vertex is four floats, 16 bytes, with the texture coordinates starting at byte 8.
  gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  gl.EnableVertexAttribArray(0);
  gl.EnableVertexAttribArray(1);
  gl.BindVertexArray(0);
  // The unit quad every shape, image and blit is drawn on.
  static constexpr float kQuad[] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
  gl.GenVertexArrays(1, &out->quad_vao);
  gl.GenBuffers(1, &out->quad_vbo);
  gl.BindVertexArray(out->quad_vao);
  gl.BindBuffer(GL_ARRAY_BUFFER, out->quad_vbo);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
  // Six vertices of two floats, 8 bytes each, form two triangles that share the diagonal from (1,
  // 0) to (0, 1).
  gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  gl.EnableVertexAttribArray(0);
  gl.BindVertexArray(0);
  return out;
}

}  // namespace ovk::gles_render
