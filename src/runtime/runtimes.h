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

// The process-wide runtime, made when the library is loaded (before any
// host can call it) and never freed, and whether a call runs on it now.
extern Runtime* const process_runtime;
extern constinit std::atomic<bool> process_runtime_in_call;

// The runtime of one call: the thread's own, or else the process-wide one,
// held for as long as this lives unless another thread holds it (busy).
class CallRuntime {
 public:
  CallRuntime() : runtime_(thread_runtime) {
    if (runtime_ != nullptr) return;
    busy_ = process_runtime_in_call.exchange(true, std::memory_order_acquire);
    holds_ = !busy_;
    runtime_ = process_runtime;
  }
  ~CallRuntime() {
    if (holds_) process_runtime_in_call.store(false, std::memory_order_release);
  }
  CallRuntime(const CallRuntime&) = delete;
  CallRuntime& operator=(const CallRuntime&) = delete;

  bool busy() const { return busy_; }
  Runtime& runtime() const { return *runtime_; }

 private:
  Runtime* runtime_;
  bool busy_ = false;
  bool holds_ = false;
};

}  // namespace detail

// Runs body(runtime) on the calling thread's current runtime and gives the
// status it returns; kRuntimeBusy, without running it, when that is the
// process-wide runtime and another thread's call is running on it.
template <typename Body>
inline Status on_current_runtime(Body&& body) {
  detail::CallRuntime call;
  if (call.busy()) return kRuntimeBusy;
  return body(call.runtime());
}

}  // namespace qv
