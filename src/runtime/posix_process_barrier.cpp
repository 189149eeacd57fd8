// The process-wide barrier on Linux: the membarrier system call, expedited
// for this process (registered once). Other systems have none here.

#include "runtime/process_barrier.h"

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qv {

#if defined(__linux__)

bool process_barrier_ready() {
  const long commands = ::syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
  return ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void process_barrier() {
  // Cannot fail once registered; the slower global barrier is the fallback
  // all the same.
  if (::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
    ::syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
}

#else

bool process_barrier_ready() { return false; }
void process_barrier() {}

#endif

}  // namespace qv
