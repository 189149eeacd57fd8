#include "interpreter/evaluation_stack.h"

#include "interpreter/arithmetic.h"
#include "interpreter/statuses.h"

namespace qv::interpreter {

// Stores the value above the top entry unless all entries are taken.
Status EvaluationStack::push_value(const values::TypedValue& value) {
  if (depth_ >= kStackCapacity) return kStackFull;
  entries_[depth_] = value;
  ++depth_;
  return kOk;
}

// Left operand at depth-1, right at depth; the result takes the left's place.
Status EvaluationStack::apply_binary_operator(char op) {
  BinaryOperation operation = binary_operation_for(op);
  if (operation == nullptr || depth_ < 2) return kNotPostfixItem;
  values::TypedValue result;
  Status s = operation(entries_[depth_ - 2], entries_[depth_ - 1], result);
  if (s != kOk) return s;
  entries_[depth_ - 2] = result;
  --depth_;
  return kOk;
}

// The result replaces the top entry; the depth stays.
Status EvaluationStack::apply_unary_operator(std::string_view op) {
  if (depth_ < 1) return kNotPostfixItem;
  values::TypedValue result;
  Status s;
  if (op == kNegate) {
    s = negate_value(entries_[depth_ - 1], result);
  } else if (op == kUnaryPlus) {
    s = copy_value(entries_[depth_ - 1], result);
  } else {
    return kNotPostfixItem;
  }
  if (s != kOk) return s;
  entries_[depth_ - 1] = result;
  return kOk;
}

}  // namespace qv::interpreter
