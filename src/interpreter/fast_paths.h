// The fast paths of the executor: an assignment or a condition of the
// common shapes (instruction.h's FastForm) run in registers on the one
// numeric type, reading and writing its variables through the handles
// that the store's door gave for them, so that a record run again touches
// the store without searching its directory. What stands is store.h's
// invariants 4 and 5, so that the names outside a block keep their
// handles while the block is entered and left.
//
// A fast path gives up, with nothing changed, whenever anything is not as
// it expects (a name read but not found, or not a numeric scalar, a
// complex ordering, a failure of any kind); the executor then runs the
// record from its start by the general routine (handlers.h), which gives
// every status. A target not found it creates itself, as the general
// routine would, with the status of the creation. What a fast path
// computes is what the general routine computes, byte for byte: the same
// arithmetic, the same conversions, the same entry written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "interpreter/comparisons.h"
#include "interpreter/evaluation_stack.h"
#include "interpreter/instruction.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// What a fast path did with its record: it ran the whole record, with
// status (an assignment's) or holds (a condition's outcome); or not done:
// nothing changed, the general routine runs the record. Held in one word,
// so that it passes in a register from routine to routine.
class FastOutcome {
 public:
  FastOutcome() = default;
  constexpr FastOutcome(bool done, bool holds, Status status)
      : bits_(static_cast<std::uint64_t>(done) | static_cast<std::uint64_t>(holds) << 1 |
              std::uint64_t{static_cast<std::uint32_t>(status)} << 32) {}
  bool done() const { return (bits_ & 1u) != 0; }
  // Done, with status 0 and the outcome false: an assignment that ran.
  bool ran() const { return bits_ == 1u; }
  bool holds() const { return (bits_ & 2u) != 0; }
  Status status() const { return static_cast<Status>(static_cast<std::uint32_t>(bits_ >> 32)); }

 private:
  std::uint64_t bits_ = 0;
};

// The fast paths compute on numbers passed in registers; a number of type
// code kNoResult (never a numeric one) means that the fast path gives up.
inline constexpr std::uint8_t kGiveUp = kNoResult;

class FastPaths {
 public:
  explicit FastPaths(store::Store& store) : store_(store) {}

  // Runs an assignment or evaluates a condition by its fast form, through
  // the routine made for its shapes and types.
  FastOutcome run(Instruction& instruction) { return instruction.fast.routine(*this, instruction); }
  // The routine of a form just decoded: chooses the routine for its shapes
  // and runs it.
  static FastOutcome first_run(FastPaths& paths, Instruction& in) {
    in.fast.routine = routine_for(in.fast);
    return in.fast.routine(paths, in);
  }

 private:
  using Shape = FastExpression::Shape;
  // The routine for the form's shapes, kept as its general routine; the
  // routine that runs it first (quicken, for the shapes that have routines
  // made for their types).
  static FastRoutine routine_for(FastForm& fast);
  // Runs the form by its general routine, then makes the form's routine
  // the one made for the types its variables now have, where one is.
  [[gnu::noinline]] static FastOutcome quicken(FastPaths& paths, Instruction& in);
  static FastRoutine typed_routine(Instruction& in);
  static FastRoutine general_routine_for(const FastForm& fast);
  // The routines made for types (fast_paths.cpp): "T = A op 1" and
  // "T = A op B", "T = A op1 (B op2 1)" with T of A's type, and "A cmp 1",
  // for the numeric types of QV_TYPED_NUMBERS known when the routine is
  // chosen. A constant is taken in the type the operation widens it to
  // where that loses nothing (FastForm::typed_constant), so that fewer
  // routines serve. Each runs only while every handle it reads stands
  // with the type it was made for, weighed inline as the store weighs it
  // (a global handle by one comparison), and hands the form to quicken
  // otherwise, with nothing changed. The target's type is the handle's
  // own, converted to as assign_value converts.
  template <Operation Op, std::uint8_t A, std::uint8_t K, bool V>
  [[gnu::noinline]] static FastOutcome assign_typed(FastPaths& paths, Instruction& in);
  template <Operation Op1, Operation Op2, std::uint8_t A, std::uint8_t B, std::uint8_t K>
  [[gnu::noinline]] static FastOutcome assign_term_typed(FastPaths& paths, Instruction& in);
  template <Comparison C, std::uint8_t A, std::uint8_t K>
  [[gnu::noinline]] static FastOutcome test_typed(FastPaths& paths, Instruction& in);
  // The value word of a memo's handle when it stands with type code type,
  // weighed as the store weighs it.
  [[gnu::always_inline]] bool typed_word(FormVariable& memo, std::uint8_t type, std::uint64_t& word) {
    if (memo.held.type != type || !store_.stands(memo.held)) return false;
    word = store_.standing_value_word(memo.held);
    return true;
  }
  // The value word of a memo's handle that the form's weighing vouches for.
  [[gnu::always_inline]] std::uint64_t vouched_word(const FormVariable& memo) const {
    return store_.standing_value_word(memo.held);
  }
  // Whether the form's handles were weighed at the clock value the clock
  // still shows (FastForm::typed_checked).
  [[gnu::always_inline]] bool vouched(const FastForm& fast) const {
    return fast.typed_checked == store_.clock() ||
           (fast.typed_checked == (store_.clock() | store::kBlockRegionClock) && fast.typed_marks == store_.block_marks());
  }
  // The form vouched for now; block: one of its handles is in the block
  // region.
  [[gnu::always_inline]] void vouch(FastForm& fast, bool block) const {
    fast.typed_checked = block ? store_.clock() | store::kBlockRegionClock : store_.clock();
    if (block) fast.typed_marks = store_.block_marks();
  }
  // The value, of type code R, written into the target: as it is where the
  // target's handle stands on R (R's words need no conversion but a real's
  // range test), else by store_converted; a target that does not stand by
  // store_again. global: every handle read was a global one; with the
  // target's global too, the form is vouched for at this clock value.
  template <std::uint8_t R>
  static FastOutcome store_typed(FastPaths& paths, Instruction& in, std::uint64_t word, bool global);
  [[gnu::noinline]] static FastOutcome store_converted(FastPaths& paths, Instruction& in, Number value);
  [[gnu::noinline]] static FastOutcome store_again(FastPaths& paths, Instruction& in, Number value);
  // The form handed to its general routine, which may give its memos
  // other handles: the form is vouched for no more.
  [[gnu::noinline]] static FastOutcome hand_over(FastPaths& paths, Instruction& in);
  // An assignment whose value has the shape S; a condition whose operands
  // have the shapes L and R; the same for any shapes.
  template <Shape S>
  static FastOutcome assign_as(FastPaths& paths, Instruction& in);
  template <Shape L, Shape R>
  static FastOutcome test_as(FastPaths& paths, Instruction& in);
  static FastOutcome test_any(FastPaths& paths, Instruction& in);
  static FastOutcome no_fast_form(FastPaths&, Instruction&) { return {}; }
  FastOutcome assign_value(FastForm& fast, Number value);
  FastOutcome compare(const Instruction& in, Number left, Number right);
  // The expression's value by its shape known, or by its shape as it is.
  template <Shape S>
  Number evaluate_as(const FastExpression& e);
  Number evaluate(const FastExpression& e);
  [[gnu::noinline]] Number evaluate_on_stack(const FastExpression& e);
  Number operand(const FastItem& item);
  Number with_right(const FastItem& op, Number value);
  // The numeric scalar a memo names, as find_entry finds it: its value, or
  // kGiveUp (not found, not a numeric scalar, a failure).
  Number read(FormVariable& memo);
  [[gnu::noinline]] Number read_again(FormVariable& memo);
  // A target whose handle does not stand, remade by the store where a
  // block's end left it (its handle then stands on it); false, with
  // nothing changed, when the store cannot.
  bool remade(FormVariable& target, const Number& value) {
    if (!store_.remake_scalar(target.name, value.type, value.word, target.held)) return false;
    target.answer = store_.answer_at(target.held.slot);
    return true;
  }
  // assign's work for a target whose handle does not stand.
  [[gnu::noinline]] FastOutcome assign_found_again(FormVariable& target, const Number& value);
  // The 32 bytes of the entry that the memo names, as find_entry would
  // find them now, copied into scratch; nullptr when the lookup gives no
  // entry (last_search_ tells why).
  const std::uint8_t* entry_of(FormVariable& memo, store::Slot& scratch);
  // Keeps the slot find_entry just gave for the memo's name, with a handle
  // when it holds a numeric scalar in a page; forget drops what it keeps.
  void remember(FormVariable& memo, std::int32_t slot);
  static void forget(FormVariable& memo);

  store::Store& store_;
  std::array<Number, kStackCapacity> stack_{};
  Status last_search_ = kOk;
};

// ---- The hot paths ----

// left op right for any numeric operands, out of the fast paths' way.
[[gnu::noinline]] Number general_binary(Operation op, Number left, Number right);

// left op right; kGiveUp when the general routine must give the outcome
// (a failure, whose status it gives).
[[gnu::always_inline]] inline Number fast_binary(Operation op, Number left, Number right) {
  if (is_scalar_code(left.type) && is_scalar_code(right.type)) [[likely]] return scalar_result(op, left, right);
  return general_binary(op, left, right);
}

// A numeric scalar's value is its type code and its value bytes, as
// read_scalar gives it. A memo without a handle has none that stands.
[[gnu::always_inline]] inline Number FastPaths::read(FormVariable& memo) {
  if (std::uint64_t word = 0; store_.value_word(memo.held, word)) [[likely]] return Number{word, memo.held.type};
  return read_again(memo);
}

// The value of an operand item: a variable or a constant.
[[gnu::always_inline]] inline Number FastPaths::operand(const FastItem& item) {
  if (item.code == FastItem::Code::kConstant) return item.constant;
  return read(*item.memo);
}

// value op the operator's own right operand.
[[gnu::always_inline]] inline Number FastPaths::with_right(const FastItem& op, Number value) {
  const Number right = op.right == FastItem::Right::kConstant ? op.constant : read(*op.memo);
  if (right.type == kGiveUp) return right;
  return fast_binary(op.operation, value, right);
}

// The items on a stack of numbers; the result is the bottom entry, as the
// general evaluation gives it. The common shapes are taken without the
// stack, in the order the stack would take them.
template <FastExpression::Shape S>
[[gnu::always_inline]] inline Number FastPaths::evaluate_as(const FastExpression& e) {
  const FastItem* items = e.items.data();
  if constexpr (S == Shape::kVariable) {
    return read(*items[0].memo);
  } else if constexpr (S == Shape::kConstant) {
    return items[0].constant;
  } else if constexpr (S == Shape::kVariableOpConstant) {
    const Number value = read(*items[0].memo);
    if (value.type == kGiveUp) return value;
    return fast_binary(items[1].operation, value, items[1].constant);
  } else if constexpr (S == Shape::kVariableOpVariable) {
    const Number value = read(*items[0].memo);
    if (value.type == kGiveUp) return value;
    const Number right = read(*items[1].memo);
    if (right.type == kGiveUp) return right;
    return fast_binary(items[1].operation, value, right);
  } else if constexpr (S == Shape::kOperandAndTerm) {
    const Number value = operand(items[0]);
    if (value.type == kGiveUp) return value;
    Number term = operand(items[1]);
    if (term.type == kGiveUp) return term;
    term = with_right(items[2], term);
    if (term.type == kGiveUp) return term;
    return fast_binary(items[3].operation, value, term);
  } else if constexpr (S == Shape::kChain) {
    Number value = operand(items[0]);
    const FastItem* end = items + e.items.size();
    for (const FastItem* i = items + 1; i != end && value.type != kGiveUp; ++i) value = with_right(*i, value);
    return value;
  } else {
    return evaluate_on_stack(e);
  }
}

[[gnu::always_inline]] inline Number FastPaths::evaluate(const FastExpression& e) {
  switch (e.shape) {
    case Shape::kVariable: return evaluate_as<Shape::kVariable>(e);
    case Shape::kConstant: return evaluate_as<Shape::kConstant>(e);
    case Shape::kVariableOpConstant: return evaluate_as<Shape::kVariableOpConstant>(e);
    case Shape::kVariableOpVariable: return evaluate_as<Shape::kVariableOpVariable>(e);
    case Shape::kOperandAndTerm: return evaluate_as<Shape::kOperandAndTerm>(e);
    case Shape::kChain: return evaluate_as<Shape::kChain>(e);
    case Shape::kGeneral: break;
  }
  return evaluate_on_stack(e);
}

// The value converted to the target's type as assign_number_to_scalar
// converts it, then written through the target's handle; a target that is
// not a numeric scalar, a conversion that fails, or an entry whose record
// is not a page goes to the general routine, which finds the same entry.
// A value of any type but kGiveUp is numeric.
[[gnu::always_inline]] inline FastOutcome FastPaths::assign_value(FastForm& fast, Number value) {
  if (value.type == kGiveUp) return {};
  FormVariable& target = *fast.target;
  if (store_.stands(target.held)) [[likely]] {
    std::uint64_t stored = 0;
    if (values::convert_word(value.type, value.word, target.held.type, stored) != kOk) return {};
    store_.set_standing_value_word(target.held, stored);
    return {true, false, kOk};
  }
  return assign_found_again(target, value);
}

// The comparison as the general routine makes it; a complex ordering is
// left to it, and so is an operand of another type code, which it takes
// as characters.
[[gnu::always_inline]] inline FastOutcome FastPaths::compare(const Instruction& in, Number left, Number right) {
  if (!values::is_numeric_type(left.type) || !values::is_numeric_type(right.type)) return {};
  bool holds = false;
  if (compare_numbers(in.comparison, left, right, holds) != kOk) return {};
  return {true, holds, kOk};
}

template <FastExpression::Shape S>
FastOutcome FastPaths::assign_as(FastPaths& paths, Instruction& in) {
  return paths.assign_value(in.fast, paths.evaluate_as<S>(in.fast.left));
}

template <FastExpression::Shape L, FastExpression::Shape R>
FastOutcome FastPaths::test_as(FastPaths& paths, Instruction& in) {
  const Number left = paths.evaluate_as<L>(in.fast.left);
  if (left.type == kGiveUp) return {};
  return paths.compare(in, left, paths.evaluate_as<R>(in.fast.right));
}

}  // namespace qv::interpreter
