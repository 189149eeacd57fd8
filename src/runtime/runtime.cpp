#include "runtime/runtime.h"

namespace qv {

void Runtime::set_cache_options(const CacheOptions& options) {
  cache_options_ = options;
  units.set_record_cache(options.record_cache);
  store.set_cache_options(options);
  interpreter.set_cache_options(options);
}

Runtime& process_runtime() {
  // Never destroyed: a host may call the library from its own exit handlers.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace qv
