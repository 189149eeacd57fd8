// Expression evaluation: one pass over a postfix text, operands pushed on
// the evaluation stack, each operator replacing its operands by the result.

#include "interpreter/arithmetic.h"
#include "interpreter/comparisons.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "interpreter/variable_access.h"

namespace qv::interpreter {

// Ends the text at the last ";" of p..limit and evaluates what precedes it.
Status Interpreter::evaluate_expression(const ProgramRecord& text, std::size_t& p, TypedValue& value,
                                        std::size_t limit) {
  value = blank_value();
  std::size_t end = 0;
  if (find_character(static_cast<char>(compiler::kPartEnd), text, p, limit, end) != kOk) return kNoPartEnd;
  const Status s = evaluate_postfix(text, p, end - 1, value);
  p = end + 1;
  return s;
}

// Walks the items of first..last once; the bottom stack entry is the result.
Status Interpreter::evaluate_postfix(const ProgramRecord& text, std::size_t first, std::size_t last,
                                     TypedValue& value) {
  stack_.clear();
  compiler::PostfixReader reader(text.bytes.bytes, first, last);
  while (!reader.done()) {
    const compiler::PostfixItem item = reader.next();
    Status s = kOk;
    TypedValue operand;
    TextLocation location;
    switch (item.kind) {
      case compiler::ItemKind::kVariable:
        if (item.reference.empty()) return kNotPostfixItem;
        s = read_scalar_value(store_, item.reference, operand, location);
        if (s == kFetchedText) return kCharacterInExpression;
        if (s == kOk) s = stack_.push_value(operand);
        break;
      case compiler::ItemKind::kElement:
        s = read_element_value(store_, item.reference, operand, location);
        if (s == kFetchedText) return kCharacterInExpression;
        if (s == kOk) s = stack_.push_value(operand);
        break;
      case compiler::ItemKind::kConstant:
        s = stack_.push_value(item.constant);
        break;
      case compiler::ItemKind::kBinaryOperator:
        s = stack_.apply_binary_operator(item.op);
        break;
      case compiler::ItemKind::kNegate:
        s = stack_.apply_unary_operator(kNegate);
        break;
      case compiler::ItemKind::kUnaryPlus:
        s = stack_.apply_unary_operator(kUnaryPlus);
        break;
      case compiler::ItemKind::kNotAnItem:
        return kNotPostfixItem;
    }
    if (s != kOk) return s;
  }
  // Values left over are no error; an empty text has no value at all.
  if (stack_.depth() == 0) return kNotPostfixItem;
  value = stack_.entry(1);
  return kOk;
}

}  // namespace qv::interpreter
