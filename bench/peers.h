// The workloads as each peer runs them. Every function measures the
// fastest of the given repetitions and returns it with the result text.
#pragma once

#include <cstdint>

#include "harness.h"
#include "programs.h"

namespace bench {

// W3 gives two figures per count: creating all names, reading all back.
struct SetGet {
  Outcome set;
  Outcome get;
};

namespace qv_peer {
Outcome loop_compile(const Sizes& sizes);
Outcome loop_run(const Sizes& sizes);
Outcome records_loop_run(const Sizes& sizes, bool spread);
Outcome block_loop_run(const Sizes& sizes, bool block);
Outcome round_trips(const Sizes& sizes);
Outcome round_trips_own_runtime(const Sizes& sizes);
SetGet names(const Sizes& sizes, std::int32_t count);
Outcome compile(const Sizes& sizes, const GeneratedProgram& program);
Outcome persistence(const Sizes& sizes);
}  // namespace qv_peer

namespace tcl_peer {
// Once per process, before the first interpreter.
void initialise(const char* argv0);
Outcome loop(const Sizes& sizes, bool in_proc);
Outcome round_trips(const Sizes& sizes);
SetGet names(const Sizes& sizes, std::int32_t count);
Outcome compile(const Sizes& sizes, const GeneratedProgram& program);
}  // namespace tcl_peer

namespace lua_peer {
Outcome loop(const Sizes& sizes, bool locals);
Outcome block_loop(const Sizes& sizes);
Outcome round_trips(const Sizes& sizes);
SetGet names(const Sizes& sizes, std::int32_t count);
Outcome compile(const Sizes& sizes, const GeneratedProgram& program);
}  // namespace lua_peer

namespace sqlite_peer {
SetGet names(const Sizes& sizes, std::int32_t count);
Outcome persistence(const Sizes& sizes);
}  // namespace sqlite_peer

}  // namespace bench
