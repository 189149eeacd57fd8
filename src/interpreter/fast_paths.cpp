// The fast paths: remembered handles, the arithmetic of the common shapes
// in registers, and the one entry written at the end. Whatever a fast path
// does not do itself, it leaves to the general routine before anything
// has changed.

#include "interpreter/fast_paths.h"

#include "interpreter/arithmetic.h"
#include "interpreter/comparisons.h"
#include "variables/assignment.h"

namespace qv::interpreter {

Number general_binary(Operation op, Number left, Number right) {
  Number result;
  if (operate(op, left, right, result) != kOk) result.type = kGiveUp;
  return result;
}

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

Number FastPaths::read_again(NameMemo& memo) {
  store::Slot scratch;
  const std::uint8_t* entry = entry_of(memo, scratch);
  if (entry == nullptr) return Number{0, kGiveUp};
  // kGiveUp for an entry that is no numeric scalar.
  return Number{values::load_value_word(entry + store::entry_field::kValue), store::numeric_scalar_type(entry)};
}

// The general shape, kept out of the callers so that their common case
// stays small.
Number FastPaths::evaluate_on_stack(const FastExpression& e) {
  constexpr Number kGivenUp{0, kGiveUp};
  std::size_t depth = 0;
  for (const FastItem& item : e.items) {
    switch (item.code) {
      case FastItem::Code::kVariable:
        if ((stack_[depth] = read(*item.memo)).type == kGiveUp) return kGivenUp;
        ++depth;
        break;
      case FastItem::Code::kConstant:
        stack_[depth++] = item.constant;
        break;
      case FastItem::Code::kUnary:
        if (Number result; operate_unary(item.operation, stack_[depth - 1], result) == kOk) {
          stack_[depth - 1] = result;
        } else {
          return kGivenUp;
        }
        break;
      case FastItem::Code::kBinary: {
        // Its right operand from the stack or its own.
        Number right;
        if (item.right == FastItem::Right::kStack) {
          right = stack_[--depth];
        } else if (item.right == FastItem::Right::kConstant) {
          right = item.constant;
        } else if ((right = read(*item.memo)).type == kGiveUp) {
          return kGivenUp;
        }
        if ((stack_[depth - 1] = fast_binary(item.operation, stack_[depth - 1], right)).type == kGiveUp) return kGivenUp;
        break;
      }
    }
  }
  return stack_[0];
}

// A target not at hand: looked up again, then written through its handle,
// or else assigned by the general routine's own last step with the value
// it would compute. A name not found is created as the general routine
// creates it: a scalar of the value's own type holding the value (a
// block's temporary, made anew at every pass of a loop, which the store
// remakes where the handle held on it says, when it can).
FastOutcome FastPaths::assign_found_again(NameMemo& target, const Number& value) {
  // A block's temporary made again at the next pass of its loop, where the
  // block's end left it: the store makes it in one step, without a search.
  if (target.held.type != 0) {
    const values::TypedValue typed = typed_value(value);
    if (store_.remake_scalar(target.name, values::scalar_kind(typed.type), typed.bytes, target.held)) {
      target.answer = store_.answer_at(target.held.slot);
      return {true, false, kOk};
    }
  }
  store::Slot scratch;
  const std::uint8_t* entry = entry_of(target, scratch);
  if (entry == nullptr && last_search_ == store::kNotFound) {
    std::int32_t slot = 0;
    const values::TypedValue typed = typed_value(value);
    const Status s = store_.create_scalar_with_value(target.name, values::scalar_kind(typed.type), typed.bytes, slot);
    if (s == kOk) remember(target, slot);
    return {true, false, s};
  }
  if (entry == nullptr || store::numeric_scalar_type(entry) == 0) return {};
  if (store_.stands(target.held)) {
    std::uint64_t stored = 0;
    if (values::convert_word(value.type, value.word, target.held.type, stored) != kOk) return {};
    store_.set_standing_value_word(target.held, stored);
    return {true, false, kOk};
  }
  std::int32_t slot = 0;
  return {true, false, variables::assign_number_to_scalar(store_, target.name, typed_value(value), slot)};
}

FastOutcome FastPaths::test_any(FastPaths& paths, Instruction& in) {
  const Number left = paths.evaluate(in.fast.left);
  if (left.type == kGiveUp) return {};
  return paths.compare(in, left, paths.evaluate(in.fast.right));
}

// Assignments by the shape of their value; conditions by the shapes of
// their two operands where each is one operand or "A op 1" on the left,
// by any shapes else.
FastRoutine FastPaths::routine_for(const FastForm& fast) {
  if (fast.form == FastForm::Form::kAssignment) {
    switch (fast.left.shape) {
      case Shape::kVariable: return assign_as<Shape::kVariable>;
      case Shape::kConstant: return assign_as<Shape::kConstant>;
      case Shape::kVariableOpConstant: return assign_as<Shape::kVariableOpConstant>;
      case Shape::kVariableOpVariable: return assign_as<Shape::kVariableOpVariable>;
      case Shape::kOperandAndTerm: return assign_as<Shape::kOperandAndTerm>;
      case Shape::kChain: return assign_as<Shape::kChain>;
      case Shape::kGeneral: return assign_as<Shape::kGeneral>;
    }
  }
  if (fast.form == FastForm::Form::kCondition) {
    const Shape l = fast.left.shape;
    const Shape r = fast.right.shape;
    const bool right_single = r == Shape::kVariable || r == Shape::kConstant;
    if (l == Shape::kVariable && right_single) {
      return r == Shape::kVariable ? test_as<Shape::kVariable, Shape::kVariable> : test_as<Shape::kVariable, Shape::kConstant>;
    }
    if (l == Shape::kVariableOpConstant && right_single) {
      return r == Shape::kVariable ? test_as<Shape::kVariableOpConstant, Shape::kVariable>
                                   : test_as<Shape::kVariableOpConstant, Shape::kConstant>;
    }
    return test_any;
  }
  return no_fast_form;
}

}  // namespace qv::interpreter
