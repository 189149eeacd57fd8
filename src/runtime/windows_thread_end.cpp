// The call at a thread's end on Windows: a fiber-local slot with a
// callback, which the system calls as each thread that set the slot exits,
// before the thread counts as ended (so a join that returns sees its
// effect). The destructors of thread-local objects of a DLL are not run in
// that order by every run-time.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

#include "runtime/thread_end.h"

namespace qv {
namespace {

std::atomic<void (*)()> end_callback{nullptr};

void WINAPI thread_ended(void* value) {
  if (value == nullptr) return;  // the slot was never set by this thread
  if (void (*callback)() = end_callback.load(std::memory_order_acquire)) callback();
}

// The slot, allocated once for the process and never freed: a host may
// call the library from its own exit handlers.
DWORD slot() {
  static const DWORD index = ::FlsAlloc(thread_ended);
  return index;
}

}  // namespace

void call_at_thread_end(void (*callback)()) {
  end_callback.store(callback, std::memory_order_release);
  const DWORD index = slot();
  if (index == FLS_OUT_OF_INDEXES || ::FlsGetValue(index) != nullptr) return;
  // Any value but null marks the thread.
  ::FlsSetValue(index, reinterpret_cast<void*>(1));
}

}  // namespace qv
