// A call when a thread ends, so that a runtime is never left current in a
// thread that no longer exists.
#pragma once

namespace qv {

// Has callback called in the calling thread when it ends (once per thread;
// later calls from the same thread do nothing). callback is the same for
// every call.
void call_at_thread_end(void (*callback)());

}  // namespace qv
