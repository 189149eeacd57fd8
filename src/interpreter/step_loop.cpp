// The step loop: reads the record after the counter, executes it by its
// tag, and goes on until a command record, the end record or a failure.

#include <algorithm>
#include <limits>

#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "interpreter/variable_access.h"

namespace qv::interpreter {

namespace {

using namespace compiler;

// True for the six declaration tags "D3:".."D8:".
bool is_declaration_tag(std::string_view tag) {
  return tag == kTagDeclareInteger || tag == kTagDeclareReal || tag == kTagDeclareRealE ||
         tag == kTagDeclareDouble || tag == kTagDeclareComplex || tag == kTagDeclareCharacter;
}

// What the record with this tag does.
RecordKind kind_of(std::string_view tag) {
  if (tag == kTagBlockStart) return RecordKind::kBlockStart;
  if (tag == kTagBlockEnd) return RecordKind::kBlockEnd;
  if (is_declaration_tag(tag)) return RecordKind::kDeclaration;
  if (tag == kTagAssign) return RecordKind::kAssign;
  if (tag == kTagAssignGlobal) return RecordKind::kAssignGlobal;
  if (tag == kTagIf || tag == kTagWhile) return RecordKind::kCondition;
  if (tag == kTagJump) return RecordKind::kJump;
  if (tag == kTagCommand) return RecordKind::kCommand;
  if (tag == kTagProgramEnd) return RecordKind::kProgramEnd;
  return RecordKind::kOther;
}

// Adds 1 to the counter; false when the next number cannot be held.
bool advance(std::int32_t& counter) {
  if (counter == std::numeric_limits<std::int32_t>::max()) return false;
  ++counter;
  return true;
}

}  // namespace

// 0 and the new limit, or kNegativeRecordLimit with the old one kept.
Status Interpreter::set_record_limit(std::int32_t records) {
  if (records < 0) return kNegativeRecordLimit;
  record_limit_ = records;
  return kOk;
}

// From the program cache while the file is as it was read; otherwise
// blank-fills, then reads through the program unit remembered for the call.
Status Interpreter::read_program_record(std::int32_t number) {
  use_program_unit(program_unit_);
  const std::uint64_t generation = program_generation_;
  if (generation != 0) {
    current_ = program_.find(program_unit_, generation, number);
    if (current_ != nullptr) return kOk;
  }
  current_ = nullptr;
  const Status s = compiler::read_program_record(units_, program_unit_, record_, number);
  if (s == kOk && generation != 0) current_ = program_.insert(program_unit_, generation, number, record_);
  return s;
}

// The program unit's generation is read again only when the unit is
// another or some unit's file changed since it was read.
void Interpreter::use_program_unit(std::int32_t unit) {
  if (unit == program_unit_ && units_.last_generation() == seen_generation_) return;
  program_unit_ = unit;
  seen_generation_ = units_.last_generation();
  program_generation_ = use_program_cache_ ? units_.generation(program_unit_) : 0;
}

// Steps 1-6 of a call: current store, then record after record.
Status Interpreter::qva2pk(std::int32_t program_unit, std::int32_t store_unit, std::span<char> command,
                          std::int32_t& host_counter) {
  if (Status s = store_.make_store_current(store_unit); s != kOk) return s;
  // The counter lives in a register while records run and goes back to
  // the host's variable however the call ends.
  struct WriteBack {
    std::int32_t& host;
    std::int32_t local;
    ~WriteBack() { host = local; }
  } kept{host_counter, host_counter};
  std::int32_t& counter = kept.local;
  use_program_unit(program_unit);

  bool next = true;  // false right after a jump: its target is read as it is
  // Blanked once: only a command record writes into it, and it then returns.
  std::fill(command.begin(), command.end(), kBlank);
  // Nothing that runs a record changes these.
  const std::int32_t limit = record_limit_;
  const bool steps = use_steps_;
  // The cached records as they stand while no unit's file changes and no
  // record is read from the file; taken again after every such read.
  std::uint64_t seen = seen_generation_;
  auto cached = program_.view(program_unit_, program_generation_);
  // Counted in 64 bits: a call without a limit may run more records than a
  // 32-bit count can hold.
  for (std::int64_t executed = 0;; ++executed) {
    if (limit > 0 && executed >= limit &&
        (next || counter != std::numeric_limits<std::int32_t>::min())) {
      // Stopped right after a jump, the counter names the record before
      // the target, so that the next call reads the target.
      if (!next) --counter;
      return kRecordLimitReached;
    }
    if (next && !advance(counter)) return kRecordUnreadable;
    next = true;
    // Straight from the program cache while no unit's file changed since
    // the program unit's generation was read; read_program_record else (a
    // counter below 1 makes an index beyond every cache).
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(counter) - 1u);
    if (units_.last_generation() != seen || index >= cached.size() || (current_ = cached[index].get()) == nullptr) {
      if (Status s = read_program_record(counter); s != kOk) return s;
      seen = seen_generation_;
      cached = program_.view(program_unit_, program_generation_);
    }

    // The records a loop runs again and again come first, each tested by
    // its own branch (which predicts far better than one jump through a
    // table): a cached jump, an assignment or a condition that its step
    // runs, a command, a block's start or end. Everything else, and a
    // record its step leaves alone, goes to the general handlers below.
    if (current_ != nullptr) {
      CachedRecord& c = *current_;
      if (c.kind == RecordKind::kJump) {
        counter = c.jump_target;
        next = false;
        continue;
      }
      Status s = kOk;
      if (c.kind == RecordKind::kAssign && steps && assign_by_step(c, s)) {
        if (s != kOk) return s;
        continue;
      }
      bool holds = false;
      if (c.kind == RecordKind::kCondition && steps && test_by_step(c, holds)) {
        // A true condition skips the jump record that follows it.
        if (holds && !advance(counter)) return kRecordUnreadable;
        continue;
      }
      if (c.kind == RecordKind::kCommand) return take_command(c.record, command);
      // A block in a loop's body is entered and left at every pass.
      if (c.kind == RecordKind::kBlockStart || c.kind == RecordKind::kBlockEnd) {
        if (s = c.kind == RecordKind::kBlockStart ? enter_block() : leave_block(); s != kOk) return s;
        continue;
      }
    }

    const ProgramRecord& record = current_record();
    RecordKind kind = current_ != nullptr ? current_->kind : RecordKind::kUnknown;
    if (kind == RecordKind::kUnknown) {
      kind = kind_of(record.tag());
      if (current_ != nullptr) current_->kind = kind;
    }
    Status s = kOk;
    switch (kind) {
      case RecordKind::kBlockStart:
        s = enter_block();
        break;
      case RecordKind::kBlockEnd:
        s = leave_block();
        break;
      case RecordKind::kDeclaration:
        s = declare_array(store_, record.range(1, kRecordLength));
        break;
      case RecordKind::kAssign:
        s = run_assignment(record, false);
        break;
      case RecordKind::kAssignGlobal:
        s = run_assignment(record, true);
        break;
      case RecordKind::kCondition: {
        bool holds = false;
        s = evaluate_condition(record, holds);
        // A true condition skips the jump record that follows it.
        if (s == kOk && holds && !advance(counter)) return kRecordUnreadable;
        break;
      }
      case RecordKind::kJump:
        jump_to_record(record, counter);
        next = false;
        break;
      case RecordKind::kCommand:
        return take_command(record, command);
      case RecordKind::kProgramEnd:
        return kOk;
      case RecordKind::kUnknown:
      case RecordKind::kOther:
        return kUnknownTag;
    }
    if (s != kOk) return s;
  }
}

}  // namespace qv::interpreter
