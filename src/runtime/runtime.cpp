/*
 * Passes one set of cache options to units, store and interpreter.
 */
#include "runtime/runtime.h"

namespace qv {

void Runtime::set_cache_options(const CacheOptions& options) {
  // Kept for cache_options() to return.
  cache_options_ = options;
  units.set_record_cache(options.record_cache);
  store.set_cache_options(options);
  interpreter.set_cache_options(options);
}

}  // namespace qv
