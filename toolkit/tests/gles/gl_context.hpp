#pragma once
// A real OpenGL ES context without any window, for tests of the GPU canvas: Mesa's surfaceless
// platform with its software rasteriser. Tests skip when the system offers none.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "gles_render/gl.hpp"

namespace ovk::testing {

class SurfacelessGl {
 public:
  // The process's one test context of each version, made current on use; null when none can be had.
  static SurfacelessGl* get(int version = 3) {
    SurfacelessGl* gl = nullptr;
    if (version == 2) {
      static std::unique_ptr<SurfacelessGl> es2 = make(2);
      gl = es2.get();
    } else {
      static std::unique_ptr<SurfacelessGl> es3 = make(3);
      gl = es3.get();
    }
    if (gl) gl->make_current();
    return gl;
  }
  // At exit the context goes back to EGL, so the leak checker sees only what EGL keeps. The display
  // stays: terminating it unloads Mesa's driver while the driver's globals still hold blocks it
  // allocated, which the checker then finds unreachable in a module it can no longer name.
  ~SurfacelessGl() {
    if (display_ == EGL_NO_DISPLAY) return;
    current_(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) destroy_(display_, context_);
  }
  SurfacelessGl(const SurfacelessGl&) = delete;
  SurfacelessGl& operator=(const SurfacelessGl&) = delete;
  [[nodiscard]] const std::shared_ptr<const gles_render::GlFns>& fns() const { return fns_; }
  [[nodiscard]] bool gles3() const { return gles3_; }
  // An entry point the canvas does not call (a test's queries), or null.
  [[nodiscard]] void* proc(const char* name) const { return reinterpret_cast<void*>(gpa_(name)); }
  // Every entry point by name, as the toolkit's own context hands them to application GL painting.
  [[nodiscard]] PFNEGLGETPROCADDRESSPROC lookup() const { return gpa_; }

 private:
  void make_current() const { current_(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }

  static std::unique_ptr<SurfacelessGl> make(int version) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    void* lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto gpa = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(lib, "eglGetProcAddress"));
    auto init = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(lib, "eglInitialize"));
    auto bind = reinterpret_cast<PFNEGLBINDAPIPROC>(dlsym(lib, "eglBindAPI"));
    auto create = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(dlsym(lib, "eglCreateContext"));
    auto current = reinterpret_cast<PFNEGLMAKECURRENTPROC>(dlsym(lib, "eglMakeCurrent"));
    auto destroy = reinterpret_cast<PFNEGLDESTROYCONTEXTPROC>(dlsym(lib, "eglDestroyContext"));
    if (!gpa || !init || !bind || !create || !current || !destroy) return nullptr;
    auto platform = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(gpa("eglGetPlatformDisplayEXT"));
    if (!platform) return nullptr;
    EGLDisplay d = platform(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !init(d, &major, &minor) || !bind(EGL_OPENGL_ES_API)) return nullptr;
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    EGLContext ctx = create(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    if (ctx == EGL_NO_CONTEXT || !current(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) return nullptr;
    auto out = std::unique_ptr<SurfacelessGl>(new SurfacelessGl);
    out->gles3_ = version == 3;
    out->display_ = d;
    out->context_ = ctx;
    out->current_ = current;
    out->destroy_ = destroy;
    out->gpa_ = gpa;
    out->fns_ = std::make_shared<const gles_render::GlFns>(gles_render::GlFns::load(
        [gpa](const char* n) { return reinterpret_cast<void*>(gpa(n)); }, out->gles3_));
    return out;
  }
  SurfacelessGl() = default;
  std::shared_ptr<const gles_render::GlFns> fns_;
  bool gles3_ = false;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  PFNEGLMAKECURRENTPROC current_ = nullptr;
  PFNEGLDESTROYCONTEXTPROC destroy_ = nullptr;
  PFNEGLGETPROCADDRESSPROC gpa_ = nullptr;
};

}  // namespace ovk::testing
