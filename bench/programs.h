// The programs of the workloads, written for each peer the way its users
// write them, and the generated program of the compile workload in qv,
// Lua and Tcl.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// W1: I = I + 1 and S = S + I * 0.5 while I < passes.
std::string qv_loop_program(std::int32_t passes);
std::string lua_loop_program(std::int32_t passes, bool locals);
std::string tcl_loop_body(std::int32_t passes);  // a proc body or a global script

// W6: the W1 loop with a third variable K = K + 1. Spread, its three
// variables lie in three store records: eight := globals lie between I and
// S, and K is a block variable, far from both. Otherwise I, S and K are
// := globals side by side in one record.
std::string qv_records_loop_program(std::int32_t passes, bool spread);

// W7: the W1 loop with a nested block holding a temporary: K = I + 1 and
// S = S - K * 0.125 in a BEGIN/END block (in Lua, a local K in a do ...
// end block) in every pass.
// W7: W1 with a block holding a temporary in its body; without the block,
// the same statements on a variable made before the loop.
std::string qv_block_loop_program(std::int32_t passes, bool block);
std::string lua_block_loop_program(std::int32_t passes);

// W2: each pass calls the host command TICK, which sets J = 2 * I.
std::string qv_round_trip_program(std::int32_t passes);
std::string lua_round_trip_program(std::int32_t passes);
std::string tcl_round_trip_body(std::int32_t passes);

// W4: about `lines` lines of assignments, IF and WHILE blocks and nested
// BEGIN/END, the same program in each language. The qv text is counted in
// lines, which is the figure all three are measured by.
struct GeneratedProgram {
  std::string qv;
  std::string lua;
  std::string tcl;
  std::int32_t lines = 0;
};
GeneratedProgram generate_compile_program(std::int32_t lines);

}  // namespace bench
