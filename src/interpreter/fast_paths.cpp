// The fast paths: remembered handles, the arithmetic of the common shapes
// in registers, and the one entry written at the end. Whatever a fast path
// does not do itself, it leaves to the general routine before anything
// has changed.

#include "interpreter/fast_paths.h"

#include "interpreter/arithmetic.h"
#include "interpreter/comparisons.h"
#include "variables/assignment.h"

namespace qv::interpreter {

namespace {

// left op right for any numeric operands, out of the fast paths' way.
[[gnu::noinline]] bool general_binary(Operation op, Number& left, const Number& right) {
  Number result;
  if (operate(op, left, right, result) != kOk) return false;
  left = result;
  return true;
}

// left op right into left; false when the general routine must give the
// outcome (a failure, whose status it gives).
[[gnu::always_inline]] inline bool binary(Operation op, Number& left, const Number& right) {
  if (is_scalar_code(left.type) && is_scalar_code(right.type)) [[likely]] {
    return scalar_operation(op, left, right) == kOk;
  }
  return general_binary(op, left, right);
}

}  // namespace

// The entry's 32 bytes into scratch: read again from the remembered slot
// while the store says the answer stands; otherwise find_entry is asked
// and its answer remembered, with a handle when the entry is a numeric
// scalar in a page. A store that remembers no answers is asked every time.
const std::uint8_t* FastPaths::entry_of(NameMemo& memo, store::Slot& scratch) {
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

void FastPaths::remember(NameMemo& memo, std::int32_t slot) {
  forget(memo);
  if (!store_.remembers_answers()) return;
  memo.answer = store_.answer_at(slot);
  store_.hold_scalar(slot, nullptr, memo.held);
}

void FastPaths::forget(NameMemo& memo) {
  memo.answer = store::Answer{};
  memo.held = store::ScalarHandle{};
}

// A numeric scalar's value is its type code (kind - 10) and its value
// bytes, as read_scalar gives it.
[[gnu::always_inline]] inline bool FastPaths::read(NameMemo& memo, Number& value) {
  if (std::uint64_t word = 0; memo.held.type != 0 && store_.value_word(memo.held, word)) [[likely]] {
    value = Number{word, memo.held.type};
    return true;
  }
  return read_again(memo, value);
}

bool FastPaths::read_again(NameMemo& memo, Number& value) {
  store::Slot scratch;
  const std::uint8_t* entry = entry_of(memo, scratch);
  if (entry == nullptr) return false;
  const std::uint8_t type = store::numeric_scalar_type(entry);
  if (type == 0) return false;
  value = Number{values::load_value_word(entry + store::entry_field::kValue), type};
  return true;
}

// The value of an operand item: a variable or a constant.
[[gnu::always_inline]] inline bool FastPaths::operand(FastForm& fast, const FastItem& item, Number& value) {
  if (item.code == FastItem::Code::kConstant) {
    value = item.constant;
    return true;
  }
  return read(fast.memos[item.memo], value);
}

// value op= the operator's own right operand.
[[gnu::always_inline]] inline bool FastPaths::with_right(FastForm& fast, const FastItem& op, Number& value) {
  Number right;
  if (op.right == FastItem::Right::kConstant) {
    right = op.constant;
  } else if (!read(fast.memos[op.memo], right)) {
    return false;
  }
  return binary(op.operation, value, right);
}

// The items on a stack of numbers; the result is the bottom entry, as the
// general evaluation gives it. The two common shapes are taken without the
// stack, in the order the stack would take them.
[[gnu::always_inline]] inline bool FastPaths::evaluate(FastForm& fast, const FastExpression& e, Number& value) {
  const FastItem* items = e.items.data();
  if (e.shape == FastExpression::Shape::kChain) {
    if (!operand(fast, items[0], value)) return false;
    const std::size_t n = e.items.size();
    for (std::size_t i = 1; i < n; ++i) {
      if (!with_right(fast, items[i], value)) return false;
    }
    return true;
  }
  if (e.shape == FastExpression::Shape::kOperandAndTerm) {
    Number term;
    return operand(fast, items[0], value) && operand(fast, items[1], term) && with_right(fast, items[2], term) &&
           binary(items[3].operation, value, term);
  }
  return evaluate_on_stack(fast, e, value);
}

// The general shape, kept out of the callers so that their common case
// stays small.
bool FastPaths::evaluate_on_stack(FastForm& fast, const FastExpression& e, Number& value) {
  std::size_t depth = 0;
  for (const FastItem& item : e.items) {
    switch (item.code) {
      case FastItem::Code::kVariable:
        if (!read(fast.memos[item.memo], stack_[depth])) return false;
        ++depth;
        break;
      case FastItem::Code::kConstant:
        stack_[depth++] = item.constant;
        break;
      case FastItem::Code::kUnary:
        if (Number result; operate_unary(item.operation, stack_[depth - 1], result) == kOk) {
          stack_[depth - 1] = result;
        } else {
          return false;
        }
        break;
      case FastItem::Code::kBinary: {
        // Its right operand from the stack or its own.
        Number right;
        if (item.right == FastItem::Right::kStack) {
          right = stack_[--depth];
        } else if (item.right == FastItem::Right::kConstant) {
          right = item.constant;
        } else if (!read(fast.memos[item.memo], right)) {
          return false;
        }
        if (!binary(item.operation, stack_[depth - 1], right)) return false;
        break;
      }
    }
  }
  value = stack_[0];
  return true;
}

// The value converted to the target's type as assign_number_to_scalar
// converts it, then written into the entry; a target that is not a
// numeric scalar, a conversion that fails, or an entry whose record is not
// a page goes to the general routine, which finds the same entry.
bool FastPaths::assign(Instruction& in, Status& status) {
  FastForm& fast = in.fast;
  if (fast.form != FastForm::Form::kAssignment) return false;
  status = kOk;
  Number value;
  if (!evaluate(fast, fast.left, value) || !values::is_numeric_type(value.type)) return false;
  NameMemo& target = fast.memos[fast.target];
  if (target.held.type != 0 && store_.stands(target.held)) [[likely]] return store_value(target, value);
  return assign_found_again(target, value, status);
}

[[gnu::always_inline]] inline bool FastPaths::store_value(NameMemo& target, const Number& value) {
  std::uint64_t stored = 0;
  if (values::convert_word(value.type, value.word, target.held.type, stored) != kOk) return false;
  return store_.set_value_word(target.held, stored);
}

// A target not at hand: looked up again, then written through its handle,
// or else assigned by the general routine's own last step with the value
// it would compute. A name not found is created as the general routine
// creates it: a scalar of the value's own type holding the value (a
// block's temporary, made anew at every pass of a loop).
bool FastPaths::assign_found_again(NameMemo& target, const Number& value, Status& status) {
  store::Slot scratch;
  const std::uint8_t* entry = entry_of(target, scratch);
  if (entry == nullptr && last_search_ == store::kNotFound) {
    std::int32_t slot = 0;
    const values::TypedValue typed = typed_value(value);
    status = store_.create_scalar_with_value(target.name, values::scalar_kind(typed.type), typed.bytes, slot);
    if (status == kOk) remember(target, slot);
    return true;
  }
  if (entry == nullptr) return false;
  if (store::numeric_scalar_type(entry) == 0) return false;
  if (target.held.type != 0 && store_.stands(target.held)) return store_value(target, value);
  std::int32_t slot = 0;
  status = variables::assign_number_to_scalar(store_, target.name, typed_value(value), slot);
  return true;
}

// Both operands, then the comparison as the general routine makes it; a
// complex ordering is left to it.
bool FastPaths::test(Instruction& in, bool& holds) {
  FastForm& fast = in.fast;
  if (fast.form != FastForm::Form::kCondition) return false;
  Number left, right;
  if (!evaluate(fast, fast.left, left) || !evaluate(fast, fast.right, right)) return false;
  // A type code outside the numeric ones makes the general routine take
  // the operand as characters.
  if (!values::is_numeric_type(left.type) || !values::is_numeric_type(right.type)) return false;
  return compare_numbers(in.comparison, left, right, holds) == kOk;
}

}  // namespace qv::interpreter
