/* Preloaded into every program a sanitized bench starts, for those that draw with OpenGL ES: the GL
 * stack (libEGL, its Mesa vendor library, the DRI driver) stays mapped until the process ends.
 * eglTerminate unloads the driver and closing libEGL unloads the vendor library; both keep pointers to
 * what they allocated in their own static data, which the unloading takes away, so the leak check at
 * exit would count that memory as leaked and could not even name the library it came from. Mapped, it
 * stays reachable. Other libraries are closed as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <string.h>

static int is_gl_stack(const char* path) {
  return strstr(path, "/dri/") || strstr(path, "/libEGL") || strstr(path, "/libGLES") ||
         strstr(path, "/libglapi");
}

int dlclose(void* handle) {
  static int (*real)(void*) = NULL;
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
  struct link_map* map = NULL;
  if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && is_gl_stack(map->l_name))
    return 0;
  return real(handle);
}
