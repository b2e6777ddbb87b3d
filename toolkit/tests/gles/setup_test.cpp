// GPU set-up without a GPU: texture formats and shader sources by OpenGL ES version, the program table,
// and the fatal set-up failures, driven through a stand-in GL function table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gles_render/gl.hpp"
#include "gles_render/setup.hpp"

namespace ovk::gles_render {
namespace {

// ES 3 contexts take sized internal formats and a one-channel red format. ES 2 wants the internal
// format to equal the unsized format, and its core has no red texture, so the atlas uses luminance
// there.
TEST(TextureFormats, SizedOnGles3UnsizedOnGles2) {
  const TextureFormats es3 = texture_formats(true), es2 = texture_formats(false);
  EXPECT_EQ(es3.color_internal, GL_RGBA8);
  EXPECT_EQ(es3.atlas_internal, GL_R8);
  EXPECT_EQ(es3.atlas_format, GLenum(GL_RED));
  EXPECT_EQ(es2.color_internal, GL_RGBA);
  EXPECT_EQ(es2.atlas_internal, GL_LUMINANCE);
  EXPECT_EQ(es2.atlas_format, GLenum(GL_LUMINANCE));
}

// One set of GLSL ES 1.00 sources serves both versions: each must compile on an ES 2 context too.
TEST(ShaderSources, AreGlslEs100WithTheirVertexKind) {
  // The counters tally vertex kinds over the whole program table, so a new program of either kind
  // must also change the totals expected after the loop.
  std::size_t batch = 0, full = 0;
  for (std::size_t i = 0; i < kProgramCount; ++i) {
    const ProgramSource& p = program_source(ProgramId(i));
    // The trace counts from 1, so a failure shown under 1 belongs to ProgramId(0).
    SCOPED_TRACE(i + 1);
    // GLSL wants the version directive before anything else, and ES fragment shaders have no
    // default float precision, so both lines have to lead the source.
    EXPECT_TRUE(p.fragment.starts_with("#version 100\nprecision mediump float;\n"));
    EXPECT_TRUE(vertex_source(p.vertex).starts_with("#version 100\n"));
    EXPECT_EQ(p.fragment.find("#version 300"), std::string_view::npos);
    for (std::string_view u : p.uniforms) {
      // Fails only when neither stage contains the name, so a uniform may live in the vertex or
      // the fragment source. This is a plain text search, which a longer name containing this one
      // also satisfies.
      EXPECT_NE(p.fragment.find(u) == std::string_view::npos &&
                    vertex_source(p.vertex).find(u) == std::string_view::npos,
                true)
          << u << " is declared where it is looked up";
    }
    batch += p.vertex == VertexKind::Batch;
    full += p.vertex == VertexKind::FullScreen;
  }
  EXPECT_EQ(program_source(kGlyphBatch).vertex, VertexKind::Batch);
  // Together with the line above, this makes kGlyphBatch the one program with the batch vertex
  // shader.
  EXPECT_EQ(batch, 1u);
  EXPECT_EQ(full, 3u) << "present and the two horizontal blurs";
  EXPECT_NE(vertex_source(VertexKind::Model).find("u_mvp"), std::string_view::npos);
  EXPECT_EQ(vertex_source(VertexKind::FullScreen).find("u_mvp"), std::string_view::npos);
}

// A stand-in GL: shaders compile unless their source holds "BROKEN", programs link unless a shader
// source held "NOLINK", framebuffers report `g_status`.
GLenum g_status = GL_FRAMEBUFFER_COMPLETE;
// Sticky: once a source sets it, no fake clears it, so a test that links has to reset it first.
bool g_nolink = false;
// Shaders, programs and framebuffers draw from this one counter. It starts at 1 because 0 is GL's
// "no object", which the linking test checks against.
GLuint g_next = 1;
std::string g_last_source;
GLuint gen() {
  return g_next++;
}
GLuint GL_APIENTRY create_shader(GLenum) {
  return gen();
}
GLuint GL_APIENTRY create_program() {
  return gen();
}
// Reads just the first string and needs an explicit length for it, so the source need not be
// null-terminated.
void GL_APIENTRY shader_source(GLuint, GLsizei, const GLchar* const* s, const GLint* len) {
  g_last_source.assign(s[0], std::size_t(len[0]));
  if (g_last_source.find("NOLINK") != std::string::npos) g_nolink = true;
}
void GL_APIENTRY compile_shader(GLuint) {}
// Ignores which shader is asked about and judges the last source given, so each shader's status
// must be read before the next source is set. Other queries get 32, room enough for either log
// below.
void GL_APIENTRY get_shaderiv(GLuint, GLenum pname, GLint* v) {
  *v = pname != GL_COMPILE_STATUS ? 32 : g_last_source.find("BROKEN") == std::string::npos ? 1 : 0;
}
// The length output stays untouched, so the end of the log is found by its terminator, which
// strncpy writes only when n exceeds the 17 characters of the message.
void GL_APIENTRY shader_log(GLuint, GLsizei n, GLsizei*, GLchar* log) {
  std::strncpy(log, "0:3: syntax error", std::size_t(n));
}
void GL_APIENTRY get_programiv(GLuint, GLenum pname, GLint* v) {
  *v = pname == GL_LINK_STATUS ? (g_nolink ? 0 : 1) : 32;
}
void GL_APIENTRY program_log(GLuint, GLsizei n, GLsizei*, GLchar* log) {
  std::strncpy(log, "varying mismatch", std::size_t(n));
}
void GL_APIENTRY noop_uint(GLuint) {}
void GL_APIENTRY attach(GLuint, GLuint) {}
void GL_APIENTRY bind_attrib(GLuint, GLuint, const GLchar*) {}
void GL_APIENTRY gen_n(GLsizei n, GLuint* out) {
  for (GLsizei i = 0; i < n; ++i) out[i] = gen();
}
void GL_APIENTRY bind_fb(GLenum, GLuint) {}
void GL_APIENTRY fb_tex(GLenum, GLenum, GLenum, GLuint, GLint) {}
GLenum GL_APIENTRY fb_status(GLenum) {
  return g_status;
}

// Fills in the entries that compiling, linking and framebuffer creation go through. Set-up code
// that starts calling another GL function needs a fake here too.
GlFns fake_gl() {
  GlFns f;
  f.CreateShader = create_shader;
  f.CreateProgram = create_program;
  f.ShaderSource = shader_source;
  f.CompileShader = compile_shader;
  f.GetShaderiv = get_shaderiv;
  f.GetShaderInfoLog = shader_log;
  f.GetProgramiv = get_programiv;
  f.GetProgramInfoLog = program_log;
  f.AttachShader = attach;
  f.BindAttribLocation = bind_attrib;
  f.LinkProgram = noop_uint;
  f.DeleteShader = noop_uint;
  f.GenFramebuffers = gen_n;
  f.BindFramebuffer = bind_fb;
  f.FramebufferTexture2D = fb_tex;
  f.CheckFramebufferStatus = fb_status;
  return f;
}

constexpr std::pair<GLuint, const char*> kPos[] = {{0, "a_pos"}};

TEST(FatalSetUp, AWorkingProgramLinks) {
  g_nolink = false;
  const GlFns gl = fake_gl();
  EXPECT_NE(compile_program(gl, vertex_source(VertexKind::Model), program_source(kRect).fragment, kPos), 0u);
}

struct DeathCase {
  const char* name;
  const char* vs;
  const char* fs;
  const char* message;
};

class FatalCompile : public ::testing::TestWithParam<DeathCase> {};

// The statement runs in a child process, so changes to the globals never reach the parent. The
// message is a regular expression whose leading ^ requires the log to be the first thing on
// stderr.
TEST_P(FatalCompile, EndsTheProcessWithTheLog) {
  const DeathCase& c = GetParam();
  EXPECT_DEATH(
      {
        g_nolink = false;
        const GlFns gl = fake_gl();
        (void)compile_program(gl, c.vs, c.fs, kPos);
      },
      c.message);
}

// "NOLINK" compiles, since it does not hold "BROKEN", but it raises g_nolink, so the failure
// appears only when the link status is read.
INSTANTIATE_TEST_SUITE_P(Cases, FatalCompile,
                         ::testing::Values(DeathCase{"vertex", "BROKEN", "ok", "^VS: 0:3: syntax error\n"},
                                           DeathCase{"fragment", "ok", "BROKEN", "^FS: 0:3: syntax error\n"},
                                           DeathCase{"link", "ok", "NOLINK", "^Link: varying mismatch\n"}),
                         [](const auto& i) { return i.param.name; });

TEST(FatalSetUp, AnIncompleteFramebufferEndsTheProcess) {
  EXPECT_DEATH(
      {
        g_status = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
        const GlFns gl = fake_gl();
        (void)create_framebuffer(gl, 5, "FBO incomplete: 0x");
      },
      "^FBO incomplete: 0x8cd6\n");
  // The same call with another prefix and status: the message is the caller's prefix, then the
  // status in lower-case hex.
  EXPECT_DEATH(
      {
        g_status = GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT;
        const GlFns gl = fake_gl();
        (void)create_framebuffer(gl, 5, "sub-FBO incomplete: 0x");
      },
      "^sub-FBO incomplete: 0x8cd7\n");
}

TEST(FatalSetUp, AMissingEntryPointIsNamed) {
  GlFns gl = fake_gl();
  EXPECT_EQ(gl.first_missing(), "glActiveTexture");
  // Loading with a resolver that finds nothing must still return a table, with the version left
  // empty, so that the caller can name what is missing.
  const GlFns none = GlFns::load([](const char*) -> void* { return nullptr; }, true);
  EXPECT_EQ(none.first_missing(), "glActiveTexture");
  EXPECT_TRUE(none.version.empty());
}

}  // namespace
}  // namespace ovk::gles_render
