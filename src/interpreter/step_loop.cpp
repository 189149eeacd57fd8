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
  scratch_->number = number;
  return scratch_.get();
}

// The instruction of record number read into link, when the program cache
// holds it and keeps what it held (the instruction that holds link among
// it); nullptr, with nothing linked, otherwise. Reading a record ahead of
// running it changes nothing but the caches, so a failure is for the run
// to meet when it runs the record.
Instruction* Interpreter::linked(Instruction*& link, std::int32_t number) {
  const std::uint64_t drops = program_.drops();
  Status ignored = kOk;
  Instruction* in = load(number, ignored);
  if (in == nullptr || in == scratch_.get() || program_.drops() != drops) return nullptr;
  link = in;
  return in;
}

// The command record the last call returned at, when the counter names it
// and the program cache still holds the file as it was read.
Instruction* Interpreter::resumable(std::int32_t counter) const {
  if (resume_ == nullptr || resume_drops_ != program_.drops() ||
      !program_.holds(program_unit_, program_generation_) || resume_->number != counter) {
    return nullptr;
  }
  return resume_;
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
//
// The step loop goes from instruction to instruction by their links
// (Instruction::next, jump_to, after) and asks the program cache only for
// a record it has no link to yet. What a link names was read under the
// unit table's generations as they stood at this call's entry or at the
// last record read since (use_program_unit), so the program file is
// weighed at those events and not at every record: a record run by this
// call cannot open, close or switch a unit. A linked record is a record
// of the file, so its number is held and needs no overflow test.
template <bool Limited, bool Fast>
Status Interpreter::run_records(std::span<char> command, std::int32_t& host_counter, std::int64_t budget) {
  // The counter goes back to the host's variable however the call ends.
  struct WriteBack {
    std::int32_t& host;
    std::int32_t local;
    ~WriteBack() { host = local; }
  } kept{host_counter, host_counter};
  std::int32_t& counter = kept.local;
  std::int64_t executed = 0;
  FastPaths& fast_paths = fast_;
  Instruction* const scratch = scratch_.get();
  Instruction* in = nullptr;
  // Where the record about to be read is linked from (nullptr: nowhere).
  Instruction** link = nullptr;
  // Set when the record to read follows a record that ends without a
  // jump: its predecessor, whose after link it (or a jump's target) fills.
  Instruction* before = nullptr;
  Status s = kOk;
  // The call ends at in, with the counter naming it.
  const auto stop_at = [&](Status status) {
    counter = in->number;
    return status;
  };

  if (!advance(counter)) [[unlikely]] return kRecordUnreadable;
  // After a command record, the next call goes on by its link.
  if (Instruction* from = resumable(counter - 1); from != nullptr) {
    if (Instruction* next = from->next; next != nullptr) {
      if constexpr (Limited) ++executed;
      in = next;
      goto run;
    }
    link = &from->next;
  }
  goto read;

  for (;;) {
  run:  // in is the instruction to run; the counter takes its number
    // when the loop leaves it other than by a link
    {
      const RecordKind kind = in->kind;
      // The kinds a loop runs again and again first, each tested by its own
      // branch (which predicts better than one jump through a table).
      if (kind == RecordKind::kAssign) {
        if constexpr (Fast) {
          const FastOutcome done = fast_paths.run(*in);
          if (done.ran()) [[likely]] goto onward;
          if (done.done()) {
            if (done.status() != kOk) return stop_at(done.status());
            goto onward;
          }
        }
        if (s = handlers_.run_assignment(*in, false); s != kOk) return stop_at(s);
        goto onward;
      }
      if (kind == RecordKind::kCondition) {
        bool holds = false;
        if (const FastOutcome done = Fast ? fast_paths.run(*in) : FastOutcome{}; done.done()) [[likely]] {
          holds = done.holds();
        } else if (s = handlers_.evaluate_condition(*in, holds); s != kOk) {
          return stop_at(s);
        }
        if (!holds) goto onward;
        // A true condition skips the jump record that follows it, which
        // is read (not run) to link it the first time.
        if (Instruction* skip = in->jump_to; skip != nullptr) [[likely]] {
          if constexpr (Limited) {
            if (executed >= budget) [[unlikely]] {
              counter = in->number + 1;
              return kRecordLimitReached;
            }
            ++executed;
          }
          in = skip;
          goto run;
        }
        Instruction* jump = in->next;
        if (jump == nullptr && in != scratch && in->number != std::numeric_limits<std::int32_t>::max()) {
          jump = linked(in->next, in->number + 1);
        }
        if (jump != nullptr) [[likely]] {
          if constexpr (Limited) {
            if (executed >= budget) [[unlikely]] {
              counter = jump->number;
              return kRecordLimitReached;
            }
          }
          if (Instruction* skip = jump->next; skip != nullptr) [[likely]] {
            if constexpr (Limited) ++executed;
            if (in != scratch) in->jump_to = skip;
            in = skip;
            goto run;
          }
          link = jump == scratch ? nullptr : &jump->next;
          before = nullptr;
          counter = jump->number;
        } else {
          counter = in->number;
          if (!advance(counter)) [[unlikely]] return kRecordUnreadable;
          link = nullptr;
          before = nullptr;
          if constexpr (Limited) {
            if (executed >= budget) [[unlikely]] return kRecordLimitReached;
          }
        }
        if (!advance(counter)) [[unlikely]] return kRecordUnreadable;
        goto read;
      }
      if (kind == RecordKind::kJump) {
        // Stopped right after a jump, the counter names the record before
        // the target, so that the next call reads the target.
        if constexpr (Limited) {
          if (executed >= budget && in->jump_target != std::numeric_limits<std::int32_t>::min()) [[unlikely]] {
            counter = in->jump_target - 1;
            return kRecordLimitReached;
          }
        }
        counter = in->jump_target;
        if (Instruction* target = in->jump_to; target != nullptr) [[likely]] {
          if constexpr (Limited) ++executed;
          in = target;
          goto run;
        }
        link = in == scratch ? nullptr : &in->jump_to;
        before = nullptr;
        goto read;
      }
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
          if (in != scratch) {
            resume_ = in;
            resume_drops_ = program_.drops();
          }
          return stop_at(handlers_.take_command(*in, command));
        case RecordKind::kProgramEnd:
          return stop_at(kOk);
        case RecordKind::kAssign:
        case RecordKind::kCondition:
        case RecordKind::kJump:
        case RecordKind::kOther:
          return stop_at(kUnknownTag);
      }
      if (s != kOk) return stop_at(s);
    }

  onward:  // on to the record after in, which ended without a jump
    if constexpr (Limited) {
      if (executed >= budget) [[unlikely]] return stop_at(kRecordLimitReached);
      if (Instruction* next = in->next; next != nullptr) [[likely]] {
        ++executed;
        in = next;
        goto run;
      }
    } else {
      if (Instruction* after = in->after; after != nullptr) [[likely]] {
        in = after;
        goto run;
      }
    }
    counter = in->number;
    if (!advance(counter)) [[unlikely]] return kRecordUnreadable;
    link = in == scratch ? nullptr : &in->next;
    before = in == scratch ? nullptr : in;

  read:  // the record the counter names, read from the program cache or the file
    if constexpr (Limited) ++executed;
    {
      const std::uint64_t drops = program_.drops();
      if ((in = load(counter, s)) == nullptr) return s;
      // A link is kept only between instructions of one cache generation.
      if (in != scratch && program_.drops() == drops && link != nullptr) {
        *link = in;
        if (before != nullptr) {
          // A jump record after before is taken with it where its target
          // is held too.
          Instruction* after = in;
          if (in->kind == RecordKind::kJump) {
            Instruction* target = in->jump_to;
            if (target == nullptr) target = linked(in->jump_to, in->jump_target);
            if (program_.drops() != drops) {
              // The cache was dropped while the target was read: in is gone.
              in = nullptr;
            } else if (target != nullptr) {
              after = target;
            }
          }
          if (in == nullptr) {
            before = nullptr;
            link = nullptr;
            if ((in = load(counter, s)) == nullptr) return s;
          } else {
            before->after = after;
          }
        }
      }
      link = nullptr;
      before = nullptr;
    }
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
