/* Loaded into a program under test that draws with OpenGL ES, as an audit module of the dynamic linker
 * (LD_AUDIT): while the file named by OVK_TEST_EGL_FAULT_FILE exists, eglMakeCurrent refuses every call
 * that names a window surface (a surfaceless one, as when the context is made, still goes through), and
 * each refusal is written to standard error as "egl-fault: eglMakeCurrent refused". A test can so make
 * the GPU path of a real surface fail on a compositor where EGL works, and let it recover by removing
 * the file.
 *
 * The toolkit loads libEGL itself and looks its entry points up with dlsym. The dynamic linker tells an
 * audit module of each symbol it binds, those it finds for dlsym included, and takes the address the
 * module gives back: asked for eglMakeCurrent, it hands out the refusing wrapper. So nothing stands
 * between a caller and dlsym, whose answer depends on who calls it (RTLD_NEXT, as a sanitizer runtime
 * and the GL-keeping preload use it, searches from the caller on), and the real eglMakeCurrent is the one
 * the linker found, whatever glibc's versions are called. The module lives in a namespace of its own,
 * with a C library of its own: it sees the environment the program was started with. */
#define _GNU_SOURCE
#include <link.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef unsigned int egl_bool;
typedef egl_bool (*make_current_fn)(void*, void*, void*, void*);

/* Set at the first look-up of eglMakeCurrent, on the thread that makes it, and read at every call of the
 * wrapper, on whichever thread paints. */
static _Atomic(make_current_fn) real_make_current;

static void say(const char* line) {
  const ssize_t n = write(STDERR_FILENO, line, strlen(line));
  (void)n;
}

static egl_bool refusing_make_current(void* display, void* draw, void* read, void* context) {
  const char* file = getenv("OVK_TEST_EGL_FAULT_FILE");
  if (draw && file && access(file, F_OK) == 0) {
    say("egl-fault: eglMakeCurrent refused\n");
    return 0;
  }
  return atomic_load(&real_make_current)(display, draw, read, context);
}

/* Only la_objopen and la_symbind64 are used, which every version of the interface has. */
unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

/* Every object may look eglMakeCurrent up, and any may define it. */
unsigned int la_objopen(struct link_map* map, Lmid_t lmid, uintptr_t* cookie) {
  (void)map;
  (void)lmid;
  (void)cookie;
  return LA_FLG_BINDTO | LA_FLG_BINDFROM;
}

uintptr_t la_symbind64(Elf64_Sym* sym, unsigned int index, uintptr_t* ref_cookie, uintptr_t* def_cookie,
                       unsigned int* flags, const char* name) {
  (void)index;
  (void)ref_cookie;
  (void)def_cookie;
  if (!(*flags & LA_SYMB_DLSYM) || strcmp(name, "eglMakeCurrent") != 0) return sym->st_value;
  make_current_fn found = (make_current_fn)sym->st_value;
  make_current_fn expected = NULL;
  if (!atomic_compare_exchange_strong(&real_make_current, &expected, found) && expected != found) {
    /* One wrapper hands every call to one real function: a second one cannot be told apart. */
    say("egl-fault: two different eglMakeCurrent were looked up; the wrapper can stand for one\n");
    abort();
  }
  return (uintptr_t)refusing_make_current;
}
