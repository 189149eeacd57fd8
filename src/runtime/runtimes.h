// Which runtime each thread works on. There is one process-wide runtime,
// made at the first call and never freed, and any number that a host makes
// (qvxrtn), each known by a handle above 0. A thread works on the
// process-wide runtime until it makes another one current (qvxrtu).
//
// A runtime that a host made is current in at most one thread at a time,
// so calls on it never overlap and need no guard. The process-wide one is
// shared by every thread that chose no other: each call holds it for as
// long as it runs, and a call from another thread meanwhile is refused
// with kRuntimeBusy rather than let two calls change the same state.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/status.h"
#include "runtime/runtime.h"

namespace qv {

// qvxrtn: makes a runtime with its own units, stores and caches; handle
// receives its number (0 on failure). kNoRuntimeMade when out of memory
// or handles.
Status create_runtime(std::int32_t& handle);

// qvxrtu: makes the runtime with the handle, or the process-wide one for
// 0, current in the calling thread. kNoSuchRuntime, or kRuntimeCurrent when
// it is current in another thread; the thread's runtime stays as it was.
Status use_runtime(std::int32_t handle);

// qvxrtd: deletes the runtime, closing every file open on its units
// without writing anything (a store still attached is left as a mode-3
// detach leaves it). kProcessRuntime for 0, kNoSuchRuntime, or
// kRuntimeCurrent when it is current in any thread.
Status delete_runtime(std::int32_t handle);

namespace detail {

// The runtime the calling thread made current, nullptr while that is the
// process-wide one. Constant-initialized, and on ELF systems in the
// initial-exec model, so that reading it is one load from the thread
// pointer.
#if defined(__ELF__)
extern constinit thread_local Runtime* thread_runtime __attribute__((tls_model("initial-exec")));
#else
extern constinit thread_local Runtime* thread_runtime;
#endif

// Set while a call runs on the process-wide runtime.
extern constinit std::atomic<bool> process_runtime_in_call;

Runtime& process_runtime();

}  // namespace detail

// Runs body(runtime) on the calling thread's current runtime and gives the
// status it returns; kRuntimeBusy, without running it, when that is the
// process-wide runtime and another thread's call is running on it.
template <typename Body>
inline Status on_current_runtime(Body&& body) {
  if (Runtime* own = detail::thread_runtime) return body(*own);
  if (detail::process_runtime_in_call.exchange(true, std::memory_order_acquire)) return kRuntimeBusy;
  struct Release {
    ~Release() { detail::process_runtime_in_call.store(false, std::memory_order_release); }
  } release;
  return body(detail::process_runtime());
}

}  // namespace qv
