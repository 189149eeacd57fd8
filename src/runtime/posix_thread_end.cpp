// The call at a thread's end on POSIX systems: the destructor of a
// thread-local object, which the C++ run-time runs as the thread exits.
#include "runtime/thread_end.h"

namespace qv {
namespace {

struct ThreadEnd {
  void (*callback)() = nullptr;
  ~ThreadEnd() {
    if (callback != nullptr) callback();
  }
};

}  // namespace

void call_at_thread_end(void (*callback)()) {
  static thread_local ThreadEnd thread_end;
  thread_end.callback = callback;
}

}  // namespace qv
