// Working out a cached record's executable step from its bytes, once.

#include <limits>
#include <new>

#include "interpreter/comparisons.h"
#include "interpreter/interpreter.h"

namespace qv::interpreter {

namespace {

using compiler::ItemKind;

// The memo of the name in the step, one per distinct name; false when the
// step cannot number another one.
bool memo_of(Step& step, const Name& name, std::uint16_t& index) {
  for (std::size_t i = 0; i < step.memos.size(); ++i) {
    if (step.memos[i].name == name) {
      index = static_cast<std::uint16_t>(i);
      return true;
    }
  }
  if (step.memos.size() > std::numeric_limits<std::uint16_t>::max()) return false;
  index = static_cast<std::uint16_t>(step.memos.size());
  step.memos.push_back(NameMemo{name, store::Answer{}, store::ScalarHandle{}});
  return true;
}

// The step code of a binary operator character; false for any other.
bool binary_code(char op, StepItem::Code& code) {
  switch (op) {
    case '+': code = StepItem::Code::kAdd; return true;
    case '-': code = StepItem::Code::kSubtract; return true;
    case '*': code = StepItem::Code::kMultiply; return true;
    case '/': code = StepItem::Code::kDivide; return true;
    default: return false;
  }
}

// The comparison of the operator's two characters.
Comparison comparison_of(std::string_view op) {
  if (op == kEqual) return Comparison::kEqual;
  if (op == kNotEqual) return Comparison::kNotEqual;
  if (op == kLess) return Comparison::kLess;
  if (op == kLessOrEqual) return Comparison::kLessOrEqual;
  if (op == kGreater) return Comparison::kGreater;
  if (op == kGreaterOrEqual) return Comparison::kGreaterOrEqual;
  return Comparison::kNone;
}

// The shape that lets an expression run without the stack, if any.
StepExpression::Shape expression_shape(const std::vector<StepItem>& items) {
  const auto is_operand = [](const StepItem& i) {
    return i.code == StepItem::Code::kVariable || i.code == StepItem::Code::kConstant;
  };
  const auto is_binary = [](const StepItem& i) {
    return i.code == StepItem::Code::kAdd || i.code == StepItem::Code::kSubtract ||
           i.code == StepItem::Code::kMultiply || i.code == StepItem::Code::kDivide;
  };
  if (items.empty() || !is_operand(items[0])) return StepExpression::Shape::kGeneral;
  bool chain = true;
  for (std::size_t i = 1; i < items.size(); ++i) {
    chain = chain && is_binary(items[i]) && items[i].right != StepItem::Right::kStack;
  }
  if (chain) return StepExpression::Shape::kChain;
  if (items.size() == 4 && is_operand(items[1]) && is_binary(items[2]) && items[2].right != StepItem::Right::kStack &&
      is_binary(items[3]) && items[3].right == StepItem::Right::kStack) {
    return StepExpression::Shape::kOperandAndTerm;
  }
  return StepExpression::Shape::kGeneral;
}

}  // namespace

// Every item must be one the general evaluation would apply without
// failing for its shape alone: a named variable, a constant, an operator
// with enough operands, never a 101st pending value, and at least one
// value at the end.
bool Interpreter::build_step_items(Step& step, const ProgramRecord& record, std::size_t first, std::size_t last,
                                   StepExpression& items) {
  compiler::PostfixReader reader(record.bytes.bytes, first, last);
  std::size_t depth = 0;
  while (!reader.done()) {
    const compiler::PostfixItem item = reader.next();
    StepItem s;
    switch (item.kind) {
      case ItemKind::kVariable:
        if (item.reference.empty()) return false;
        s.code = StepItem::Code::kVariable;
        if (!memo_of(step, Name::from(item.reference), s.memo)) return false;
        ++depth;
        break;
      case ItemKind::kConstant:
        s.code = StepItem::Code::kConstant;
        s.constant = number_of(item.constant);
        ++depth;
        break;
      case ItemKind::kBinaryOperator:
        if (!binary_code(item.op, s.code) || depth < 2) return false;
        --depth;
        if (!items.items.empty() && (items.items.back().code == StepItem::Code::kVariable ||
                                     items.items.back().code == StepItem::Code::kConstant)) {
          // The operand item just before becomes the operator's own.
          const StepItem operand = items.items.back();
          items.items.pop_back();
          s.right = operand.code == StepItem::Code::kVariable ? StepItem::Right::kVariable : StepItem::Right::kConstant;
          s.memo = operand.memo;
          s.constant = operand.constant;
        }
        break;
      case ItemKind::kNegate:
      case ItemKind::kUnaryPlus:
        if (depth < 1) return false;
        s.code = item.kind == ItemKind::kNegate ? StepItem::Code::kNegate : StepItem::Code::kPlus;
        break;
      case ItemKind::kElement:
      case ItemKind::kNotAnItem:
        return false;
    }
    if (depth > kStackCapacity) return false;
    items.items.push_back(s);
  }
  if (depth == 0) return false;
  items.shape = expression_shape(items.items);
  return true;
}

// An assignment of an expression to a plain name, or a condition of two
// expressions or lone variables; anything else runs as it always does.
// A step that cannot be kept (no memory) is a general record too.
void Interpreter::build_step(CachedRecord& c) {
  Step& step = c.step;
  step = Step{};
  step.form = Step::Form::kGeneral;
  const ProgramRecord& record = c.record;
  try {
    Step built;
    if (c.kind == RecordKind::kAssign) {
      std::size_t end = 0;
      if (value_shape(c) != CachedRecord::Shape::kExpression ||
          find_part_end(record, compiler::kValueFirst, compiler::kRecordLength, end) != kOk ||
          !build_step_items(built, record, compiler::kValueFirst, end - 1, built.left)) {
        return;
      }
      const std::size_t marker = end + 1;
      if (marker > compiler::kRecordLength || record.at(marker) != kTargetScalar) return;
      if (!memo_of(built, Name::from(record.range(marker + 1, compiler::kRecordLength)), built.target)) return;
      built.form = Step::Form::kAssignment;
    } else if (c.kind == RecordKind::kCondition) {
      work_out_condition_shapes(c);
      // Each operand: an expression's items, or a lone variable as the one
      // item that reads it.
      struct Half {
        std::size_t first, last;
        CachedRecord::Shape shape;
        StepExpression* items;
      };
      std::size_t after_right = 0;
      for (const Half& h : {Half{compiler::kLeftHalfFirst, compiler::kLeftHalfLast, c.left_shape, &built.left},
                            Half{compiler::kRightHalfFirst, compiler::kRightHalfLast, c.right_shape, &built.right}}) {
        std::size_t end = 0;
        if (find_part_end(record, h.first, h.last, end) != kOk) return;
        if (h.shape == CachedRecord::Shape::kExpression) {
          if (!build_step_items(built, record, h.first, end - 1, *h.items)) return;
        } else if (h.shape == CachedRecord::Shape::kLoneVariable) {
          StepItem item;
          item.code = StepItem::Code::kVariable;
          if (!memo_of(built, Name::from(record.range(h.first + 1, end - 1)), item.memo)) return;
          h.items->items.push_back(item);
          h.items->shape = StepExpression::Shape::kChain;
        } else {
          return;
        }
        after_right = end + 1;
      }
      built.comparison_text =
          FixedText<compiler::kComparisonLength>::from(record.range(after_right, after_right + compiler::kComparisonLength - 1));
      built.comparison = comparison_of(built.comparison_text.view());
      built.form = Step::Form::kCondition;
    } else {
      return;
    }
    step = std::move(built);
  } catch (const std::bad_alloc&) {
    step = Step{};
    step.form = Step::Form::kGeneral;
  }
}

}  // namespace qv::interpreter
