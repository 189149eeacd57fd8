// The general routines of the records that touch the store: each runs one
// decoded instruction from its start and gives every status (the fast
// paths, fast_paths.h, cover the common shapes beside them). Blocks,
// declarations, commands and assignments in records.cpp; conditions and
// the operand fetches in conditions.cpp; expression evaluation in
// evaluator.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "interpreter/evaluation_stack.h"
#include "interpreter/instruction.h"
#include "store/store.h"

namespace qv::interpreter {

// The command text a command record hands to the host, at most.
inline constexpr std::size_t kCommandLength = limits::kCommandLength;
// Last record position a command text may reach: 128 characters from 4.
inline constexpr std::size_t kCommandLastPosition = compiler::kCommandFirst + kCommandLength - 1;  // 131

// One operand of a condition, or an assignment's value: characters (a
// constant's, or a character variable's or element's), or a number.
struct Operand {
  bool is_text = false;
  // The value kind an assignment carries: the number's type code, or one
  // of the variable engines' character kinds.
  std::int32_t kind = 0;
  Text128 text = Text128::blank();
  Number value{};
};

class RecordHandlers {
 public:
  explicit RecordHandlers(store::Store& store) : store_(store) {}

  // "BE:": one block level up. "EN:": one level down, releasing the closed
  // block's entries.
  Status enter_block() { return store_.enter_block(); }
  Status leave_block() { return store_.leave_block(); }
  // "D3:".."D8:": the array declared at the current block level.
  Status declare(const Instruction& in);
  // "RU:": positions 4 to the last non-blank into the host's command
  // buffer, which the caller has blanked (it stays blank when there are
  // none); 56, with the buffer left blank, for a text beyond 128
  // characters or longer than the buffer.
  Status take_command(const Instruction& in, std::span<char> command);
  // "ZU:" (outermost false) and "ZG:" (outermost true, at block level 0 for
  // the record; the level is put back whatever happens).
  Status run_assignment(const Instruction& in, bool outermost);
  // "IF:", "WH:": 0 and the condition's outcome, or the failure's status.
  Status evaluate_condition(const Instruction& in, bool& result);
  // The part as an expression: 24 without its ";", else the evaluation's
  // status; value is blank on failure.
  Status evaluate_part(const Part& part, Number& value);

 private:
  // One operand by its first byte and shape. not_scalar and not_array are
  // the statuses of an array named without index and of an element of a
  // non-array.
  Status fetch_operand(const Instruction& in, const Part& part, Status not_scalar, Status not_array,
                       Operand& operand);
  // The same for an operand whose shape says it is an expression, or a
  // lone variable that holds a number (its value then).
  Status fetch_shaped_operand(const Instruction& in, const Part& part, Status not_scalar, Status not_array,
                              Operand& operand);
  // A lone variable or element item: 0 with its characters in text (is_text
  // set) for a character variable, 0 for a number or a part of more than
  // one item (to be evaluated), else the lookup's status.
  Status fetch_reference_text(const Instruction& in, const Part& part, bool element, Text128& text,
                              bool& is_text);
  // One item's work on the stack; kOk to go on.
  Status apply_item(const compiler::PostfixItem& item, const Name& name);

  store::Store& store_;
  EvaluationStack stack_;
  Operand left_;
  Operand right_;
  Operand value_;
};

}  // namespace qv::interpreter
