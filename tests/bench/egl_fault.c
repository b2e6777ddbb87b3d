/* Preloaded into a program under test that draws with OpenGL ES: while the file named by
 * OVK_TEST_EGL_FAULT_FILE exists, eglMakeCurrent refuses every call that names a window surface (a
 * surfaceless one, as when the context is made, still goes through), and each refusal is written to
 * standard error as "egl-fault: eglMakeCurrent refused". A test can so make the GPU path of a real
 * surface fail on a compositor where EGL works, and let it recover by removing the file.
 *
 * The toolkit loads libEGL itself and looks its entry points up with dlsym, so dlsym is what is
 * wrapped: asked for eglMakeCurrent, it hands out the refusing wrapper. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef unsigned int egl_bool;
typedef egl_bool (*make_current_fn)(void*, void*, void*, void*);
typedef void* (*dlsym_fn)(void*, const char*);

static make_current_fn real_make_current;

/* The dlsym behind this one, by its symbol version: looking it up by name would find this one again. */
static dlsym_fn real_dlsym(void) {
  static dlsym_fn real;
  if (!real) real = (dlsym_fn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
  if (!real) real = (dlsym_fn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
  return real;
}

static egl_bool refusing_make_current(void* display, void* draw, void* read, void* context) {
  const char* file = getenv("OVK_TEST_EGL_FAULT_FILE");
  if (draw && file && access(file, F_OK) == 0) {
    fputs("egl-fault: eglMakeCurrent refused\n", stderr);
    return 0;
  }
  return real_make_current(display, draw, read, context);
}

/* Compared by hand: in a sanitized program the runtime looks its own symbols up through dlsym before
 * its interceptors work, and strcmp is one of them, so calling it here would jump to nothing. */
static int is_make_current(const char* name) {
  const char* want = "eglMakeCurrent";
  while (*name && *name == *want) ++name, ++want;
  return *name == *want;
}

void* dlsym(void* handle, const char* name) {
  /* Every other name goes on as a sibling call, a jump: the real dlsym finds RTLD_NEXT from the address
   * it returns to, which must stay the caller's (the sanitizer runtime and the GL-keeping preload look
   * their next definitions up so), not this library's. */
  if (!name || !is_make_current(name)) return real_dlsym()(handle, name);
  void* found = real_dlsym()(handle, name);
  if (found) {
    real_make_current = (make_current_fn)found;
    return (void*)refusing_make_current;
  }
  return found;
}
