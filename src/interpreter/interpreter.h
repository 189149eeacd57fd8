// The interpreter: runs a compiled program from the intermediate file record
// by record against the current store, returning to the host at every
// command record and at the end record. Each record is decoded once into
// an instruction (decoder.h), kept by the program cache (program_cache.h)
// while the program file stays as it is, and executed by the one step loop
// (step_loop.cpp): the fast path of its kind (fast_paths.h) where it has
// one, else the general routine that touches the store and gives every
// status (handlers.h). The program's progress lives in the host's record
// counter and in the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "channels/unit_table.h"
#include "common/cache_options.h"
#include "common/status.h"
#include "compiler/program_record.h"
#include "interpreter/fast_paths.h"
#include "interpreter/handlers.h"
#include "interpreter/instruction.h"
#include "interpreter/program_cache.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::interpreter {

using compiler::ProgramRecord;
using values::TypedValue;

class Interpreter {
 public:
  Interpreter(channels::UnitTable& units, store::Store& store);

  // Runs the program on program_unit against the store on store_unit from
  // the record after counter, until a command record (its text in command,
  // status 0), the end record (command blank, status 0) or a failing record
  // (its status; counter names it). Writes only within command's length,
  // blanking all of it; a command text longer than the buffer gives 56. When
  // the store cannot be made current nothing is touched.
  Status qva2pk(std::int32_t program_unit, std::int32_t store_unit, std::span<char> command,
                std::int32_t& counter);

  // The most records one call of qva2pk executes before it returns with
  // kRecordLimitReached (0: no limit), so that a host or a test can stop a
  // program that never reaches a command, or run it in slices. A negative
  // limit is refused with kNegativeRecordLimit and the old one stays.
  Status set_record_limit(std::int32_t records);

  // Takes the interpreter's switches of the runtime's cache options:
  // whether decoded instructions are kept, and whether assignments and
  // conditions of the common shapes run by their fast paths or by the
  // general routines only; every choice gives the same results, some only
  // slower.
  void set_cache_options(const CacheOptions& options) {
    use_fast_paths_ = options.steps;
    use_program_cache_ = options.program_cache;
    seen_generation_ = 0;  // the program unit's generation is read again
    program_unit_ = 0;
  }

  // The general evaluation of the postfix text from p to before the last
  // ";" of p..limit into value; p moves past that ";" (also on failure).
  // 24 without ";".
  Status evaluate_expression(const ProgramRecord& text, std::size_t& p, TypedValue& value, std::size_t limit);
  // "IF:", "WH:" by the general routine: 0 and the condition's outcome, or
  // the failure's status.
  Status evaluate_condition(const ProgramRecord& record, bool& result);

 private:
  // The instruction of record number of the program unit: from the
  // program cache, or read and decoded (into the cache, else into the
  // scratch instruction); nullptr with 58 for any failure to read it.
  Instruction* load(std::int32_t number, Status& status);
  // The command record the last call stopped at, when counter names it
  // and the cache holds it still (nullptr otherwise).
  Instruction* resumable(std::int32_t counter) const;
  // Links the instruction of record number at link, read ahead of its run.
  Instruction* linked(Instruction*& link, std::int32_t number);
  // The records of a call, with a limit of budget records or without one,
  // by the fast paths or by the general routines alone; the command buffer
  // is blank.
  template <bool Limited, bool Fast>
  Status run_records(std::span<char> command, std::int32_t& host_counter, std::int64_t budget);
  // Makes unit the program unit, with its generation as it now stands.
  void use_program_unit(std::int32_t unit);

  channels::UnitTable& units_;
  store::Store& store_;
  std::int32_t program_unit_ = 0;
  ProgramRecord record_ = ProgramRecord::blank();  // the record read
  ProgramCache program_;
  // Where a record is decoded when the cache does not keep it: room is kept
  // in it for any record, so that decoding never fails.
  std::unique_ptr<Instruction> scratch_;
  RecordHandlers handlers_;
  FastPaths fast_;
  std::int32_t record_limit_ = 0;
  bool use_fast_paths_ = true;
  bool use_program_cache_ = true;
  // The unit table's last generation when the program unit's generation
  // was last read, and that generation.
  std::uint64_t seen_generation_ = 0;
  std::uint64_t program_generation_ = 0;
  // The command record the last call stopped at, and the program cache's
  // drops then (it is alive while they stay the same).
  Instruction* resume_ = nullptr;
  std::uint64_t resume_drops_ = 0;
};

}  // namespace qv::interpreter
