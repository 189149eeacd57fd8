#include "runtime/runtime.h"

namespace qv {

Runtime& process_runtime() {
  // Never destroyed: a host may call the library from its own exit handlers.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace qv
