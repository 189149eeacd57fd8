#include "interpreter/evaluation_stack.h"

#include "interpreter/arithmetic.h"
#include "interpreter/statuses.h"

namespace qv::interpreter {

// Stores the value above the top entry unless all entries are taken.
Status EvaluationStack::push(const Number& value) {
  if (depth_ >= kStackCapacity) return kStackFull;
  entries_[depth_] = value;
  ++depth_;
  return kOk;
}

// Left operand at depth-1, right at depth; the result takes the left's place.
Status EvaluationStack::apply_binary(Operation op) {
  if (depth_ < 2) return kNotPostfixItem;
  Number result;
  if (Status s = operate(op, entries_[depth_ - 2], entries_[depth_ - 1], result); s != kOk) return s;
  entries_[depth_ - 2] = result;
  --depth_;
  return kOk;
}

// The result replaces the top entry; the depth stays.
Status EvaluationStack::apply_unary(Operation op) {
  if (depth_ < 1) return kNotPostfixItem;
  Number result;
  if (Status s = operate_unary(op, entries_[depth_ - 1], result); s != kOk) return s;
  entries_[depth_ - 1] = result;
  return kOk;
}

}  // namespace qv::interpreter
