// A program record decoded into one instruction: what it does (its kind),
// where its parts end, the items of its postfix texts with the names they
// look up, and the fast form that the executor runs the common shapes by
// (typed constants, operand shapes, and for every name a memo of what the
// store's door last answered for it). The decoder (decoder.h) makes it
// once per record; the program cache keeps it while the program file
// stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/fixed_text.h"
#include "compiler/postfix.h"
#include "compiler/program_record.h"
#include "interpreter/arithmetic_rules.h"
#include "interpreter/operators.h"
#include "store/store.h"

namespace qv::interpreter {

// The marker after an assignment's ";": its target is a plain name, or an
// array element.
inline constexpr std::uint8_t kTargetScalar = 1;
inline constexpr std::uint8_t kTargetElement = 2;

// What a record does, by its tag.
enum class RecordKind : std::uint8_t {
  kBlockStart,
  kBlockEnd,
  kDeclaration,
  kAssign,
  kAssignGlobal,
  kCondition,
  kJump,
  kCommand,
  kProgramEnd,
  kOther,  // no tag the interpreter knows
};

// What an operand part is by its bytes alone: an expression (not a
// character constant, nor a lone variable or element that may hold
// characters), a lone variable item (which may hold a number, its value
// then), or anything else (the store tells what it is).
enum class PartShape : std::uint8_t { kExpression, kLoneVariable, kOther };

// One operand part of a record: an assignment's value part (from 4 to the
// record's end) or one half of a condition.
struct Part {
  std::size_t first = 0;  // its first position
  std::size_t limit = 0;  // the last position its ";" may stand at
  std::size_t end = 0;    // the last ";" of first..limit; 0 when there is none
  // A blank (an item separator) stands between first and end.
  bool more_than_one = false;
  PartShape shape = PartShape::kOther;
  // kLoneVariable: the name of positions first+1..end-1.
  Name name = Name::blank();
  // The items of first..end-1, up to and with a kNotAnItem, and the name
  // each variable item looks up (blank for the other items); empty without
  // an end.
  std::vector<compiler::PostfixItem> items;
  std::vector<Name> names;
};

// A name the fast form looks up, with what the store's door last answered.
struct FormVariable {
  Name name = Name::blank();
  // The slot and the marks it was found under; its clock is 0 for none.
  store::FoundSlot answer;
  // The store's handle on the entry when it is a numeric scalar whose
  // record was a page of the store at the lookup (its type then is not 0);
  // it stands with the answer.
  store::ScalarHandle held;
};

// One postfix item as the fast form runs it. A binary operator whose right
// operand is a variable or a constant item just before it takes that
// operand itself, so that the two items are one.
struct FastItem {
  enum class Code : std::uint8_t { kVariable, kConstant, kBinary, kUnary };
  // Where a binary operator's right operand comes from.
  enum class Right : std::uint8_t { kStack, kVariable, kConstant };
  Code code = Code::kConstant;
  Right right = Right::kStack;
  Operation operation = Operation::kAdd;  // kBinary, kUnary
  // kVariable, or a right operand kVariable: the memo of the name, by its
  // place in the form's memos and where it lies.
  std::uint16_t memo_index = 0;
  FormVariable* memo = nullptr;
  Number constant{};  // kConstant, or a right operand kConstant
};

// A postfix text the fast form evaluates: never empty, every operator with
// its operands, never deeper than the evaluation stack.
struct FastExpression {
  // The shapes most expressions take are run without the stack, each by
  // its own straight code.
  enum class Shape : std::uint8_t {
    kGeneral,
    kVariable,            // one variable item
    kConstant,            // one constant item
    kVariableOpConstant,  // "A op 1"
    kVariableOpVariable,  // "A op B"
    // An operand, then operators that each bring their right operand:
    // "A op B op C" left to right.
    kChain,
    // An operand, an operand, an operator that brings its right operand,
    // an operator taking both from the stack: "A op (B op C)".
    kOperandAndTerm,
  };
  Shape shape = Shape::kGeneral;
  std::vector<FastItem> items;
};

class FastPaths;
class FastOutcome;
struct Instruction;
// The routine that runs a fast form, made for its shapes (fast_paths.h).
using FastRoutine = FastOutcome (*)(FastPaths& paths, Instruction& instruction);

// The fast form of an assignment of a numeric expression to a plain name
// ("ZU:"), or of a condition of two numeric expressions or lone variables.
struct FastForm {
  enum class Form : std::uint8_t { kNone, kAssignment, kCondition };
  Form form = Form::kNone;
  FastExpression left;       // the assignment's value, or the condition's left operand
  FastExpression right;      // the condition's right operand
  // The assignment's target memo, by its place in memos and where it lies.
  std::uint16_t target_index = 0;
  FormVariable* target = nullptr;
  // Never resized once the form is made, so that the items' and the
  // target's pointers stay good for as long as the instruction stays where
  // it is.
  std::vector<FormVariable> memos;
  // What runs the form: chosen at its first run (FastPaths::first_run
  // until then), and
  // after that a routine made for the types its variables were found with,
  // where one is, which hands the form to general whenever a type or a
  // handle is not as it was made for.
  FastRoutine routine = nullptr;
  // The routine made for the form's shapes alone.
  FastRoutine general = nullptr;
  // The constant a routine made for types takes, in the type its
  // operation widens it to where that is exact (fast_paths.cpp).
  Number typed_constant{};
  // The clock value at which the routine made for types last weighed every
  // handle it reads and writes and found them all standing and of its
  // types; 0 for none (the clock never shows 0). With kBlockRegionClock
  // added when one of them is in the block region, and then the block
  // marks of that moment in typed_marks. While the clock (and the block
  // marks) show it, none of them can have moved or changed its type
  // (store.h, invariants 4 and 5), so the routine reads and writes without
  // weighing. Set back to 0 whenever the form goes to a routine that may
  // give its memos other handles.
  std::uint64_t typed_checked = 0;
  store::BlockMarks typed_marks{};
};

struct Instruction {
  Instruction() = default;
  // Its items and its fast form point into the instruction itself.
  Instruction(const Instruction&) = delete;
  Instruction& operator=(const Instruction&) = delete;

  compiler::ProgramRecord record = compiler::ProgramRecord::blank();
  RecordKind kind = RecordKind::kOther;
  // The record's number in the program file.
  std::int32_t number = 0;
  // The instructions the step loop goes on to, once it has found them in
  // the program cache: the record after this one; in jump_to a jump's target,
  // or for a condition the record after the jump record it skips when it
  // holds.
  // They are set only between instructions the cache holds at one
  // generation, and the cache drops them all together, so a link never
  // outlives what it names (program_cache.h). after: where the step loop
  // goes when this record ends without a jump of its own, with a jump
  // record that follows it taken at once (its target), when no record
  // limit counts the jump.
  Instruction* next = nullptr;
  Instruction* jump_to = nullptr;
  Instruction* after = nullptr;
  // The jump target in positions 4-7.
  std::int32_t jump_target = 0;
  // The last non-blank position (0 for a blank record): where a command
  // text ends.
  std::size_t last_nonblank = 0;
  // An assignment's value part; a condition's two halves.
  Part value;
  Part left;
  Part right;
  // An assignment: the name of the target text after the value part's
  // ";" and its marker; a condition: its comparison.
  Name target = Name::blank();
  Comparison comparison = Comparison::kNone;
  FastForm fast;
};

}  // namespace qv::interpreter
