#include "runtime/runtimes.h"

#include <limits>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "runtime/process_barrier.h"
#include "runtime/thread_end.h"

namespace qv {
namespace detail {

constinit thread_local ThreadRuntime this_thread;

// Never destroyed: a host may call the library from its own exit handlers.
Runtime* const process_runtime = new Runtime();
constinit ProcessSharing process_sharing;

}  // namespace detail

namespace {

// A runtime that a host made, and whether a thread has it current.
struct MadeRuntime {
  std::unique_ptr<Runtime> runtime;
  bool current = false;
};

// The runtimes that hosts made, by handle. Every lookup, insertion and
// removal holds the lock, and nothing else does: making and deleting a
// runtime, which opens and closes files, happen outside it. The lock spins,
// yielding the processor, as it is held for a few hundred instructions at
// most and the library needs no thread library this way.
class RuntimeTable {
 public:
  class Locked {
   public:
    explicit Locked(RuntimeTable& table) : table_(table) {
      while (table_.lock_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Locked() { table_.lock_.clear(std::memory_order_release); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    std::map<std::int32_t, MadeRuntime>& runtimes() { return table_.runtimes_; }
    std::int32_t& last_handle() { return table_.last_handle_; }

   private:
    RuntimeTable& table_;
  };

 private:
  std::atomic_flag lock_;
  std::map<std::int32_t, MadeRuntime> runtimes_;
  std::int32_t last_handle_ = 0;
};

RuntimeTable& runtime_table() {
  // Never destroyed, like the process-wide runtime.
  static RuntimeTable* table = new RuntimeTable();
  return *table;
}

// The handle of the calling thread's current runtime, 0 for the
// process-wide one.
constinit thread_local std::int32_t thread_handle = 0;

// Makes the thread's current runtime current nowhere (it stays current in
// no thread, so another may take it or delete it) and the process-wide one
// current here.
void release_thread_runtime(RuntimeTable::Locked& table) {
  if (thread_handle != 0) {
    auto made = table.runtimes().find(thread_handle);
    if (made != table.runtimes().end()) made->second.current = false;
  }
  thread_handle = 0;
  detail::this_thread.runtime = nullptr;
}

// Gives the thread's runtime back when the thread ends, so that a runtime
// is never left current in a thread that no longer exists.
void release_at_thread_end() {
  if (thread_handle == 0) return;
  RuntimeTable::Locked table(runtime_table());
  release_thread_runtime(table);
}

}  // namespace

bool detail::settle_process_sharing() {
  // The table's lock keeps the changes of state one at a time.
  RuntimeTable::Locked table(runtime_table());
  switch (process_sharing.state.load(std::memory_order_relaxed)) {
    case Sharing::kUnbound:
      if (process_barrier_ready()) {
        this_thread.binds_process_runtime = true;
        process_sharing.state.store(Sharing::kBound, std::memory_order_relaxed);
        return true;
      }
      process_sharing.state.store(Sharing::kShared, std::memory_order_release);
      return false;
    case Sharing::kBound:
      // A second thread. After the barrier, a call of the bound thread that
      // saw kBound has its mark visible, and every later one sees kSharing
      // and waits here for the lock.
      process_sharing.state.store(Sharing::kSharing, std::memory_order_relaxed);
      process_barrier();
      process_sharing.state.store(Sharing::kShared, std::memory_order_release);
      return false;
    case Sharing::kSharing:
    case Sharing::kShared:
      return false;
  }
  return false;
}

detail::Hold detail::enter_process_runtime() {
  if (process_sharing.state.load(std::memory_order_acquire) != Sharing::kShared && settle_process_sharing() &&
      enter_bound())
    return Hold::kBound;
  if (process_sharing.shared_call_running.exchange(true, std::memory_order_acquire)) return Hold::kBusy;
  // A call the bound thread began before the runtime became shared.
  if (process_sharing.bound_call_running.load(std::memory_order_acquire)) {
    process_sharing.shared_call_running.store(false, std::memory_order_release);
    return Hold::kBusy;
  }
  return Hold::kShared;
}

Status create_runtime(std::int32_t& handle) {
  handle = 0;
  std::unique_ptr<Runtime> runtime;
  try {
    runtime = std::make_unique<Runtime>();
  } catch (const std::bad_alloc&) {
    return kNoRuntimeMade;
  }
  RuntimeTable::Locked table(runtime_table());
  if (table.last_handle() == std::numeric_limits<std::int32_t>::max()) return kNoRuntimeMade;
  try {
    table.runtimes().emplace(table.last_handle() + 1, MadeRuntime{std::move(runtime)});
  } catch (const std::bad_alloc&) {
    return kNoRuntimeMade;
  }
  handle = ++table.last_handle();
  return kOk;
}

Status use_runtime(std::int32_t handle) {
  if (handle < 0) return kNoSuchRuntime;
  if (handle == thread_handle) return kOk;
  // Registers the thread's end the first time a thread chooses a runtime.
  call_at_thread_end(release_at_thread_end);
  RuntimeTable::Locked table(runtime_table());
  if (handle == 0) {
    release_thread_runtime(table);
    return kOk;
  }
  auto made = table.runtimes().find(handle);
  if (made == table.runtimes().end()) return kNoSuchRuntime;
  if (made->second.current) return kRuntimeCurrent;
  release_thread_runtime(table);
  made->second.current = true;
  thread_handle = handle;
  detail::this_thread.runtime = made->second.runtime.get();
  return kOk;
}

Status delete_runtime(std::int32_t handle) {
  if (handle == 0) return kProcessRuntime;
  if (handle < 0) return kNoSuchRuntime;
  std::unique_ptr<Runtime> doomed;
  {
    RuntimeTable::Locked table(runtime_table());
    auto made = table.runtimes().find(handle);
    if (made == table.runtimes().end()) return kNoSuchRuntime;
    if (made->second.current) return kRuntimeCurrent;
    doomed = std::move(made->second.runtime);
    table.runtimes().erase(made);
  }
  // Closes every unit; no store is flushed, so nothing is written.
  doomed.reset();
  return kOk;
}

}  // namespace qv
