// The interpreter: runs a compiled program from the intermediate file record
// by record against the current store, returning to the host at every
// command record and at the end record. Its work areas (record buffer,
// evaluation stack, operand and value texts) live in this object; the
// program's progress lives in the host's record counter and in the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "channels/unit_table.h"
#include "common/cache_options.h"
#include "common/fixed_text.h"
#include "common/status.h"
#include "compiler/postfix.h"
#include "compiler/program_record.h"
#include "interpreter/evaluation_stack.h"
#include "interpreter/arithmetic_rules.h"
#include "interpreter/program_cache.h"
#include "interpreter/steps.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::interpreter {

using compiler::ProgramRecord;
using values::TypedValue;

// The command text a command record hands to the host, at most.
inline constexpr std::size_t kCommandLength = limits::kCommandLength;
// Last record position a command text may reach: 128 characters from 4.
inline constexpr std::size_t kCommandLastPosition = compiler::kCommandFirst + kCommandLength - 1;  // 131

// Marker bytes that open the operand forms inside records.
using compiler::kCharacterMarker;
using compiler::kElementMarker;
using compiler::kVariableMarker;

// Target markers after an assignment's ";".
inline constexpr std::uint8_t kTargetScalar = 1;
inline constexpr std::uint8_t kTargetElement = 2;

// One operand of a condition, or an assignment's value: characters for the
// character kinds (8, 18, 28), a typed value for kinds 3..7.
struct Operand {
  Text128 text = Text128::blank();
  TypedValue value{};
  int kind = 0;
};

class Interpreter {
 public:
  Interpreter(channels::UnitTable& units, store::Store& store) : units_(units), store_(store) {}

  // ---- Step loop ----

  // Runs the program on program_unit against the store on store_unit from
  // the record after counter, until a command record (its text in command,
  // status 0), the end record (command blank, status 0) or a failing record
  // (its status; counter names it). Writes only within command's length,
  // blanking all of it; a command text longer than the buffer gives 56. When
  // the store cannot be made current nothing is touched.
  Status qva2pk(std::int32_t program_unit, std::int32_t store_unit, std::span<char> command,
                std::int32_t& counter);

  // Reads record number of the remembered program unit into the record
  // buffer (blank first). 0, or 58 for any failure, a number below 1 too.
  Status read_program_record(std::int32_t number);

  // ---- Record handlers; each works on one record ----

  // "BE:": one block level up.
  Status enter_block();
  // "EN:": one level down, releasing the closed block's entries.
  Status leave_block();
  // "SP:": the counter becomes the target in positions 4-7.
  void jump_to_record(const ProgramRecord& record, std::int32_t& counter);
  // "RU:": positions 4 to the last non-blank into the host's command
  // buffer, which the call has blanked (it stays blank when there are
  // none); 56, with the buffer left blank, for a text beyond 128
  // characters or longer than the buffer.
  Status take_command(const ProgramRecord& record, std::span<char> command);
  // "ZU:" (outermost false) and "ZG:" (outermost true, at block level 0 for
  // the record; the level is put back whatever happens).
  Status run_assignment(const ProgramRecord& record, bool outermost);
  // The value part from position p: value kind and text; p ends on the
  // byte after the part's ";".
  Status read_assignment_value(const ProgramRecord& record, std::size_t& p, Operand& value);
  // "IF:", "WH:": 0 and the condition's outcome, or the failure's status.
  Status evaluate_condition(const ProgramRecord& record, bool& result);

  // ---- Operand fetches (used by conditions and assignments) ----

  // Characters after the marker at p up to the last ";" of p..limit (the
  // first 128 of them); p moves past that ";". 24 when there is none.
  Status fetch_character_constant(const ProgramRecord& record, std::size_t& p, Text128& text, std::size_t limit);
  // A variable item at p standing alone before the last ";" of p..limit:
  // 6 with the character scalar's text (p past the ";"), 0 for a numeric
  // scalar, 38 for more than one item, 5 for an array, else the lookup's.
  Status fetch_variable_text(const ProgramRecord& record, std::size_t& p, Text128& text, std::size_t limit);
  // The same for an element item: 6 with the character element's text, 0
  // for a numeric element, 39 for more than one item, 8 for a non-array.
  Status fetch_element_text(const ProgramRecord& record, std::size_t& p, Text128& text, std::size_t limit);

  // ---- Expression evaluation ----

  // Evaluates the postfix text from p to before the last ";" of p..limit
  // into value; p moves past that ";" (also on failure). 24 without ";".
  Status evaluate_expression(const ProgramRecord& text, std::size_t& p, TypedValue& value, std::size_t limit);
  // Evaluates the items in positions first..last; the result is the bottom
  // stack entry. 15 for anything malformed, including an empty range.
  Status evaluate_postfix(const ProgramRecord& text, std::size_t first, std::size_t last, TypedValue& value);

  // The last ";" of from..limit of the record (limit clipped to 800): 0 and
  // its position, or 23 when there is none. Answered from the program
  // cache for the record being run.
  Status find_part_end(const ProgramRecord& record, std::size_t from, std::size_t limit, std::size_t& found) const;

  const EvaluationStack& stack() const { return stack_; }

  // The most records one call of qva2pk executes before it returns with
  // kRecordLimitReached (0: no limit), so that a host or a test can stop a
  // program that never reaches a command, or run it in slices. A negative
  // limit is refused with kNegativeRecordLimit and the old one stays.
  Status set_record_limit(std::int32_t records);

  // Takes the interpreter's switches of the runtime's cache options:
  // whether decoded program records are kept, and whether assignment and
  // condition records run by their executable steps (which live in the
  // kept records) or through the general handlers only; every choice
  // gives the same results, some only slower.
  void set_cache_options(const CacheOptions& options) {
    use_steps_ = options.steps;
    use_program_cache_ = options.program_cache;
    seen_generation_ = 0;  // the program unit's generation is read again
    program_unit_ = 0;
  }

 private:
  // Fetches one condition operand starting at p, by its first byte.
  Status fetch_operand(const ProgramRecord& record, std::size_t& p, std::size_t limit, Status not_scalar,
                       Status not_array, Operand& operand);
  // Makes unit the program unit, with its generation as it now stands.
  void use_program_unit(std::int32_t unit);
  // The record that the last read_program_record gave.
  const ProgramRecord& current_record() const { return current_ != nullptr ? current_->record : record_; }
  // The cached form of the record when it is the record being run.
  CachedRecord* cached(const ProgramRecord& record) const {
    return current_ != nullptr && &record == &current_->record ? current_ : nullptr;
  }
  // fetch_operand for an operand of a known shape: an expression is
  // evaluated, a lone variable holding a number gives its value; anything
  // else goes through fetch_operand.
  Status fetch_shaped_operand(const ProgramRecord& record, std::size_t& p, std::size_t limit, Status not_scalar,
                              Status not_array, CachedRecord::Shape shape, Operand& operand);
  // The comparison of left_ and right_ by the operator at p.
  Status compare_operands(const ProgramRecord& record, std::size_t p, bool& result);
  // The shape of the operand part at p (see CachedRecord::Shape).
  CachedRecord::Shape shape_of(const ProgramRecord& record, std::size_t p, std::size_t limit) const;
  // The shape of an assignment record's value part, worked out at its
  // first run and kept with it.
  CachedRecord::Shape value_shape(CachedRecord& c) const;
  // The shapes of a condition record's two operands, worked out at its
  // first run and kept with it.
  void work_out_condition_shapes(CachedRecord& c) const;
  // Evaluates a list of items as evaluate_postfix does.
  Status evaluate_items(const CachedRecord::Items& items, TypedValue& value);
  // One item's work on the stack; kOk to go on. name, when given, is the
  // name a variable item looks up, made already.
  Status apply_item(const compiler::PostfixItem& item, const Name* name);
  // The name of positions first..last of the cached record, made once and
  // kept with it; nullptr when it cannot be kept.
  const Name* name_at(CachedRecord& c, std::size_t first, std::size_t last);

  // ---- Executable steps (steps.cpp, step_building.cpp) ----

  // Works out the record's step: its form, items and names.
  void build_step(CachedRecord& c);
  // The items of positions first..last as step items; false when the text
  // holds anything a step does not run.
  bool build_step_items(Step& step, const ProgramRecord& record, std::size_t first, std::size_t last,
                        StepExpression& items);
  // Runs an assignment record by its step: true when it did the whole
  // record (its status in status), false when nothing was changed and the
  // general handler must.
  bool assign_by_step(CachedRecord& c, Status& status);
  // assign_by_step's work once the value is known, for a target that is
  // not at hand.
  [[gnu::noinline]] bool assign_value_by_step(NameMemo& target, const Number& value, Status& status);
  // Writes the value, converted, into the entry of a memo at hand.
  bool store_step_value(NameMemo& target, const Number& value);
  // The cached record's step when it is of the form (nullptr otherwise).
  Step* prepared_step(CachedRecord& c, Step::Form form);
  // Evaluates a condition record by its step: true with the outcome, false
  // when the general handler must.
  bool test_by_step(CachedRecord& c, bool& holds);
  // The value of a step expression; false when the general evaluation must
  // give it.
  bool evaluate_step(Step& step, const StepExpression& items, Number& value);
  // evaluate_step on its stack, for any length.
  [[gnu::noinline]] bool evaluate_step_items(Step& step, const StepExpression& items, Number& value);
  // The value of a variable or constant item.
  bool step_operand(Step& step, const StepItem& item, Number& value);
  // value op= the right operand that a binary operator item brings.
  bool apply_with_operand(Step& step, const StepItem& op, Number& value);
  // The numeric scalar a memo names, as find_entry finds it: its kind byte
  // and value, or false (not found, not a numeric scalar, a failure).
  bool read_remembered(NameMemo& memo, Number& value);
  // The 32 bytes of the entry that the memo names, as find_entry would
  // find them now, copied into scratch; nullptr when the lookup gives no
  // entry.
  const std::uint8_t* remembered_entry(NameMemo& memo, store::Slot& scratch);
  // Keeps the slot find_entry just gave for the memo's name, with a handle
  // when it holds a numeric scalar in a page; forget drops what it keeps.
  void remember(NameMemo& memo, std::int32_t slot);
  void forget(NameMemo& memo);

  channels::UnitTable& units_;
  store::Store& store_;
  std::int32_t program_unit_ = 0;
  ProgramRecord record_ = ProgramRecord::blank();
  ProgramCache program_;
  CachedRecord* current_ = nullptr;  // the record being run, when the cache holds it
  EvaluationStack stack_;
  std::array<Number, kStackCapacity> step_stack_{};  // the stack of evaluate_step
  // The status of remembered_entry's last search.
  Status last_search_ = kOk;
  Operand left_;
  Operand right_;
  Operand value_;
  std::int32_t record_limit_ = 0;
  bool use_steps_ = true;
  bool use_program_cache_ = true;
  // The unit table's last generation when the program unit's generation
  // was last read, and that generation.
  std::uint64_t seen_generation_ = 0;
  std::uint64_t program_generation_ = 0;
};

}  // namespace qv::interpreter
