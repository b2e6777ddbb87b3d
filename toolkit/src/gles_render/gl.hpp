/*
 * Holds the table of GL entry points and the struct of function pointers generated from it. One
 * macro list names each entry point once, so adding a line there adds the member along with its GL
 * name and type. Vertex array functions stay outside the list because they can come from either of
 * two sets of names. The order of use is to make a context current, load, look for a missing entry
 * point, and only then draw; canvases and the layers made from them share one constant copy.
 */
#pragma once
// The OpenGL ES entry points the GPU canvas calls, resolved by name at run time (no link-time GL).
// GL headers are used for their types and constants only.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>
// After gl3.h: the extension header needs its calling-convention macros.
#include <GLES2/gl2ext.h>

#include <functional>
#include <string>

namespace ovk::gles_render {

// X(member, GL name, function type); the order is the load order.
#define OVK_GL_FUNCTIONS(X)                                                                 \
  X(ActiveTexture, "glActiveTexture", PFNGLACTIVETEXTUREPROC)                               \
  X(AttachShader, "glAttachShader", PFNGLATTACHSHADERPROC)                                  \
  X(BindAttribLocation, "glBindAttribLocation", PFNGLBINDATTRIBLOCATIONPROC)                \
  X(BindBuffer, "glBindBuffer", PFNGLBINDBUFFERPROC)                                        \
  X(BindFramebuffer, "glBindFramebuffer", PFNGLBINDFRAMEBUFFERPROC)                         \
  X(BindTexture, "glBindTexture", PFNGLBINDTEXTUREPROC)                                     \
  X(BlendFunc, "glBlendFunc", PFNGLBLENDFUNCPROC)                                           \
  X(BlendFuncSeparate, "glBlendFuncSeparate", PFNGLBLENDFUNCSEPARATEPROC)                   \
  X(BufferData, "glBufferData", PFNGLBUFFERDATAPROC)                                        \
  X(CheckFramebufferStatus, "glCheckFramebufferStatus", PFNGLCHECKFRAMEBUFFERSTATUSPROC)    \
  X(Clear, "glClear", PFNGLCLEARPROC)                                                       \
  X(ClearColor, "glClearColor", PFNGLCLEARCOLORPROC)                                        \
  X(CompileShader, "glCompileShader", PFNGLCOMPILESHADERPROC)                               \
  X(CopyTexSubImage2D, "glCopyTexSubImage2D", PFNGLCOPYTEXSUBIMAGE2DPROC)                   \
  X(CreateProgram, "glCreateProgram", PFNGLCREATEPROGRAMPROC)                               \
  X(CreateShader, "glCreateShader", PFNGLCREATESHADERPROC)                                  \
  X(DeleteBuffers, "glDeleteBuffers", PFNGLDELETEBUFFERSPROC)                               \
  X(DeleteFramebuffers, "glDeleteFramebuffers", PFNGLDELETEFRAMEBUFFERSPROC)                \
  X(DeleteProgram, "glDeleteProgram", PFNGLDELETEPROGRAMPROC)                               \
  X(DeleteShader, "glDeleteShader", PFNGLDELETESHADERPROC)                                  \
  X(DeleteTextures, "glDeleteTextures", PFNGLDELETETEXTURESPROC)                            \
  X(Disable, "glDisable", PFNGLDISABLEPROC)                                                 \
  X(DrawArrays, "glDrawArrays", PFNGLDRAWARRAYSPROC)                                        \
  X(Enable, "glEnable", PFNGLENABLEPROC)                                                    \
  X(EnableVertexAttribArray, "glEnableVertexAttribArray", PFNGLENABLEVERTEXATTRIBARRAYPROC) \
  X(Finish, "glFinish", PFNGLFINISHPROC)                                                    \
  X(FramebufferTexture2D, "glFramebufferTexture2D", PFNGLFRAMEBUFFERTEXTURE2DPROC)          \
  X(GenBuffers, "glGenBuffers", PFNGLGENBUFFERSPROC)                                        \
  X(GenFramebuffers, "glGenFramebuffers", PFNGLGENFRAMEBUFFERSPROC)                         \
  X(GenTextures, "glGenTextures", PFNGLGENTEXTURESPROC)                                     \
  X(GetProgramInfoLog, "glGetProgramInfoLog", PFNGLGETPROGRAMINFOLOGPROC)                   \
  X(GetProgramiv, "glGetProgramiv", PFNGLGETPROGRAMIVPROC)                                  \
  X(GetShaderInfoLog, "glGetShaderInfoLog", PFNGLGETSHADERINFOLOGPROC)                      \
  X(GetShaderiv, "glGetShaderiv", PFNGLGETSHADERIVPROC)                                     \
  X(GetString, "glGetString", PFNGLGETSTRINGPROC)                                           \
  X(GetUniformLocation, "glGetUniformLocation", PFNGLGETUNIFORMLOCATIONPROC)                \
  X(LinkProgram, "glLinkProgram", PFNGLLINKPROGRAMPROC)                                     \
  X(PixelStorei, "glPixelStorei", PFNGLPIXELSTOREIPROC)                                     \
  X(ReadPixels, "glReadPixels", PFNGLREADPIXELSPROC)                                        \
  X(Scissor, "glScissor", PFNGLSCISSORPROC)                                                 \
  X(ShaderSource, "glShaderSource", PFNGLSHADERSOURCEPROC)                                  \
  X(TexImage2D, "glTexImage2D", PFNGLTEXIMAGE2DPROC)                                        \
  X(TexParameteri, "glTexParameteri", PFNGLTEXPARAMETERIPROC)                               \
  X(TexSubImage2D, "glTexSubImage2D", PFNGLTEXSUBIMAGE2DPROC)                               \
  X(Uniform1f, "glUniform1f", PFNGLUNIFORM1FPROC)                                           \
  X(Uniform1i, "glUniform1i", PFNGLUNIFORM1IPROC)                                           \
  X(Uniform2f, "glUniform2f", PFNGLUNIFORM2FPROC)                                           \
  X(Uniform4f, "glUniform4f", PFNGLUNIFORM4FPROC)                                           \
  X(UniformMatrix4fv, "glUniformMatrix4fv", PFNGLUNIFORMMATRIX4FVPROC)                      \
  X(UseProgram, "glUseProgram", PFNGLUSEPROGRAMPROC)                                        \
  X(VertexAttribPointer, "glVertexAttribPointer", PFNGLVERTEXATTRIBPOINTERPROC)             \
  X(Viewport, "glViewport", PFNGLVIEWPORTPROC)

// Every pointer is null until load fills it, and calling a null one crashes, so a caller has to
// consult first_missing before the first GL call. The struct holds no context of its own: calls
// made through it act on whatever context is current on the calling thread. It owns no GL objects
// either, so destroying it releases nothing on the GPU.
struct GlFns {
// Turns one table row into one member: X(Clear, "glClear", PFNGLCLEARPROC) becomes `PFNGLCLEARPROC
// Clear = nullptr;`. The GL name is not used in this expansion; it is in the row so that another
// expansion of the same table can pair the member with the string to look up.
#define OVK_GL_MEMBER(member, name, type) type member = nullptr;
  // Each row brings its own semicolon, so none follows the list. The members are declared in table
  // order.
  OVK_GL_FUNCTIONS(OVK_GL_MEMBER)
#undef OVK_GL_MEMBER
  // Vertex arrays: the ES 3 entry points when resolved, else those of OES_vertex_array_object.
  PFNGLGENVERTEXARRAYSOESPROC GenVertexArrays = nullptr;
  // The ES 3 and OES functions take the same parameters, so one pointer type can hold either and
  // drawing code need not know which was found. Binding 0 detaches the current array; the canvas
  // does this after each quad so that later vertex set-up does not alter the quad's array.
  PFNGLBINDVERTEXARRAYOESPROC BindVertexArray = nullptr;
  // Takes a count and an array of names, like the other GL delete calls. Names that are 0 are
  // ignored, and deleting the array that is currently bound puts the binding back to 0.
  PFNGLDELETEVERTEXARRAYSOESPROC DeleteVertexArrays = nullptr;
  // Empty until load. As a std::string it has its own storage, so it stays readable after the
  // context is gone, unlike the pointer glGetString returns.
  std::string version;
  // Describes the context that was current during load, not one made current later. GL extension
  // names can be prefixes of one another, as GL_EXT_multisampled_render_to_texture is of
  // GL_EXT_multisampled_render_to_texture2, so a search has to compare whole names rather than
  // look for a substring.
  std::string extensions;

  // Resolves every entry point through `lookup` (eglGetProcAddress); GL_VERSION and the extension list
  // are read from the context that is current.
  static GlFns load(const std::function<void*(const char*)>& lookup, bool gles3);
  // The first entry point that did not resolve, or empty when all did.
  [[nodiscard]] std::string first_missing() const;
};

// Ends the process: GPU set-up failures are programming or platform errors, not run-time conditions.
[[noreturn]] void fatal(const std::string& message);

}  // namespace ovk::gles_render
