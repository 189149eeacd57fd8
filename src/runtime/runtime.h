// The runtime: every piece of state the library keeps between calls lives in
// one object of this type. The exported entries work on the calling
// thread's current runtime (runtime/runtimes.h); tests build their own, so
// each starts clean.
#pragma once

#include "channels/unit_table.h"
#include "compiler/line_table.h"
#include "interpreter/interpreter.h"
#include "store/store.h"

namespace qv {

struct Runtime {
  // Files through the platform's file system.
  Runtime() = default;
  // Files through the given one (a test's or a fuzzer's); fs outlives this.
  explicit Runtime(channels::FileSystem& fs) : units(fs) {}

  channels::UnitTable units;
  store::Store store{units};
  interpreter::Interpreter interpreter{units, store};
  // The line table of the last compilation onto each program unit (qvxlin).
  compiler::LineTables line_tables;
};

}  // namespace qv
