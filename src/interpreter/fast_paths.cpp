// The fast paths: remembered handles, the arithmetic of the common shapes
// in registers, and the one entry written at the end. Whatever a fast path
// does not do itself, it leaves to the general routine before anything
// has changed.

#include "interpreter/fast_paths.h"

#include <algorithm>
#include <array>
#include <utility>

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
  if (remade(target, value)) return {true, false, kOk};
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

// ---- Routines made for types ----

namespace {

// The types and operations routines are made for, by their place; a
// routine's number counts through them, the last one fastest.
constexpr std::array<std::uint8_t, 3> kTypes{values::kInteger, values::kReal, values::kDouble};
constexpr std::array<Operation, 4> kOperations{Operation::kAdd, Operation::kSubtract, Operation::kMultiply,
                                               Operation::kDivide};
constexpr std::array<Operation, 2> kSums{Operation::kAdd, Operation::kSubtract};
constexpr std::array<Operation, 2> kProducts{Operation::kMultiply, Operation::kDivide};
constexpr std::array<Comparison, 6> kComparisons{Comparison::kEqual,     Comparison::kNotEqual,
                                                 Comparison::kLess,      Comparison::kLessOrEqual,
                                                 Comparison::kGreater,   Comparison::kGreaterOrEqual};

// The place of a value in a list; -1 when it is none of them.
template <typename T, std::size_t N>
int place_of(const std::array<T, N>& list, T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

template <bool Global>
bool FastPaths::typed_word(NameMemo& memo, std::uint8_t type, std::uint64_t& word) {
  if (memo.held.type != type || !handle_stands<Global>(memo.held)) return false;
  word = store_.standing_value_word(memo.held);
  return true;
}

// The arithmetic is scalar_result's and the conversion convert_word's, as
// in the general fast form, with the operands' types constants.
// V: the right operand K is a variable's type ("T = A op B"), else a
// constant's.
template <Operation Op, std::uint8_t A, std::uint8_t K, std::uint8_t T, bool V, bool Global>
FastOutcome FastPaths::assign_typed(FastPaths& paths, Instruction& in) {
  FastForm& fast = in.fast;
  const FastItem* items = fast.left.items.data();
  NameMemo& target = *fast.target;
  std::uint64_t a = 0;
  std::uint64_t k = items[1].constant.word;
  bool read = paths.typed_word<Global>(*items[0].memo, A, a);
  if constexpr (V) read = read && paths.typed_word<Global>(*items[1].memo, K, k);
  if constexpr (Global) {
    if (!read || target.held.type != T || !paths.handle_stands<true>(target.held)) [[unlikely]] {
      return assign_typed<Op, A, K, T, V, false>(paths, in);
    }
  } else {
    if (!read) return quicken(paths, in);
    if (!paths.store_.stands(target.held)) {
      // A target that does not stand may be a block's temporary to make
      // again, as assign_found_again makes it first.
      const Number value = scalar_result<Op>(Number{a, A}, Number{k, K});
      if (value.type != kNoResult && paths.remade(target, value)) return {true, false, kOk};
      return quicken(paths, in);
    }
    if (target.held.type != T) return quicken(paths, in);
  }
  const Number value = scalar_result<Op>(Number{a, A}, Number{k, K});
  std::uint64_t stored = 0;
  if (value.type == kNoResult || values::convert_word(result_type(A, K), value.word, T, stored) != kOk) [[unlikely]] {
    return fast.general(paths, in);
  }
  paths.store_.set_standing_value_word(target.held, stored);
  return {true, false, kOk};
}

template <Operation Op1, Operation Op2, std::uint8_t A, std::uint8_t B, std::uint8_t K, bool Global>
FastOutcome FastPaths::assign_term_typed(FastPaths& paths, Instruction& in) {
  FastForm& fast = in.fast;
  const FastItem* items = fast.left.items.data();
  NameMemo& target = *fast.target;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  const bool read = paths.typed_word<Global>(*items[0].memo, A, a) && paths.typed_word<Global>(*items[1].memo, B, b);
  constexpr std::uint8_t kTerm = result_type(B, K);
  if constexpr (Global) {
    if (!read || target.held.type != A || !paths.handle_stands<true>(target.held)) [[unlikely]] {
      return assign_term_typed<Op1, Op2, A, B, K, false>(paths, in);
    }
  } else {
    if (!read) return quicken(paths, in);
    if (!paths.store_.stands(target.held)) {
      const Number term = scalar_result<Op2>(Number{b, B}, Number{items[2].constant.word, K});
      const Number value = scalar_result<Op1>(Number{a, A}, Number{term.word, kTerm});
      if (term.type != kNoResult && value.type != kNoResult && paths.remade(target, value)) return {true, false, kOk};
      return quicken(paths, in);
    }
    if (target.held.type != A) return quicken(paths, in);
  }
  const Number term = scalar_result<Op2>(Number{b, B}, Number{items[2].constant.word, K});
  if (term.type == kNoResult) [[unlikely]] return fast.general(paths, in);
  const Number value = scalar_result<Op1>(Number{a, A}, Number{term.word, kTerm});
  std::uint64_t stored = 0;
  if (value.type == kNoResult || values::convert_word(result_type(A, kTerm), value.word, A, stored) != kOk)
      [[unlikely]] {
    return fast.general(paths, in);
  }
  paths.store_.set_standing_value_word(target.held, stored);
  return {true, false, kOk};
}

template <Comparison C, std::uint8_t A, std::uint8_t K, bool Global>
FastOutcome FastPaths::test_typed(FastPaths& paths, Instruction& in) {
  std::uint64_t a = 0;
  if (!paths.typed_word<Global>(*in.fast.left.items[0].memo, A, a)) [[unlikely]] {
    if constexpr (Global) return test_typed<C, A, K, false>(paths, in);
    return quicken(paths, in);
  }
  bool holds = false;
  compare_numbers(C, Number{a, A}, Number{in.fast.right.items[0].constant.word, K}, holds);
  return {true, holds, kOk};
}

FastOutcome FastPaths::quicken(FastPaths& paths, Instruction& in) {
  const FastOutcome outcome = in.fast.general(paths, in);
  in.fast.routine = typed_routine(in);
  return outcome;
}

// The routine made for the types the form's variables were last found
// with and its constants have; its general routine when none is.
FastRoutine FastPaths::typed_routine(const Instruction& in) {
  const FastForm& fast = in.fast;
  // Each made twice: for forms whose handles are all global, and for
  // forms with one in the block region, which is weighed as the store
  // weighs it.
  static constexpr auto kAssign = []<bool G, std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{&assign_typed<kOperations[I / 27 % 4], kTypes[I / 9 % 3], kTypes[I / 3 % 3],
                                                               kTypes[I % 3], (I >= 4 * 27), G>...};
  };
  static constexpr auto kAssignTerm = []<bool G, std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{&assign_term_typed<kSums[I / 54], kProducts[I / 27 % 2], kTypes[I / 9 % 3],
                                                                    kTypes[I / 3 % 3], kTypes[I % 3], G>...};
  };
  static constexpr auto kTest = []<bool G, std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{&test_typed<kComparisons[I / 9], kTypes[I / 3 % 3], kTypes[I % 3], G>...};
  };
  static constexpr std::array<std::array<FastRoutine, 2 * 4 * 27>, 2> kAssignBy{
      kAssign.template operator()<false>(std::make_index_sequence<2 * 4 * 27>{}),
      kAssign.template operator()<true>(std::make_index_sequence<2 * 4 * 27>{})};
  static constexpr std::array<std::array<FastRoutine, 4 * 27>, 2> kAssignTermBy{
      kAssignTerm.template operator()<false>(std::make_index_sequence<4 * 27>{}),
      kAssignTerm.template operator()<true>(std::make_index_sequence<4 * 27>{})};
  static constexpr std::array<std::array<FastRoutine, 6 * 9>, 2> kTestBy{
      kTest.template operator()<false>(std::make_index_sequence<6 * 9>{}),
      kTest.template operator()<true>(std::make_index_sequence<6 * 9>{})};

  const bool all_global = std::all_of(fast.memos.begin(), fast.memos.end(), [](const NameMemo& memo) {
    return (memo.held.clock & store::kBlockRegionClock) == 0;
  });
  const auto& assign_routines = kAssignBy[all_global];
  const auto& assign_term_routines = kAssignTermBy[all_global];
  const auto& test_routines = kTestBy[all_global];

  const FastItem* items = fast.left.items.data();
  const auto type = [](const NameMemo* memo) { return place_of(kTypes, memo->held.type); };
  const bool variable_op_variable = fast.left.shape == Shape::kVariableOpVariable;
  if (fast.form == FastForm::Form::kAssignment &&
      (fast.left.shape == Shape::kVariableOpConstant || variable_op_variable)) {
    const int op = place_of(kOperations, items[1].operation);
    const int a = type(items[0].memo);
    const int k = variable_op_variable ? type(items[1].memo) : place_of(kTypes, items[1].constant.type);
    const int t = type(fast.target);
    if (op >= 0 && a >= 0 && k >= 0 && t >= 0) {
      return assign_routines[static_cast<std::size_t>((((variable_op_variable ? 4 : 0) + op) * 3 + a) * 9 + k * 3 + t)];
    }
  }
  if (fast.form == FastForm::Form::kAssignment && fast.left.shape == Shape::kOperandAndTerm &&
      items[0].code == FastItem::Code::kVariable && items[1].code == FastItem::Code::kVariable &&
      items[2].right == FastItem::Right::kConstant) {
    const int op1 = place_of(kSums, items[3].operation);
    const int op2 = place_of(kProducts, items[2].operation);
    const int a = type(items[0].memo);
    const int b = type(items[1].memo);
    const int k = place_of(kTypes, items[2].constant.type);
    if (op1 >= 0 && op2 >= 0 && a >= 0 && b >= 0 && k >= 0 && fast.target->held.type == items[0].memo->held.type) {
      return assign_term_routines[static_cast<std::size_t>((((op1 * 2 + op2) * 3 + a) * 3 + b) * 3 + k)];
    }
  }
  if (fast.form == FastForm::Form::kCondition && fast.left.shape == Shape::kVariable &&
      fast.right.shape == Shape::kConstant) {
    const int c = place_of(kComparisons, in.comparison);
    const int a = type(items[0].memo);
    const int k = place_of(kTypes, fast.right.items[0].constant.type);
    if (c >= 0 && a >= 0 && k >= 0) return test_routines[static_cast<std::size_t>((c * 3 + a) * 3 + k)];
  }
  return fast.general;
}

// Assignments by the shape of their value; conditions by the shapes of
// their two operands where each is one operand or "A op 1" on the left,
// by any shapes else.
FastRoutine FastPaths::routine_for(FastForm& fast) {
  fast.general = general_routine_for(fast);
  return fast.general == no_fast_form ? no_fast_form : quicken;
}

FastRoutine FastPaths::general_routine_for(const FastForm& fast) {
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
