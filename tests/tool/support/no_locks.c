/* Preloaded into the qv tool, this stands for a file system that keeps no
 * locks (some network and user-space ones): every flock call fails with
 * ENOLCK, as there. */
#include <errno.h>

int flock(int fd, int operation) {
  (void)fd;
  (void)operation;
  errno = ENOLCK;
  return -1;
}
