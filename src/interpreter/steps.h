// Executable steps: the form in which the interpreter runs the records
// that a loop runs again and again, worked out once per cached record. A
// step holds the items of its postfix texts as small fixed operations and
// remembers, for every name it looks up, the slot that find_entry gave
// and the marks it gave it under (and the store's handle on a numeric
// scalar), so that a record run again reads and writes its variables
// through the store without searching the directory; what stands is
// store.h's invariants 4 and 5, so that the names outside a block keep
// their slots while the block is entered and left.
//
// A step covers the common shapes only: an assignment of a numeric
// expression to a plain name ("ZU:"), and a condition whose two operands
// are numeric expressions or lone variables. It gives up, with nothing
// changed, whenever anything is not as it expects (a name read but not
// found, or not a numeric scalar, an operation outside the shapes it
// computes itself, a failure of any kind); the general handlers then run
// the record from its start, and they give every status. A target not
// found it creates itself, as the general handler would, with the status
// of the creation. What a step computes is what the
// general handlers compute, byte for byte: the same arithmetic rules, the
// same conversions, the same entry written.
#pragma once

#include <cstdint>
#include <vector>

#include "common/fixed_text.h"
#include "interpreter/arithmetic_rules.h"
#include "store/store.h"

namespace qv::interpreter {

// A name a step looks up, with what the last lookup gave.
struct NameMemo {
  Name name = Name::blank();
  // The slot and the marks it was found under; its clock is 0 for none.
  store::Answer answer;
  // The store's handle on the entry when it is a numeric scalar whose
  // record was a page of the store at the lookup (its type then is not 0);
  // it stands with the answer.
  store::ScalarHandle held;
};

// One postfix item as a step runs it. A binary operator whose right
// operand is a variable or a constant item just before it takes that
// operand itself, so that the two items are one.
struct StepItem {
  enum class Code : std::uint8_t { kVariable, kConstant, kAdd, kSubtract, kMultiply, kDivide, kNegate, kPlus };
  // Where a binary operator's right operand comes from.
  enum class Right : std::uint8_t { kStack, kVariable, kConstant };
  Code code = Code::kConstant;
  Right right = Right::kStack;
  std::uint16_t memo = 0;  // kVariable, or a right operand kVariable: the step's memo of the name
  Number constant{};       // kConstant, or a right operand kConstant
};

// A postfix text that a step evaluates: never empty, every operator with
// its operands, never deeper than the evaluation stack.
struct StepExpression {
  // The two shapes most expressions take are run without the stack.
  enum class Shape : std::uint8_t {
    kGeneral,
    // An operand, then operators that each bring their right operand: a
    // lone operand, "A op B", "A op B op C" left to right.
    kChain,
    // An operand, an operand, an operator that brings its right operand,
    // an operator taking both from the stack: "A op (B op C)".
    kOperandAndTerm,
  };
  Shape shape = Shape::kGeneral;
  std::vector<StepItem> items;
};

// The comparison operator of a condition.
enum class Comparison : std::uint8_t { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kNone };

struct Step {
  enum class Form : std::uint8_t {
    kUnknown,    // not worked out yet
    kGeneral,    // the record runs through the general handlers only
    kAssignment,  // value, then the plain name of target
    kCondition,   // left, right, comparison
  };
  Form form = Form::kUnknown;
  StepExpression left;   // the assignment's value, or the condition's left operand
  StepExpression right;  // the condition's right operand
  std::uint16_t target = 0;  // the assignment's target memo
  Comparison comparison = Comparison::kNone;
  // The operator's two characters as the record holds them.
  FixedText<2> comparison_text = FixedText<2>::blank();
  std::vector<NameMemo> memos;
};

}  // namespace qv::interpreter
