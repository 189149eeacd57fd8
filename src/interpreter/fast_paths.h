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
#include <cstdint>

#include "common/status.h"
#include "interpreter/comparisons.h"
#include "interpreter/evaluation_stack.h"
#include "interpreter/instruction.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// What a fast path did with its record.
struct FastOutcome {
  // The fast path ran the whole record, with status (an assignment's) or
  // holds (a condition's outcome); false: nothing changed, the general
  // routine runs the record.
  bool done = false;
  bool holds = false;
  Status status = kOk;
};

// The fast paths compute on numbers passed in registers; a number of type
// code kNoResult (never a numeric one) means that the fast path gives up.
inline constexpr std::uint8_t kGiveUp = kNoResult;

class FastPaths {
 public:
  explicit FastPaths(store::Store& store) : store_(store) {}

  // Runs an assignment of the fast form.
  [[gnu::noinline]] FastOutcome assign(Instruction& instruction);
  // Evaluates a condition of the fast form.
  [[gnu::noinline]] FastOutcome test(Instruction& instruction);

 private:
  Number evaluate(const FastExpression& e);
  [[gnu::noinline]] Number evaluate_on_stack(const FastExpression& e);
  Number operand(const FastItem& item);
  Number with_right(const FastItem& op, Number value);
  // The numeric scalar a memo names, as find_entry finds it: its value, or
  // kGiveUp (not found, not a numeric scalar, a failure).
  Number read(NameMemo& memo);
  [[gnu::noinline]] Number read_again(NameMemo& memo);
  // assign's work for a target whose handle does not stand.
  [[gnu::noinline]] FastOutcome assign_found_again(NameMemo& target, const Number& value);
  // The 32 bytes of the entry that the memo names, as find_entry would
  // find them now, copied into scratch; nullptr when the lookup gives no
  // entry (last_search_ tells why).
  const std::uint8_t* entry_of(NameMemo& memo, store::Slot& scratch);
  // Keeps the slot find_entry just gave for the memo's name, with a handle
  // when it holds a numeric scalar in a page; forget drops what it keeps.
  void remember(NameMemo& memo, std::int32_t slot);
  static void forget(NameMemo& memo);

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
[[gnu::always_inline]] inline Number FastPaths::read(NameMemo& memo) {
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
// general evaluation gives it. The two common shapes are taken without the
// stack, in the order the stack would take them.
[[gnu::always_inline]] inline Number FastPaths::evaluate(const FastExpression& e) {
  using Shape = FastExpression::Shape;
  const FastItem* items = e.items.data();
  switch (e.shape) {
    case Shape::kVariable:
      return read(*items[0].memo);
    case Shape::kConstant:
      return items[0].constant;
    case Shape::kVariableOpConstant: {
      const Number value = read(*items[0].memo);
      if (value.type == kGiveUp) return value;
      return fast_binary(items[1].operation, value, items[1].constant);
    }
    case Shape::kVariableOpVariable: {
      const Number value = read(*items[0].memo);
      if (value.type == kGiveUp) return value;
      const Number right = read(*items[1].memo);
      if (right.type == kGiveUp) return right;
      return fast_binary(items[1].operation, value, right);
    }
    case Shape::kOperandAndTerm: {
      const Number value = operand(items[0]);
      if (value.type == kGiveUp) return value;
      Number term = operand(items[1]);
      if (term.type == kGiveUp) return term;
      term = with_right(items[2], term);
      if (term.type == kGiveUp) return term;
      return fast_binary(items[3].operation, value, term);
    }
    case Shape::kChain: {
      Number value = operand(items[0]);
      const FastItem* end = items + e.items.size();
      for (const FastItem* i = items + 1; i != end && value.type != kGiveUp; ++i) value = with_right(*i, value);
      return value;
    }
    case Shape::kGeneral:
      break;
  }
  return evaluate_on_stack(e);
}

}  // namespace qv::interpreter
