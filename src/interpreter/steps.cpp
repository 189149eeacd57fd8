// Running records by their executable steps: remembered lookups, the
// arithmetic of the common shapes done in registers, and the one entry
// written at the end. Whatever a step does not do itself, it leaves to
// the general handlers before anything has changed.

#include <array>

#include "variables/assignment.h"
#include "interpreter/arithmetic.h"
#include "interpreter/comparisons.h"
#include "interpreter/interpreter.h"

namespace qv::interpreter {

namespace {

using values::kComplex;
using values::kDouble;
using values::kInteger;

// Whether the type code is one a step computes with itself: the integer
// and the three real scalars. Complex values and anything else go to the
// general operations.
bool is_scalar_code(std::uint8_t type) { return type >= kInteger && type <= kDouble; }

// One of the general operations on two numbers; false when it fails.
bool general_binary(BinaryOperation operation, Number& left, const Number& right) {
  values::TypedValue result;
  if (operation(typed_value(left), typed_value(right), result) != kOk) return false;
  left = number_of(result);
  return true;
}

// left op right into left for "+", "-", "*": what add_values,
// subtract_values and multiply_values give for two scalar operands, done
// here; false when the operation fails (its range test) or the operands
// are not both scalars, so that the general operation is asked.
template <char Op>
[[gnu::always_inline]] inline bool scalar_binary(Number& left, const Number& right) {
  if (left.type == kInteger && right.type == kInteger) {
    const std::int64_t a = integer_of(left.word);
    const std::int64_t b = integer_of(right.word);
    if constexpr (Op == '-') {
      // 32-bit two's-complement wrap-around, done unsigned so it is defined.
      left.word = integer_word(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)));
      return true;
    } else {
      const std::int64_t r = Op == '+' ? a + b : a * b;
      if (!integer_passes(r)) return false;
      left.word = integer_word(static_cast<std::int32_t>(r));
      return true;
    }
  }
  if (!is_scalar_code(left.type) || !is_scalar_code(right.type)) return false;
  const std::uint8_t type = result_type(left.type, right.type);
  const double a = real_part(left.type, left.word, type);
  const double b = real_part(right.type, right.word, type);
  const double r = Op == '+' ? a + b : Op == '-' ? a - b : a * b;
  if (Op != '-' && !scalar_passes(type, r)) return false;
  left = Number{scalar_word(type, r), type};
  return true;
}

// a op b by the comparison; every comparison with a NaN is false but
// "<>", as compare_values gives it.
template <typename T>
bool compare(Comparison op, T a, T b) {
  switch (op) {
    case Comparison::kEqual: return a == b;
    case Comparison::kNotEqual: return !(a == b);
    case Comparison::kLess: return a < b;
    case Comparison::kLessOrEqual: return a <= b;
    case Comparison::kGreater: return a > b;
    case Comparison::kGreaterOrEqual: return a >= b;
    case Comparison::kNone: return false;
  }
  return false;
}

// A number widened for comparison, as compare_values widens a scalar.
double widened(const Number& n) {
  switch (n.type) {
    case values::kReal:
    case values::kRealE: return single_of(n.word);
    case kDouble: return double_of(n.word);
    default: return integer_of(n.word);
  }
}

}  // namespace

// The entry's 32 bytes into scratch: read again from the remembered slot
// while the store says the answer stands; otherwise find_entry is asked
// and its answer remembered, with a handle when the entry is a numeric
// scalar in a page. A store that remembers no answers is asked every time.
const std::uint8_t* Interpreter::remembered_entry(NameMemo& memo, store::Slot& scratch) {
  if (store_.stands(memo.answer) && store_.read_slot(scratch, memo.answer.slot) == kOk &&
      store::same_name(scratch.data() + store::entry_field::kName, memo.name.chars.data())) {
    return scratch.data();
  }
  store::Entry entry;
  std::int32_t slot = 0;
  last_search_ = store_.find_entry(memo.name, entry, slot);
  if (last_search_ != kOk) {
    forget(memo);
    return nullptr;
  }
  remember(memo, slot);
  scratch = entry.slot;
  return scratch.data();
}

// The slot find_entry gave for the memo's name just now.
void Interpreter::remember(NameMemo& memo, std::int32_t slot) {
  forget(memo);
  if (!store_.remembers_answers()) return;
  memo.answer = store_.answer_at(slot);
  store_.hold_scalar(slot, nullptr, memo.held);
}

void Interpreter::forget(NameMemo& memo) {
  memo.answer = store::Answer{};
  memo.held = store::ScalarHandle{};
}

// A numeric scalar's value is its type code (kind - 10) and its value
// bytes, as read_scalar gives it.
inline bool Interpreter::read_remembered(NameMemo& memo, Number& value) {
  if (std::uint64_t word = 0; memo.held.type != 0 && store_.value_word(memo.held, word)) {
    value = Number{word, memo.held.type};
    return true;
  }
  store::Slot scratch;
  const std::uint8_t* entry = remembered_entry(memo, scratch);
  if (entry == nullptr) return false;
  const std::uint8_t type = store::numeric_scalar_type(entry);
  if (type == 0) return false;
  value = Number{values::load_value_word(entry + store::entry_field::kValue), type};
  return true;
}

namespace {

// left op right into left by the operator's code; false when the general
// operation must give the outcome.
[[gnu::always_inline]] inline bool apply_binary(StepItem::Code code, Number& left, const Number& right) {
  if (code == StepItem::Code::kAdd) return scalar_binary<'+'>(left, right) || general_binary(add_values, left, right);
  if (code == StepItem::Code::kMultiply) {
    return scalar_binary<'*'>(left, right) || general_binary(multiply_values, left, right);
  }
  if (code == StepItem::Code::kSubtract) {
    return scalar_binary<'-'>(left, right) || general_binary(subtract_values, left, right);
  }
  return general_binary(divide_values, left, right);
}

}  // namespace

// The value of an operand item: a variable or a constant.
[[gnu::always_inline]] inline bool Interpreter::step_operand(Step& step, const StepItem& item, Number& value) {
  if (item.code == StepItem::Code::kConstant) {
    value = item.constant;
    return true;
  }
  return read_remembered(step.memos[item.memo], value);
}

// value op= the operator's own right operand.
[[gnu::always_inline]] inline bool Interpreter::apply_with_operand(Step& step, const StepItem& op, Number& value) {
  Number right;
  if (op.right == StepItem::Right::kConstant) {
    right = op.constant;
  } else if (!read_remembered(step.memos[op.memo], right)) {
    return false;
  }
  return apply_binary(op.code, value, right);
}

// The record's step, worked out at its first run, when it has the form.
Step* Interpreter::prepared_step(CachedRecord& c, Step::Form form) {
  if (c.step.form == Step::Form::kUnknown) build_step(c);
  if (c.step.form != form) return nullptr;
  return &c.step;
}

// The items on a stack of numbers; the result is the bottom entry, as the
// general evaluation gives it. The two common shapes are taken without the
// stack, in the order the stack would take them.
[[gnu::always_inline]] inline bool Interpreter::evaluate_step(Step& step, const StepExpression& e, Number& value) {
  const std::vector<StepItem>& items = e.items;
  if (e.shape == StepExpression::Shape::kChain) {
    if (!step_operand(step, items[0], value)) return false;
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (!apply_with_operand(step, items[i], value)) return false;
    }
    return true;
  }
  if (e.shape == StepExpression::Shape::kOperandAndTerm) {
    Number term;
    return step_operand(step, items[0], value) && step_operand(step, items[1], term) &&
           apply_with_operand(step, items[2], term) && apply_binary(items[3].code, value, term);
  }
  return evaluate_step_items(step, e, value);
}

// The general form, kept out of the callers so that their common case
// stays small.
bool Interpreter::evaluate_step_items(Step& step, const StepExpression& e, Number& value) {
  const std::vector<StepItem>& items = e.items;
  std::array<Number, kStackCapacity>& stack = step_stack_;
  std::size_t depth = 0;
  // The items are told apart by a chain of branches, the most frequent
  // first: each branch predicts on its own, where one jump through a table
  // would mispredict at most items.
  for (const StepItem& item : items) {
    const StepItem::Code code = item.code;
    if (code == StepItem::Code::kVariable) {
      if (!read_remembered(step.memos[item.memo], stack[depth])) return false;
      ++depth;
    } else if (code == StepItem::Code::kConstant) {
      stack[depth++] = item.constant;
    } else if (code == StepItem::Code::kNegate) {
      values::TypedValue result;
      if (negate_value(typed_value(stack[depth - 1]), result) != kOk) return false;
      stack[depth - 1] = number_of(result);
    } else if (code != StepItem::Code::kPlus) {
      // A binary operator: its right operand from the stack or its own.
      Number right;
      if (item.right == StepItem::Right::kStack) {
        right = stack[--depth];
      } else if (item.right == StepItem::Right::kConstant) {
        right = item.constant;
      } else if (!read_remembered(step.memos[item.memo], right)) {
        return false;
      }
      if (!apply_binary(code, stack[depth - 1], right)) return false;
    }
    // kPlus: the operand unchanged, whatever its type code.
  }
  value = stack[0];
  return true;
}

// The value converted to the target's type as assign_number_to_scalar
// converts it, then written into the entry; a target that is not a
// numeric scalar, a conversion that fails, or an entry whose record is not
// the pending one goes to the general handler, which finds the same entry.
bool Interpreter::assign_by_step(CachedRecord& c, Status& status) {
  Step* step = prepared_step(c, Step::Form::kAssignment);
  if (step == nullptr) return false;
  status = kOk;
  Number value;
  if (!evaluate_step(*step, step->left, value) || !values::is_numeric_type(value.type)) return false;
  // The common case: the target remembered as a numeric scalar in the
  // pending record.
  NameMemo& target = step->memos[step->target];
  if (target.held.type != 0 && store_.stands(target.held)) return store_step_value(target, value);
  return assign_value_by_step(target, value, status);
}

// The value converted to the memo's type as the general handler converts
// it, written into the entry; false, with nothing written, when the
// conversion fails.
[[gnu::always_inline]] inline bool Interpreter::store_step_value(NameMemo& target, const Number& value) {
  std::uint64_t stored = 0;
  if (values::convert_word(value.type, value.word, target.held.type, stored) != kOk) return false;
  return store_.set_value_word(target.held, stored);
}

// A target not at hand: looked up again, then written in the pending
// record, or else assigned by the general handler's own last step with the
// value it would compute. A name not found is created as the general
// handler creates it: a scalar of the value's own type holding the value
// (a block's temporary, made anew at every pass of a loop).
bool Interpreter::assign_value_by_step(NameMemo& target, const Number& value, Status& status) {
  store::Slot scratch;
  const std::uint8_t* entry = remembered_entry(target, scratch);
  if (entry == nullptr && last_search_ == store::kNotFound) {
    std::int32_t slot = 0;
    const values::TypedValue typed = typed_value(value);
    status = store_.create_scalar_with_value(target.name, values::scalar_kind(typed.type), typed.bytes, slot);
    if (status == kOk) remember(target, slot);
    return true;
  }
  if (entry == nullptr) return false;
  if (store::numeric_scalar_type(entry) == 0) return false;
  if (target.held.type != 0 && store_.stands(target.held)) return store_step_value(target, value);
  std::int32_t slot = 0;
  status = variables::assign_number_to_scalar(store_, target.name, typed_value(value), slot);
  return true;
}

// Both operands by their steps, then the comparison as compare_values
// makes it; a complex operand is compared by compare_values itself.
bool Interpreter::test_by_step(CachedRecord& c, bool& holds) {
  Step* step = prepared_step(c, Step::Form::kCondition);
  if (step == nullptr) return false;
  Number left, right;
  if (!evaluate_step(*step, step->left, left) || !evaluate_step(*step, step->right, right)) return false;
  // A type code outside the numeric ones makes the general handler take
  // the operand as characters.
  if (!values::is_numeric_type(left.type) || !values::is_numeric_type(right.type)) return false;
  if (left.type == kInteger && right.type == kInteger) {
    // Both widen to doubles exactly, so the integers order as they do.
    holds = compare(step->comparison, integer_of(left.word), integer_of(right.word));
    return true;
  }
  if (left.type == kComplex || right.type == kComplex) {
    return compare_values(typed_value(left), typed_value(right), step->comparison_text.view(), holds) == kOk;
  }
  holds = compare(step->comparison, widened(left), widened(right));
  return true;
}

}  // namespace qv::interpreter
