#pragma once
// What a GL custom paint is handed: the OpenGL ES context the toolkit draws with, current for the length
// of the call. The toolkit links against no GL library, and a program painting with GL need not either:
// the context gives every entry point by name, as eglGetProcAddress does.
namespace ovk {

class GlContext {
 public:
  // An entry point as EGL hands it out, to be cast to its own type (PFNGLGENTEXTURESPROC and so on).
  using Proc = void (*)();
  using Lookup = Proc (*)(const char* name);

  GlContext(Lookup lookup, bool gles3) : lookup_(lookup), gles3_(gles3) {}

  // The entry point called `name` ("glGenTextures"), or null where the implementation has none.
  [[nodiscard]] Proc proc_address(const char* name) const { return lookup_ ? lookup_(name) : nullptr; }
  // OpenGL ES 3, else 2.
  [[nodiscard]] bool gles3() const { return gles3_; }

 private:
  Lookup lookup_;
  bool gles3_;
};

}  // namespace ovk
