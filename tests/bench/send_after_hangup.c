/* Preloaded into a program under test so that what it sends to one Unix socket is sent only once the
 * peer has closed the connection: a send made right after connecting lands in the socket before the
 * listener has even accepted it, so a test of a peer that hangs up at once would otherwise never see the
 * write fail. The socket is the one whose path OVK_SEND_AFTER_HANGUP_PEER names. After each such send the
 * file OVK_SEND_AFTER_HANGUP_LOG gains a line: "sent N" with the bytes taken, or "failed E" with the
 * errno. A peer still there after 10 s gets the bytes all the same. Other sends are not touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

typedef ssize_t (*send_fn)(int, const void*, size_t, int);

static send_fn real_send;
static pthread_once_t found = PTHREAD_ONCE_INIT;

static void find_real_send(void) { real_send = (send_fn)dlsym(RTLD_NEXT, "send"); }

static int peer_is(int fd, const char* path) {
  struct sockaddr_un addr;
  socklen_t len = sizeof addr;
  memset(&addr, 0, sizeof addr);
  if (getpeername(fd, (struct sockaddr*)&addr, &len) != 0 || addr.sun_family != AF_UNIX) return 0;
  return strncmp(addr.sun_path, path, sizeof addr.sun_path) == 0;
}

static void note(const char* what, long value) {
  const char* log = getenv("OVK_SEND_AFTER_HANGUP_LOG");
  if (!log || !*log) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%s %ld\n", what, value);
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (n > 0) (void)!write(fd, line, (size_t)n);
  close(fd);
}

ssize_t send(int fd, const void* buf, size_t len, int flags) {
  pthread_once(&found, find_real_send);
  if (!real_send) {
    errno = ENOSYS;
    return -1;
  }
  const char* peer = getenv("OVK_SEND_AFTER_HANGUP_PEER");
  if (!peer || !*peer || !peer_is(fd, peer)) return real_send(fd, buf, len, flags);
  struct pollfd p = {fd, POLLRDHUP, 0};
  while (poll(&p, 1, 10000) < 0 && errno == EINTR) {
  }
  const ssize_t n = real_send(fd, buf, len, flags);
  const int saved = errno;
  if (n < 0)
    note("failed", saved);
  else
    note("sent", (long)n);
  errno = saved;
  return n;
}
