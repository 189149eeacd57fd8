// The runtime: every piece of state the library keeps between calls lives in
// one object of this type. The exported entries work on the calling
// thread's current runtime (runtime/runtimes.h); tests build their own, so
// each starts clean.
#pragma once

#include "channels/unit_table.h"
#include "compiler/line_table.h"
#include "common/cache_options.h"
#include "interpreter/interpreter.h"
#include "store/store.h"

namespace qv {

struct Runtime {
  // Files through the platform's file system.
  Runtime() = default;
  // Files through the given one (a test's or a fuzzer's); fs outlives this.
  explicit Runtime(channels::FileSystem& fs) : units(fs) {}

  // Switches every cache of the library at once; all are on until then.
  void set_cache_options(const CacheOptions& options);
  const CacheOptions& cache_options() const { return cache_options_; }

  channels::UnitTable units;
  store::Store store{units};
  interpreter::Interpreter interpreter{units, store};
  // The line table of the last compilation onto each program unit (qvxlin).
  compiler::LineTables line_tables;

 private:
  CacheOptions cache_options_;
};

}  // namespace qv
