#pragma once
// The GPU canvas's fixed parts: its shader programs with their uniform locations, the two vertex arrays,
// texture formats by OpenGL ES version, and the helpers that create programs and textures.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "gles_render/gl.hpp"

namespace ovk::gles_render {

enum ProgramId : std::size_t {
  kRect,
  kTexture,
  kGlyph,
  kGlyphBatch,
  kPresent,
  kBlit,
  kLinear,
  kRadial,
  kDropShadow,
  kInsetShadow,
  kInsetOverlay,
  kBlurH20,
  kBlurV20,
  kBlurH4,
  kBlurV4,
  kMaskComposite,
  kProgramCount
};
enum class VertexKind { Model, Batch, FullScreen };

// One program of the table: its shaders and its uniforms in lookup order.
struct ProgramSource {
  VertexKind vertex;
  std::string_view fragment;
  std::span<const std::string_view> uniforms;
};
[[nodiscard]] const ProgramSource& program_source(ProgramId id);
// False for the programs of the table that no drawing operation uses (the single glyph, the blurs and
// the mask composite): they are not compiled, and their program stays 0.
[[nodiscard]] bool is_drawn(ProgramId id);
[[nodiscard]] std::string_view vertex_source(VertexKind kind);

// Uniform indices, in the lookup order of their program.
enum RectUniform { kRectMvp, kRectColor, kRectSize, kRectRadii, kRectStroke, kRectPad };
enum TextureUniform { kTexMvp, kTexOpacity, kTexSampler };
enum BatchUniform { kBatchColor, kBatchOpacity, kBatchSampler };
enum PresentUniform { kPresentSampler };
enum BlitUniform { kBlitMvp, kBlitSampler, kBlitOpacity, kBlitFade, kBlitHeight };
// Linear and radial programs share these positions except the two they swap: the linear one looks up
// u_dir, u_size, u_line_length; the radial one u_center, u_radius_frac, u_size.
enum GradientUniform {
  kGradMvp,
  kGradLut,
  kGradA,  // linear: u_dir; radial: u_center
  kLinearSize,
  kLinearLength,
  kGradRadii,
  kGradPad,
  kGradDomainMin,
  kGradDomainSpan,
  kGradOpacity
};
inline constexpr int kRadialRadius = kLinearSize;
inline constexpr int kRadialSize = kLinearLength;
enum ShadowUniform {
  kShMvp,
  kShSize,
  kShPadding,
  kShRadii,
  kShSpread,
  kShSigma,
  kShOffset,  // inset only; the drop shadow's colour takes this index
  kShColor,
  kShSnapshot,
  kShCanvasSize
};
inline constexpr int kDropColor = kShOffset;

struct Program {
  GLuint id = 0;
  std::array<GLint, 12> loc{};
};

// Texture formats: sized on OpenGL ES 3, unsized on ES 2.
struct TextureFormats {
  GLint color_internal;
  GLint atlas_internal;
  GLenum atlas_format;
};
[[nodiscard]] TextureFormats texture_formats(bool gles3);

// The programs and vertex arrays of one context, shared by every canvas on it and the layers made from
// them.
struct Programs {
  std::shared_ptr<const GlFns> gl;
  std::array<Program, kProgramCount> p{};
  GLuint quad_vao = 0, quad_vbo = 0, batch_vao = 0, batch_vbo = 0;

  // The set of the context `gl` belongs to, compiled when no canvas has one.
  static std::shared_ptr<const Programs> of_context(const std::shared_ptr<const GlFns>& gl);
  // A new set (of_context makes one only when none is in use).
  static std::shared_ptr<const Programs> create(std::shared_ptr<const GlFns> gl);
  Programs() = default;
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;
  // Deletes the programs, vertex arrays and buffers: on llvmpipe each set holds megabytes of compiled
  // code, which a surface made and dropped with every overlay would otherwise leave behind each time.
  // Runs with the context current, as every canvas release does.
  ~Programs();
  [[nodiscard]] GLint loc(ProgramId id, int uniform) const { return p[id].loc[std::size_t(uniform)]; }
};

// Compiles and links; a failure ends the process ("VS: ", "FS: " or "Link: " with the info log).
GLuint compile_program(const GlFns& gl, std::string_view vs, std::string_view fs,
                       std::span<const std::pair<GLuint, const char*>> bindings);
// An RGBA colour texture without data, NEAREST filters, CLAMP_TO_EDGE.
GLuint create_texture(const GlFns& gl, bool gles3, std::uint32_t width, std::uint32_t height);
// The 2048 × 2048 single-channel glyph atlas texture, without data.
GLuint create_atlas_texture(const GlFns& gl, bool gles3);
// A framebuffer with `texture` attached; a failure ends the process with `label`.
GLuint create_framebuffer(const GlFns& gl, GLuint texture, std::string_view incomplete_prefix);

}  // namespace ovk::gles_render
