/*
 * Loads libEGL at run time and builds a GLES context for a Wayland display on it, along with the
 * window surfaces that are made current and swapped. Setup has a fixed order: library, display,
 * initialisation, API binding, config, context. A step that fails returns a message, and the
 * destructor of the half-built context releases what was already acquired. GL functions are loaded
 * later, by the first make_current. The context and its surfaces share ownership of the library,
 * so its function pointers outlive whichever of them goes first.
 */
#include "egl_context.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <wayland-egl.h>

#include <fmt/core.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "event_loop/frame.hpp"
#include "gles_render/gl.hpp"
#include "utf8.hpp"

namespace ovk::egl_context {

// One row per EGL function: member name, symbol name, pointer type. The list expands once into the
// members of EglLib and once into their lookups, so a new function needs only a new row, but that
// row also makes the symbol mandatory for loading.
#define OVK_EGL_FUNCTIONS(X)                                                      \
  X(GetDisplay, "eglGetDisplay", PFNEGLGETDISPLAYPROC)                            \
  X(Initialize, "eglInitialize", PFNEGLINITIALIZEPROC)                            \
  X(Terminate, "eglTerminate", PFNEGLTERMINATEPROC)                               \
  X(BindAPI, "eglBindAPI", PFNEGLBINDAPIPROC)                                     \
  X(ChooseConfig, "eglChooseConfig", PFNEGLCHOOSECONFIGPROC)                      \
  X(CreateContext, "eglCreateContext", PFNEGLCREATECONTEXTPROC)                   \
  X(DestroyContext, "eglDestroyContext", PFNEGLDESTROYCONTEXTPROC)                \
  X(CreateWindowSurface, "eglCreateWindowSurface", PFNEGLCREATEWINDOWSURFACEPROC) \
  X(DestroySurface, "eglDestroySurface", PFNEGLDESTROYSURFACEPROC)                \
  X(MakeCurrent, "eglMakeCurrent", PFNEGLMAKECURRENTPROC)                         \
  X(SwapBuffers, "eglSwapBuffers", PFNEGLSWAPBUFFERSPROC)                         \
  X(QueryString, "eglQueryString", PFNEGLQUERYSTRINGPROC)                         \
  X(GetProcAddress, "eglGetProcAddress", PFNEGLGETPROCADDRESSPROC)                \
  X(GetError, "eglGetError", PFNEGLGETERRORPROC)                                  \
  X(SwapInterval, "eglSwapInterval", PFNEGLSWAPINTERVALPROC)

// The function pointers are valid only while handle keeps the library open, so whoever calls them
// has to hold a shared_ptr to this struct.
struct EglLib {
  struct Closer {
    void operator()(void* h) const {
      if (h) dlclose(h);
    }
  };
  std::unique_ptr<void, Closer> handle;
#define OVK_EGL_MEMBER(member, name, type) type member = nullptr;
  OVK_EGL_FUNCTIONS(OVK_EGL_MEMBER)
#undef OVK_EGL_MEMBER
};

namespace {

// Yields a library with every listed function resolved, or an error. On a missing symbol the early
// return drops lib, whose handle then closes the file again.
std::expected<std::shared_ptr<EglLib>, std::string> open_library(const char* file) {
  auto lib = std::make_shared<EglLib>();
  lib->handle.reset(dlopen(file, RTLD_NOW | RTLD_LOCAL));
  if (!lib->handle) {
    // dlerror may return null, and building a std::string from null is undefined, hence the fixed
    // text.
    const char* e = dlerror();
    return std::unexpected(std::string(e ? e : "dlopen failed"));
  }
#define OVK_EGL_RESOLVE(member, name, type)                             \
  lib->member = reinterpret_cast<type>(dlsym(lib->handle.get(), name)); \
  if (!lib->member) return std::unexpected(std::string(name) + " not found in " + file);
  OVK_EGL_FUNCTIONS(OVK_EGL_RESOLVE)
#undef OVK_EGL_RESOLVE
  return lib;
}

std::string describe(EGLint error) {
  switch (error) {
    case EGL_SUCCESS:
      return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED (display not initialised)";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS (resource in use)";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC (out of resources)";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE (bad attribute)";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG (bad config)";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT (bad context)";
    case EGL_BAD_CURRENT_SURFACE:
      return "EGL_BAD_CURRENT_SURFACE (current surface no longer valid)";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY (bad display)";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH (arguments inconsistent)";
    case EGL_BAD_NATIVE_PIXMAP:
      return "EGL_BAD_NATIVE_PIXMAP (bad native pixmap)";
    case EGL_BAD_NATIVE_WINDOW:
      return "EGL_BAD_NATIVE_WINDOW (bad native window)";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER (bad parameter)";
    case EGL_BAD_SURFACE:
      return "EGL_BAD_SURFACE (bad surface)";
    case EGL_CONTEXT_LOST:
      return "EGL_CONTEXT_LOST (power event, context lost)";
    default:
      return fmt::format("EGL error 0x{:x}", error);
  }
}

// eglGetError reports on the most recent EGL call of this thread and resets it, so this must run
// straight after the failed call, before any other EGL call.
std::string last_error(const EglLib& lib) {
  return describe(lib.GetError());
}

}  // namespace

// Tries the names in order and returns the first library that loads completely. If none does, only
// the last name's error is reported; an empty list reports "no library name".
std::expected<std::shared_ptr<EglLib>, std::string> load_egl_library(std::span<const char* const> names) {
  std::string error = "no library name";
  for (const char* n : names) {
    auto lib = open_library(n);
    if (lib) return lib;
    error = lib.error();
  }
  return std::unexpected("load libEGL: " + error);
}

// Any text other than exactly "0" forces software, so "1", "no" and "00" all do; an unset variable
// does not.
bool force_software_from(const char* v) {
  // A value that is not text counts as unset.
  return v && utf8::valid(v) && std::strcmp(v, "0") != 0;
}

// Picks the function name that matches the advertised extension and prefers KHR when both are
// listed. Both variants take the same arguments, which lets swap_buffers_with_damage call either
// through one pointer type.
std::optional<std::string_view> damage_entry_point(std::string_view extensions) {
  if (extensions.find("EGL_KHR_swap_buffers_with_damage") != std::string_view::npos)
    return "eglSwapBuffersWithDamageKHR";
  if (extensions.find("EGL_EXT_swap_buffers_with_damage") != std::string_view::npos)
    return "eglSwapBuffersWithDamageEXT";
  return std::nullopt;
}

void log_software_backend(const std::string& reason) {
  event_loop::log_render_backend_once("SOFTWARE (" + reason + ")");
}

EglSurface::EglSurface(std::shared_ptr<const EglLib> lib, void* display, wl_egl_window* window, void* surface)
    : lib_(std::move(lib)), display_(display), window_(window), surface_(surface) {}

// The EGL surface goes first because it still refers to the native window. lib_ is a member and is
// released only after this body, so the call into the library is still valid. The display is only
// borrowed and is left alone.
EglSurface::~EglSurface() {
  if (surface_) lib_->DestroySurface(display_, surface_);
  if (window_) wl_egl_window_destroy(window_);
}

// A surface not yet given a size may ask for 0; the clamp keeps the native window at least 1 × 1.
// The two zeros are the offset of the new buffer from the old one.
void EglSurface::resize(std::int32_t width, std::int32_t height) {
  wl_egl_window_resize(window_, std::max(width, 1), std::max(height, 1), 0, 0);
}

// Display and context are taken out of the source, so that its destructor returns early and does
// not terminate a display now in use here. The config is a plain handle that nobody frees, so a
// copy is enough.
EglContext::EglContext(EglContext&& o) noexcept
    : lib_(std::move(o.lib_)),
      display_(std::exchange(o.display_, nullptr)),
      config_(o.config_),
      context_(std::exchange(o.context_, nullptr)),
      gl_(std::move(o.gl_)),
      damage_fn_(o.damage_fn_),
      gles3_(o.gles3_),
      gl_context_(o.gl_context_) {}

// Order matters: a context that is still current is only marked for deletion, so it is unbound
// first, and the display is terminated last because the other two calls need it.
EglContext::~EglContext() {
  if (!lib_ || !display_) return;
  lib_->MakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) lib_->DestroyContext(display_, context_);
  lib_->Terminate(display_);
}

EglContext EglContext::adopt_current(std::shared_ptr<const gles_render::GlFns> gl, bool gles3,
                                     GlContext::Lookup lookup) {
  // lib_ and display_ stay empty, so the destructor leaves the adopted context to its owner. The
  // methods that go through lib_ therefore need a context made by create. The GL functions are
  // already filled in.
  EglContext ctx;
  ctx.gl_ = std::make_unique<std::shared_ptr<const gles_render::GlFns>>(std::move(gl));
  ctx.gles3_ = gles3;
  ctx.gl_context_ = GlContext(lookup, gles3);
  return ctx;
}

std::expected<EglContext, std::string> EglContext::create(wl_display* wl) {
  // Checked before anything is loaded, so forcing software never opens libEGL.
  if (force_software_from(std::getenv("OVK_FORCE_SOFTWARE"))) {
    return std::unexpected(std::string("OVK_FORCE_SOFTWARE=1"));
  }
  static constexpr const char* kNames[] = {"libEGL.so.1", "libEGL.so"};
  auto lib = load_egl_library(kNames);
  if (!lib) return std::unexpected(lib.error());
  const EglLib& l = **lib;

  EglContext ctx;
  ctx.lib_ = *lib;
  // The outer pointer owns an empty slot. make_current is const, yet can fill the slot because
  // only the pointed-to value changes.
  ctx.gl_ = std::make_unique<std::shared_ptr<const gles_render::GlFns>>();
  ctx.display_ = l.GetDisplay(reinterpret_cast<EGLNativeDisplayType>(wl));
  // From here on an early return runs ctx's destructor, which terminates the display; with a null
  // display it does nothing.
  if (ctx.display_ == EGL_NO_DISPLAY) return std::unexpected(std::string("eglGetDisplay returned NULL"));
  EGLint major = 0, minor = 0;
  if (!l.Initialize(ctx.display_, &major, &minor)) {
    const std::string e = "eglInitialize: " + last_error(l);
    ctx.display_ = nullptr;  // nothing to terminate
    return std::unexpected(e);
  }
  // The bound API is per-thread state that eglCreateContext reads, so this has to come before the
  // contexts are created.
  if (!l.BindAPI(EGL_OPENGL_ES_API)) return std::unexpected("eglBindAPI: " + last_error(l));
  // Asks for a window config with 8 bits per channel, including alpha for translucent surfaces.
  // ES2 is the minimum required; whether ES3 works is found out by trying to create such a
  // context.
  const EGLint attrs[] = {EGL_SURFACE_TYPE,
                          EGL_WINDOW_BIT,
                          EGL_RED_SIZE,
                          8,
                          EGL_GREEN_SIZE,
                          8,
                          EGL_BLUE_SIZE,
                          8,
                          EGL_ALPHA_SIZE,
                          8,
                          EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_ES2_BIT,
                          EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!l.ChooseConfig(ctx.display_, attrs, &config, 1, &count))
    return std::unexpected("eglChooseConfig: " + last_error(l));
  // eglChooseConfig succeeds even when nothing matches, so the count has to be checked separately.
  if (count < 1 || !config) return std::unexpected(std::string("no compatible EGL config"));
  ctx.config_ = config;
  const EGLint v3[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
  const EGLint v2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // Tries ES3 first and falls back to ES2 with the same config. gles3_ records which one worked
  // and later selects the GL functions to load.
  ctx.context_ = l.CreateContext(ctx.display_, config, EGL_NO_CONTEXT, v3);
  ctx.gles3_ = ctx.context_ != EGL_NO_CONTEXT;
  if (!ctx.gles3_) {
    ctx.context_ = l.CreateContext(ctx.display_, config, EGL_NO_CONTEXT, v2);
    if (ctx.context_ == EGL_NO_CONTEXT) {
      ctx.context_ = nullptr;
      return std::unexpected("eglCreateContext (ES2/ES3): " + last_error(l));
    }
  }
  ctx.gl_context_ = GlContext(l.GetProcAddress, ctx.gles3_);
  event_loop::log_render_backend_once(ctx.gles3_ ? "GLES3" : "GLES2");
  // Optional: without extensions or a matching name damage_fn_ stays unset, and damage swaps
  // become full swaps.
  if (const char* ext = l.QueryString(ctx.display_, EGL_EXTENSIONS)) {
    if (auto name = damage_entry_point(ext)) {
      ctx.damage_fn_ = reinterpret_cast<void*>(l.GetProcAddress(std::string(*name).c_str()));
    }
  }
  return ctx;
}

std::expected<std::unique_ptr<EglSurface>, std::string> EglContext::create_window_surface(
    wl_surface* surface, std::int32_t width, std::int32_t height) const {
  wl_egl_window* window = wl_egl_window_create(surface, std::max(width, 1), std::max(height, 1));
  if (!window) return std::unexpected(std::string("wl_egl_window::new: wl_egl_window_create failed"));
  EGLSurface es =
      lib_->CreateWindowSurface(display_, config_, reinterpret_cast<EGLNativeWindowType>(window), nullptr);
  if (es == EGL_NO_SURFACE) {
    // The message is built before the window is destroyed, so that cleanup cannot disturb the
    // error code. Until EglSurface takes over below, the window belongs to this function.
    const std::string e = "eglCreateWindowSurface: " + last_error(*lib_);
    wl_egl_window_destroy(window);
    return std::unexpected(e);
  }
  return std::make_unique<EglSurface>(lib_, display_, window, es);
}

std::expected<void, std::string> EglContext::make_current(const EglSurface& s) const {
  if (!lib_->MakeCurrent(display_, s.egl_surface(), s.egl_surface(), context_))
    return std::unexpected("eglMakeCurrent: " + last_error(*lib_));
  // eglSwapInterval acts on the surface bound to the current context, so it has to follow
  // MakeCurrent and is done once for each surface.
  if (!s.interval_set_) {
    // The runtime paces every surface with its own frame callbacks; a swap that also waited for the
    // driver's would stall the whole loop on a surface the compositor stopped showing.
    lib_->SwapInterval(display_, 0);
    s.interval_set_ = true;
  }
  // Loaded once, while the context is current, and shared by later calls whichever surface they
  // bind.
  if (!*gl_) {
    const EglLib* l = lib_.get();
    auto fns = gles_render::GlFns::load(
        [l](const char* name) { return reinterpret_cast<void*>(l->GetProcAddress(name)); }, gles3_);
    *gl_ = std::make_shared<const gles_render::GlFns>(std::move(fns));
  }
  return {};
}

std::expected<void, std::string> EglContext::swap_buffers(const EglSurface& s) const {
  if (!lib_->SwapBuffers(display_, s.egl_surface()))
    return std::unexpected("eglSwapBuffers: " + last_error(*lib_));
  return {};
}

std::expected<void, std::string> EglContext::swap_buffers_with_damage(const EglSurface& s,
                                                                      std::span<const EglRect> rects) const {
  // Without the extension the rectangles are dropped and the whole surface is presented.
  if (!damage_fn_) return swap_buffers(s);
  std::vector<EGLint> flat;
  flat.reserve(rects.size() * 4);
  // The extension takes four integers per rectangle, so two rectangles give eight values and a
  // count of 2. Coordinates pass through unchanged, and EGL measures y from the bottom edge. A
  // count of 0 means the whole surface is damaged.
  for (const EglRect& r : rects) flat.insert(flat.end(), {r.x, r.y, r.width, r.height});
  auto fn = reinterpret_cast<PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC>(damage_fn_);
  if (fn(display_, s.egl_surface(), flat.data(), static_cast<EGLint>(rects.size())) != EGL_TRUE)
    return std::unexpected(std::string("eglSwapBuffersWithDamage failed"));
  return {};
}

}  // namespace ovk::egl_context
