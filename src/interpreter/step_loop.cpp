// The step loop: takes the instruction of the record after the counter,
// executes it by its kind, and goes on until a command record, the end
// record or a failure.

#include <algorithm>
#include <limits>

#include "interpreter/arithmetic.h"
#include "interpreter/decoder.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"

namespace qv::interpreter {

namespace {

// Adds 1 to the counter; false when the next number cannot be held.
bool advance(std::int32_t& counter) {
  if (counter == std::numeric_limits<std::int32_t>::max()) return false;
  ++counter;
  return true;
}

}  // namespace

Interpreter::Interpreter(channels::UnitTable& units, store::Store& store)
    : units_(units), store_(store), scratch_(std::make_unique<Instruction>()), handlers_(store), fast_(store) {
  keep_room_for_any_record(*scratch_);
}

// 0 and the new limit, or kNegativeRecordLimit with the old one kept.
Status Interpreter::set_record_limit(std::int32_t records) {
  if (records < 0) return kNegativeRecordLimit;
  record_limit_ = records;
  return kOk;
}

// The program unit's generation is read again only when the unit is
// another or some unit's file changed since it was read.
void Interpreter::use_program_unit(std::int32_t unit) {
  if (unit == program_unit_ && units_.last_generation() == seen_generation_) return;
  program_unit_ = unit;
  seen_generation_ = units_.last_generation();
  program_generation_ = use_program_cache_ ? units_.generation(program_unit_) : 0;
}

// From the program cache while the file is as it was read; otherwise read
// (blank-filled first) through the program unit remembered for the call
// and decoded.
Instruction* Interpreter::load(std::int32_t number, Status& status) {
  use_program_unit(program_unit_);
  const std::uint64_t generation = program_generation_;
  if (generation != 0) {
    if (Instruction* in = program_.find(program_unit_, generation, number)) return in;
  }
  status = compiler::read_program_record(units_, program_unit_, record_, number);
  if (status != kOk) return nullptr;
  if (generation != 0) {
    if (Instruction* in = program_.insert(program_unit_, generation, number, record_)) return in;
  }
  decode(record_, *scratch_);
  return scratch_.get();
}

// Steps 1-6 of a call: current store, then record after record.
Status Interpreter::qva2pk(std::int32_t program_unit, std::int32_t store_unit, std::span<char> command,
                          std::int32_t& host_counter) {
  if (Status s = store_.make_store_current(store_unit); s != kOk) return s;
  // A program file changed through another runtime is read afresh.
  units_.catch_up();
  use_program_unit(program_unit);
  // Blanked once: only a command record writes into it, and it then returns.
  std::fill(command.begin(), command.end(), kBlank);
  if (record_limit_ > 0) {
    return use_fast_paths_ ? run_records<true, true>(command, host_counter, record_limit_)
                           : run_records<true, false>(command, host_counter, record_limit_);
  }
  return use_fast_paths_ ? run_records<false, true>(command, host_counter, 0)
                         : run_records<false, false>(command, host_counter, 0);
}

// Record after record from the one after the counter. Limited: at most
// budget records (counted in 64 bits; nothing that runs a record changes
// the limit); without a limit nothing is counted. Fast: assignments and
// conditions go by their fast paths first.
template <bool Limited, bool Fast>
Status Interpreter::run_records(std::span<char> command, std::int32_t& host_counter, std::int64_t budget) {
  // The counter lives in a register while records run and goes back to
  // the host's variable however the call ends.
  struct WriteBack {
    std::int32_t& host;
    std::int32_t local;
    ~WriteBack() { host = local; }
  } kept{host_counter, host_counter};
  std::int32_t& counter = kept.local;
  std::int64_t executed = 0;
  // Held in registers: nothing that runs a record moves these.
  channels::UnitTable& units = units_;
  FastPaths& fast_paths = fast_;
  // The cached instructions as they stand while no unit's file changes and
  // no record is read from the file; taken again after every such read.
  std::uint64_t seen = seen_generation_;
  auto cached = program_.view(program_unit_, program_generation_);
  for (;;) {
    if constexpr (Limited) {
      if (executed >= budget) [[unlikely]] return kRecordLimitReached;
    }
    if (!advance(counter)) [[unlikely]] return kRecordUnreadable;
  run:  // the record the counter names, as a jump left it
    if constexpr (Limited) ++executed;
    // Straight from the program cache while no unit's file changed since
    // the program unit's generation was read; load else (a counter below 1
    // makes an index beyond every cache).
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(counter) - 1u);
    Instruction* in = index < cached.size() ? cached[index].get() : nullptr;
    if (in == nullptr || units.last_generation() != seen) [[unlikely]] {
      Status s = kOk;
      if ((in = load(counter, s)) == nullptr) return s;
      seen = seen_generation_;
      cached = program_.view(program_unit_, program_generation_);
    }

    // The kinds a loop runs again and again first, each tested by its own
    // branch (which predicts better than one jump through a table).
    const RecordKind kind = in->kind;
    if (kind == RecordKind::kAssign) {
      if constexpr (Fast) {
        const FastOutcome done = fast_paths.run(*in);
        if (done.ran()) [[likely]] continue;
        if (done.done()) {
          if (done.status() != kOk) return done.status();
          continue;
        }
      }
      if (Status s = handlers_.run_assignment(*in, false); s != kOk) return s;
      continue;
    }
    if (kind == RecordKind::kCondition) {
      bool holds = false;
      if (const FastOutcome done = Fast ? fast_paths.run(*in) : FastOutcome{}; done.done()) [[likely]] {
        holds = done.holds();
      } else if (Status s = handlers_.evaluate_condition(*in, holds); s != kOk) {
        return s;
      }
      // A true condition skips the jump record that follows it.
      if (holds && !advance(counter)) [[unlikely]] return kRecordUnreadable;
      continue;
    }
    if (kind == RecordKind::kJump) {
      counter = in->jump_target;
      // Stopped right after a jump, the counter names the record before
      // the target, so that the next call reads the target.
      if constexpr (Limited) {
        if (executed >= budget && counter != std::numeric_limits<std::int32_t>::min()) [[unlikely]] {
          --counter;
          return kRecordLimitReached;
        }
      }
      goto run;
    }
    Status s = kOk;
    switch (kind) {
      case RecordKind::kAssignGlobal:
        s = handlers_.run_assignment(*in, true);
        break;
      case RecordKind::kBlockStart:
        s = handlers_.enter_block();
        break;
      case RecordKind::kBlockEnd:
        s = handlers_.leave_block();
        break;
      case RecordKind::kDeclaration:
        s = handlers_.declare(*in);
        break;
      case RecordKind::kCommand:
        return handlers_.take_command(*in, command);
      case RecordKind::kProgramEnd:
        return kOk;
      case RecordKind::kAssign:
      case RecordKind::kCondition:
      case RecordKind::kJump:
      case RecordKind::kOther:
        return kUnknownTag;
    }
    if (s != kOk) return s;
  }
}

// A part decoded from the record alone, then the general evaluation.
Status Interpreter::evaluate_expression(const ProgramRecord& text, std::size_t& p, TypedValue& value,
                                        std::size_t limit) {
  Part part;
  decode_part(text, p, limit, part);
  Number number;
  const Status s = handlers_.evaluate_part(part, number);
  value = typed_value(number);
  if (part.end != 0) p = part.end + 1;
  return s;
}

Status Interpreter::evaluate_condition(const ProgramRecord& record, bool& result) {
  decode(record, *scratch_);
  return handlers_.evaluate_condition(*scratch_, result);
}

}  // namespace qv::interpreter
