// The process-wide barrier on Windows: FlushProcessWriteBuffers, which
// every supported version has.

#include <windows.h>

#include "runtime/process_barrier.h"

namespace qv {

bool process_barrier_ready() { return true; }

void process_barrier() { ::FlushProcessWriteBuffers(); }

}  // namespace qv
