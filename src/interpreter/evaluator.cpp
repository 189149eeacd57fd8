// Expression evaluation: one pass over a part's postfix items, operands
// pushed on the evaluation stack, each operator replacing its operands by
// the result.

#include "interpreter/arithmetic.h"
#include "interpreter/handlers.h"
#include "interpreter/statuses.h"
#include "names/name_reference.h"
#include "variables/reading.h"

namespace qv::interpreter {

// A variable's or element's value pushed, a constant pushed, an operator
// applied.
Status RecordHandlers::apply_item(const compiler::PostfixItem& item, const Name& name) {
  values::TypedValue operand;
  std::int32_t slot = 0;
  Status s = kOk;
  switch (item.kind) {
    case compiler::ItemKind::kVariable:
      if (item.reference.empty()) return kNotPostfixItem;
      s = variables::read_scalar(store_, name, operand, slot);
      break;
    case compiler::ItemKind::kElement: {
      Name array = Name::blank();
      std::int32_t index = 0;
      const auto length = static_cast<std::int32_t>(item.reference.size());
      if (s = names::split_element_reference(item.reference, 1, length, array, index); s != kOk) return s;
      s = variables::read_element(store_, array, index, operand, slot);
      break;
    }
    case compiler::ItemKind::kConstant:
      return stack_.push(number_of(item.constant));
    case compiler::ItemKind::kBinaryOperator: {
      Operation op;
      if (!binary_operation_of(item.op, op)) return kNotPostfixItem;
      return stack_.apply_binary(op);
    }
    case compiler::ItemKind::kNegate:
    case compiler::ItemKind::kUnaryPlus:
      return stack_.apply_unary(unary_operation_of(item.kind));
    case compiler::ItemKind::kNotAnItem:
      return kNotPostfixItem;
  }
  if (s == variables::kIsCharacter) return kCharacterInExpression;
  return s == kOk ? stack_.push(number_of(operand)) : s;
}

// The items in order; the result is the bottom stack entry.
Status RecordHandlers::evaluate_part(const Part& part, Number& value) {
  value = kBlankNumber;
  if (part.end == 0) return kNoPartEnd;
  stack_.clear();
  for (std::size_t i = 0; i < part.items.size(); ++i) {
    if (Status s = apply_item(part.items[i], part.names[i]); s != kOk) return s;
  }
  // Values left over are no error; an empty text has no value at all.
  if (stack_.depth() == 0) return kNotPostfixItem;
  value = stack_.entry(1);
  return kOk;
}

}  // namespace qv::interpreter
