/*
 * Holds the shader texts that compile_program receives: three vertex shaders and the fragment
 * shaders paired with them in kPrograms. Shared GLSL sits in string macros, joined to each source
 * by literal concatenation. The shape shaders follow one path: v_uv runs from 0 to 1 over a quad,
 * is turned into a pixel position p relative to the shape, then into a signed distance to a
 * rounded rectangle, and that into coverage or shadow strength. Positions have y pointing up,
 * while uploaded images and glyphs are read with y flipped. Uniform names must match the lists in
 * setup.cpp.
 */
#pragma once
// GLSL ES 1.00 sources of the GPU canvas. Every fragment shader outputs
// premultiplied colour; blending is (ONE, ONE_MINUS_SRC_ALPHA).

#include <string_view>

namespace ovk::gles_render {

// rr_dist is the signed distance to a rounded box: negative inside, 0 on the edge, positive
// outside. For a 100 by 40 box with radius 10, the point c = (50, 0) gives q = (10, -10) and a
// distance of 10 - 10 = 0, so edge_coverage returns 0.5. Coverage runs from 1 to 0 between one
// pixel inside and one outside, so the quad needs padding to show the outer half. With y up, R
// runs clockwise from the upper left corner; the radius is capped at half the shorter side.
#define OVK_RR_DIST                                                           \
  "float rr_radius(vec2 c, vec4 R) {\n"                                       \
  "  return c.y > 0.0 ? (c.x < 0.0 ? R.x : R.y) : (c.x < 0.0 ? R.w : R.z);\n" \
  "}\n"                                                                       \
  "float rr_dist(vec2 c, vec2 half_size, float r) {\n"                        \
  "  vec2 q = abs(c) - (half_size - r);\n"                                    \
  "  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;\n"             \
  "}\n"                                                                       \
  "float edge_coverage(vec2 p, vec2 S, vec4 R) {\n"                           \
  "  vec2 c = p - S * 0.5;\n"                                                 \
  "  float r = min(rr_radius(c, R), min(S.x, S.y) * 0.5);\n"                  \
  "  return 1.0 - smoothstep(-1.0, 1.0, rr_dist(c, S * 0.5, r));\n"           \
  "}\n"

// Must come first in a source, since GLSL wants #version ahead of everything else. ES fragment
// shaders have no default float precision, so one is set here.
#define OVK_FRAG_HEAD "#version 100\nprecision mediump float;\nvarying vec2 v_uv;\n"

// The corner of the unit quad doubles as v_uv, so no second attribute is needed and u_mvp alone
// places the quad.
constexpr std::string_view kVertexModel =
    "#version 100\nattribute vec2 a_pos;\nuniform mat4 u_mvp;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = a_pos; gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0); }\n";
// Positions arrive in clip space, already converted on the CPU by draw_text, so there is no
// matrix.
constexpr std::string_view kVertexBatch =
    "#version 100\nattribute vec2 a_pos;\nattribute vec2 a_uv;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
// Stretches the unit quad over the whole viewport: 0 becomes -1 and 1 stays 1.
constexpr std::string_view kVertexFull =
    "#version 100\nattribute vec2 a_pos;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = a_pos; gl_Position = vec4(2.0 * a_pos - 1.0, 0.0, 1.0); }\n";

// Without radii, stroke or padding the whole quad is filled and no distance is computed. Otherwise
// p extends past the shape by the padding: size 100 and pad 2 run from -2 to 102. A stroke is
// centred on the edge: at width 4, h is 2, and coverage is full up to 1 pixel from the edge, half
// at 2 and gone at 3. The padding must therefore reach half the stroke plus one pixel.
constexpr std::string_view RECT_FRAG_SRC = OVK_FRAG_HEAD
    "uniform vec4 u_color;\nuniform vec2 u_size;\nuniform vec4 u_radii;\nuniform float u_stroke;\n"
    "uniform float u_pad;\n" OVK_RR_DIST
    "void main() {\n"
    "  float maxr = max(max(u_radii.x, u_radii.y), max(u_radii.z, u_radii.w));\n"
    "  if (maxr <= 0.0 && u_stroke <= 0.0 && u_pad <= 0.0) {\n"
    "    gl_FragColor = vec4(u_color.rgb * u_color.a, u_color.a);\n"
    "    return;\n"
    "  }\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
    "  vec2 c = p - u_size * 0.5;\n"
    "  float r = min(rr_radius(c, u_radii), min(u_size.x, u_size.y) * 0.5);\n"
    "  float d = rr_dist(c, u_size * 0.5, r);\n"
    "  float cov;\n"
    "  if (u_stroke > 0.0) {\n"
    "    float h = u_stroke * 0.5;\n"
    "    cov = 1.0 - smoothstep(h - 1.0, h + 1.0, abs(d));\n"
    "  } else {\n"
    "    cov = 1.0 - smoothstep(-1.0, 1.0, d);\n"
    "  }\n"
    "  float a = u_color.a * cov;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

// The first uploaded row lies at texture coordinate 0, so y is flipped to put it at the top.
// Opacity scales all four channels, which keeps premultiplied texels premultiplied.
constexpr std::string_view kTextureFrag = OVK_FRAG_HEAD
    "uniform float u_opacity;\nuniform sampler2D u_sampler;\n"
    "void main() { gl_FragColor = texture2D(u_sampler, vec2(v_uv.x, 1.0 - v_uv.y)) * u_opacity; }\n";

// The flip comes before scale and offset, so it turns the glyph within its own atlas cell instead
// of reading from another part of the atlas.
constexpr std::string_view kGlyphFrag = OVK_FRAG_HEAD
    "uniform vec4 u_color;\nuniform float u_opacity;\nuniform sampler2D u_sampler;\n"
    "uniform vec2 u_uv_offset;\nuniform vec2 u_uv_scale;\n"
    "void main() {\n"
    "  vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y) * u_uv_scale + u_uv_offset;\n"
    "  float a = u_color.a * texture2D(u_sampler, uv).r * u_opacity;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

// u_color is not premultiplied; its alpha, the coverage and the opacity are combined first and
// then applied to the colour. v_uv already points into the atlas.
constexpr std::string_view kGlyphBatchFrag = OVK_FRAG_HEAD
    "uniform vec4 u_color;\nuniform float u_opacity;\nuniform sampler2D u_sampler;\n"
    "void main() {\n"
    "  float a = u_color.a * texture2D(u_sampler, v_uv).r * u_opacity;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

constexpr std::string_view kPresentFrag = OVK_FRAG_HEAD
    "uniform sampler2D u_sampler;\nvoid main() { gl_FragColor = texture2D(u_sampler, v_uv); }\n";

// Samples without the flip of kTextureFrag. The fade rises from 0 at the bottom edge: at height
// 200 with a fade of 40, v_uv.y = 0.1 is 20 pixels up and gives 0.5. A fade of 0 skips the
// division.
constexpr std::string_view kBlitFrag = OVK_FRAG_HEAD
    "uniform sampler2D u_sampler;\nuniform float u_opacity;\nuniform float u_fade_bottom_px;\n"
    "uniform float u_height_px;\n"
    "void main() {\n"
    "  vec4 c = texture2D(u_sampler, v_uv);\n"
    "  float fade = 1.0;\n"
    "  if (u_fade_bottom_px > 0.0) fade = clamp(v_uv.y * u_height_px / u_fade_bottom_px, 0.0, 1.0);\n"
    "  gl_FragColor = c * (u_opacity * fade);\n"
    "}\n";

// t is the position along the gradient line, 0.5 at the centre of the box. With size (200, 100),
// direction (1, 0) and length 200, p.x = 50 gives 0.25. The table covers only the given domain: a
// minimum of -0.5 and a span of 2 turn 0.25 into 0.375. Positions outside it take the end colours.
// The line length and span must not be 0, and table colours are not premultiplied.
constexpr std::string_view kLinearFrag = OVK_FRAG_HEAD
    "uniform sampler2D u_lut;\nuniform vec2 u_dir;\nuniform vec2 u_size;\nuniform float u_line_length;\n"
    "uniform vec4 u_radii;\nuniform float u_pad;\nuniform float u_lut_domain_min;\n"
    "uniform float u_lut_domain_span;\nuniform float u_opacity;\n" OVK_RR_DIST
    "void main() {\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
    "  float cov = edge_coverage(p, u_size, u_radii);\n"
    "  float t = 0.5 + dot(p - u_size * 0.5, u_dir) / u_line_length;\n"
    "  float tl = (t - u_lut_domain_min) / u_lut_domain_span;\n"
    "  vec4 g = texture2D(u_lut, vec2(clamp(tl, 0.0, 1.0), 0.5));\n"
    "  float a = g.a * cov * u_opacity;\n"
    "  gl_FragColor = vec4(g.rgb * a, a);\n"
    "}\n";

// Distance is measured in fractions of the box, so the rings are ellipses unless the box is
// square. With size (200, 100), centre (0.5, 0.5) and radius 0.5, a point 50 pixels to the right
// and one 25 pixels up both give t = 0.5. The floor under the radius avoids a division by zero.
constexpr std::string_view kRadialFrag = OVK_FRAG_HEAD
    "uniform sampler2D u_lut;\nuniform vec2 u_center;\nuniform float u_radius_frac;\nuniform vec2 u_size;\n"
    "uniform vec4 u_radii;\nuniform float u_pad;\nuniform float u_lut_domain_min;\n"
    "uniform float u_lut_domain_span;\nuniform float u_opacity;\n" OVK_RR_DIST
    "void main() {\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
    "  float cov = edge_coverage(p, u_size, u_radii);\n"
    "  float t = distance(p / u_size, u_center) / max(u_radius_frac, 0.000001);\n"
    "  float tl = (t - u_lut_domain_min) / u_lut_domain_span;\n"
    "  vec4 g = texture2D(u_lut, vec2(clamp(tl, 0.0, 1.0), 0.5));\n"
    "  float a = g.a * cov * u_opacity;\n"
    "  gl_FragColor = vec4(g.rgb * a, a);\n"
    "}\n";

// Derives the shadow from distance alone, without blurring a texture: full strength inside the
// spread box, then a Gaussian fall outside it. With sigma 8, strength is about 0.61 at 8 pixels
// and 0.14 at 16, so too little padding shows as a cut edge. Radii grow with the spread and stop
// at 0 when it is negative. There is no offset uniform, so the quad itself must be placed where
// the shadow falls.
constexpr std::string_view kDropShadowFrag = OVK_FRAG_HEAD
    "uniform vec2 u_size;\nuniform vec2 u_padding;\nuniform vec4 u_radii;\nuniform float u_spread;\n"
    "uniform float u_sigma;\nuniform vec4 u_color;\n" OVK_RR_DIST
    "void main() {\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_padding) - u_padding;\n"
    "  vec2 c = p - u_size * 0.5;\n"
    "  vec2 half_size = u_size * 0.5 + u_spread;\n"
    "  vec4 R = max(u_radii + u_spread, 0.0);\n"
    "  float r = min(rr_radius(c, R), min(half_size.x, half_size.y));\n"
    "  float d = rr_dist(c, half_size, r);\n"
    "  float s = max(u_sigma, 0.5);\n"
    "  float intensity = d <= 0.0 ? 1.0 : exp(-(d * d) / (2.0 * s * s));\n"
    "  float a = u_color.a * intensity;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

#define OVK_INSET_BODY                                                                              \
  "uniform vec2 u_size;\nuniform vec2 u_padding;\nuniform vec4 u_radii;\nuniform float u_spread;\n" \
  "uniform float u_sigma;\nuniform vec2 u_offset;\nuniform vec4 u_color;\n" OVK_RR_DIST             \
  "float inset_intensity() {\n"                                                                     \
  "  vec2 p = v_uv * (u_size + 2.0 * u_padding) - u_padding;\n"                                     \
  "  float outer = edge_coverage(p, u_size, u_radii);\n"                                            \
  "  vec2 ci = (p - u_offset) - u_size * 0.5;\n"                                                    \
  "  vec2 half_inner = max(u_size * 0.5 - u_spread, vec2(0.001));\n"                                \
  "  vec4 Ri = max(u_radii - u_spread, 0.0);\n"                                                     \
  "  float r = min(rr_radius(ci, Ri), min(half_inner.x, half_inner.y));\n"                          \
  "  float d = rr_dist(ci, half_inner, r);\n"                                                       \
  "  float s = max(u_sigma, 0.5);\n"                                                                \
  "  float intensity = d >= 0.0 ? 1.0 : exp(-(d * d) / (2.0 * s * s));\n"                           \
  "  return intensity * outer;\n"                                                                   \
  "}\n"

// Paints the shadow in its own colour; the next shader uses the same intensity as the mask of an
// overlay blend.
constexpr std::string_view SHADOW_INSET_FRAG_SRC = OVK_FRAG_HEAD OVK_INSET_BODY
    "void main() {\n"
    "  float a = u_color.a * inset_intensity();\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

constexpr std::string_view kInsetOverlayFrag = OVK_FRAG_HEAD OVK_INSET_BODY
    "uniform sampler2D u_snapshot;\nuniform vec2 u_canvas_size;\n"
    "void main() {\n"
    "  float mask = u_color.a * inset_intensity();\n"
    "  vec4 s = texture2D(u_snapshot, gl_FragCoord.xy / u_canvas_size);\n"
    "  vec3 base = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);\n"
    "  vec3 src = u_color.rgb;\n"
    "  vec3 lo = 2.0 * base * src;\n"
    "  vec3 hi = 1.0 - 2.0 * (1.0 - base) * (1.0 - src);\n"
    "  vec3 ov = mix(hi, lo, 1.0 - step(0.5, base));\n"
    "  gl_FragColor = vec4(ov * mask, mask);\n"
    "}\n";

// The Gaussian sum of 2R + 1 taps along u_texel, around this fragment's place on the source.
#define OVK_BLUR_SUM(R)                                          \
  "  vec2 uv = gl_FragCoord.xy / u_canvas_size;\n"               \
  "  vec4 sum = vec4(0.0);\n"                                    \
  "  float total = 0.0;\n"                                       \
  "  for (int i = -" R "; i <= " R                               \
  "; ++i) {\n"                                                   \
  "    float fi = float(i);\n"                                   \
  "    float w = exp(-(fi * fi) / (2.0 * u_sigma * u_sigma));\n" \
  "    sum += texture2D(u_source, uv + fi * u_texel) * w;\n"     \
  "    total += w;\n"                                            \
  "  }\n"

// R is passed as a string because it is pasted into the loop bounds, which GLSL ES 1.00 wants
// constant. Dividing by the summed weights keeps the brightness although the Gaussian's tails are
// cut off. u_sigma must not be 0.
#define OVK_BLUR_H(R) \
  OVK_FRAG_HEAD       \
  "uniform sampler2D u_source;\nuniform vec2 u_texel;\nuniform vec2 u_canvas_size;\nuniform float " \
  "u_sigma;\n"                                                                                      \
  "void main() {\n"                                                                                 \
  OVK_BLUR_SUM(R) \
  "  gl_FragColor = sum / total;\n"                                                                 \
  "}\n"

// Discards fragments outside the shape before the costly sum. The blurred alpha is dropped, so the
// backdrop counts as opaque; a tint alpha of 0.25 gives a quarter tint and three quarters blur,
// and coverage is applied last.
#define OVK_BLUR_V(R) \
  OVK_FRAG_HEAD       \
  "uniform sampler2D u_source;\nuniform vec2 u_canvas_size;\nuniform vec2 u_texel;\nuniform float "          \
  "u_sigma;\n"                                                                                               \
  "uniform vec2 u_size;\nuniform vec2 u_padding;\nuniform vec4 u_radii;\nuniform vec4 u_tint;\n" OVK_RR_DIST \
  "void main() {\n"                                                                                          \
  "  vec2 p = v_uv * (u_size + 2.0 * u_padding) - u_padding;\n"                                              \
  "  float cov = edge_coverage(p, u_size, u_radii);\n"                                                       \
  "  if (cov <= 0.0) discard;\n"                                                                             \
  OVK_BLUR_SUM(R) \
  "  vec3 blurred = (sum / total).rgb;\n"                                                                    \
  "  vec3 result = u_tint.rgb * u_tint.a + blurred * (1.0 - u_tint.a);\n"                                    \
  "  gl_FragColor = vec4(result * cov, cov);\n"                                                              \
  "}\n"

// 41 texture reads per fragment in each pass, against 9 for the radius-4 pair. Three sigmas fit
// within the taps up to a sigma of about 6.7 here, and about 1.3 there.
constexpr std::string_view kBlurH20Frag = OVK_BLUR_H("20");
constexpr std::string_view kBlurV20Frag = OVK_BLUR_V("20");
constexpr std::string_view kBlurH4Frag = OVK_BLUR_H("4");
constexpr std::string_view kBlurV4Frag = OVK_BLUR_V("4");

// u_bbox is x, y, width and height in canvas pixels with y pointing down, so y is flipped twice:
// once to get the canvas position and once to sample the layer. With canvas height 600 and a box
// at y = 100, the quad's top edge reads the layer at 1 - 100/600, about 0.83. Only the mask's
// alpha counts.
constexpr std::string_view kMaskCompositeFrag = OVK_FRAG_HEAD
    "uniform sampler2D u_layer;\nuniform sampler2D u_mask;\nuniform vec2 u_canvas;\nuniform vec4 u_bbox;\n"
    "void main() {\n"
    "  vec2 sp = vec2(u_bbox.x + v_uv.x * u_bbox.z, u_bbox.y + (1.0 - v_uv.y) * u_bbox.w);\n"
    "  vec2 luv = vec2(sp.x / u_canvas.x, 1.0 - sp.y / u_canvas.y);\n"
    "  gl_FragColor = texture2D(u_layer, luv) * texture2D(u_mask, vec2(v_uv.x, 1.0 - v_uv.y)).a;\n"
    "}\n";

}  // namespace ovk::gles_render
