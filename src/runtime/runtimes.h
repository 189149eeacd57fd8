// Which runtime each thread works on. There is one process-wide runtime,
// made when the library is loaded and never freed, and any number that a
// host makes (qvxrtn), each known by a handle above 0. A thread works on the
// process-wide runtime until it makes another one current (qvxrtu).
//
// A runtime that a host made is current in at most one thread at a time,
// so calls on it never overlap and need no guard. The process-wide one may
// be used by every thread that chose no other; a call that enters while
// another thread's call runs on it is refused with kRuntimeBusy rather than
// let two calls change the same state. As long as one thread alone has
// ever called on it, that thread is its bound thread and its calls mark
// themselves with plain stores; the first call from a second thread makes
// it shared for good, with one process-wide memory barrier (which makes the
// bound thread's marks visible or its later calls see the change), and
// from then on every call holds it with an atomic exchange.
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

// What the calling thread works on: the runtime it made current (nullptr
// while that is the process-wide one), and whether it is the bound thread
// of the process-wide runtime. Constant-initialized, and on ELF systems in
// the initial-exec model, so that reading it is a load from the thread
// pointer.
struct ThreadRuntime {
  Runtime* runtime = nullptr;
  bool binds_process_runtime = false;
};
#if defined(__ELF__)
extern constinit thread_local ThreadRuntime this_thread __attribute__((tls_model("initial-exec")));
#else
extern constinit thread_local ThreadRuntime this_thread;
#endif

// The process-wide runtime and how its calls are kept apart.
extern Runtime* const process_runtime;
enum class Sharing : int {
  kUnbound,  // no call yet
  kBound,    // calls from the bound thread only
  kSharing,  // becoming shared: the barrier has not returned yet
  kShared,   // calls from any thread, each holding shared_call_running
};
struct ProcessSharing {
  std::atomic<Sharing> state{Sharing::kUnbound};
  // Set by the bound thread while its call runs, in the bound state.
  std::atomic<bool> bound_call_running{false};
  // Held by each call once the runtime is shared.
  std::atomic<bool> shared_call_running{false};
};
extern constinit ProcessSharing process_sharing;

// Out of line, for a call that finds the runtime not yet shared: binds it
// to the calling thread when no call came before and the system has a
// process-wide barrier (true); otherwise makes it shared, or waits until
// another thread has made it so (false).
bool settle_process_sharing();

// The bound thread's call: its mark, then the state; true when the runtime
// is still bound. Only the compiler must keep the two in order; the barrier
// of the thread that shares the runtime does the rest. Once the runtime is
// shared, the thread is bound no more.
inline bool enter_bound() {
  process_sharing.bound_call_running.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (process_sharing.state.load(std::memory_order_relaxed) == Sharing::kBound) return true;
  process_sharing.bound_call_running.store(false, std::memory_order_release);
  this_thread.binds_process_runtime = false;
  return false;
}

// How a call holds the process-wide runtime.
enum class Hold { kBound, kShared, kBusy };

// Out of line: a call on the process-wide runtime in any state but bound to
// the calling thread.
Hold enter_process_runtime();

// Gives the runtime back at the end of a call, however it ends.
struct Leave {
  std::atomic<bool>& running;
  ~Leave() { running.store(false, std::memory_order_release); }
};

}  // namespace detail

// Runs body(runtime) on the calling thread's current runtime and gives the
// status it returns; kRuntimeBusy, without running it, when that is the
// process-wide runtime and another thread's call is running on it.
template <typename Body>
inline Status on_current_runtime(Body&& body) {
  if (Runtime* own = detail::this_thread.runtime) return body(*own);
  const detail::Hold hold = detail::this_thread.binds_process_runtime && detail::enter_bound()
                                ? detail::Hold::kBound
                                : detail::enter_process_runtime();
  if (hold == detail::Hold::kBusy) return kRuntimeBusy;
  detail::ProcessSharing& sharing = detail::process_sharing;
  detail::Leave leave{hold == detail::Hold::kBound ? sharing.bound_call_running : sharing.shared_call_running};
  return body(*detail::process_runtime);
}

}  // namespace qv
