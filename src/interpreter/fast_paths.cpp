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
const std::uint8_t* FastPaths::entry_of(FormVariable& memo, store::Slot& scratch) {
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

void FastPaths::remember(FormVariable& memo, std::int32_t slot) {
  forget(memo);
  if (!store_.remembers_answers()) return;
  memo.answer = store_.answer_at(slot);
  store_.hold_scalar(slot, nullptr, memo.held);
}

void FastPaths::forget(FormVariable& memo) {
  memo.answer = store::FoundSlot{};
  memo.held = store::ScalarHandle{};
}

Number FastPaths::read_again(FormVariable& memo) {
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
FastOutcome FastPaths::assign_found_again(FormVariable& target, const Number& value) {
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

// The operations and comparisons routines are made for, in the table's
// order (common/operators.h); the sums and products of "A op1 (B op2 1)"
// are the binary operators of the lowest and the next precedence.
constexpr Operation kOperations[] = {
#define QV_OPERATION(name, ...) Operation::k##name,
    QV_BINARY_OPERATORS(QV_OPERATION)
#undef QV_OPERATION
};
constexpr Comparison kComparisons[] = {
#define QV_COMPARISON(name, ...) Comparison::k##name,
    QV_COMPARISONS(QV_COMPARISON)
#undef QV_COMPARISON
};

constexpr std::size_t count_of_precedence(int precedence) {
  std::size_t n = 0;
  for (const operators::BinaryOperatorRow& row : operators::kBinaryOperators) n += row.precedence == precedence;
  return n;
}
template <int Precedence>
constexpr auto operations_of_precedence() {
  std::array<Operation, count_of_precedence(Precedence)> list{};
  std::size_t n = 0;
  for (const operators::BinaryOperatorRow& row : operators::kBinaryOperators) {
    if (row.precedence == Precedence) list[n++] = static_cast<Operation>(row.op);
  }
  return list;
}
constexpr auto kSums = operations_of_precedence<1>();
constexpr auto kProducts = operations_of_precedence<2>();

// The place of a value in a list; -1 when it is none of them.
template <typename List, typename T>
constexpr int place_in(const List& list, T value) {
  for (std::size_t i = 0; i < std::size(list); ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// The one encoder of a routine's place in its table: the places of what
// it is made for, in its list each, the first most significant; the table
// is built by reading every place back with the same encoder.
template <std::size_t... Sizes>
struct RoutineTable {
  static constexpr std::size_t kDimensions = sizeof...(Sizes);
  static constexpr std::array<std::size_t, kDimensions> kSizes{Sizes...};
  static constexpr std::size_t kSize = (Sizes * ...);
  // The index of the places; kSize when a place is -1.
  static constexpr std::size_t index(const std::array<int, kDimensions>& places) {
    std::size_t i = 0;
    for (std::size_t d = 0; d < kDimensions; ++d) {
      if (places[d] < 0) return kSize;
      i = i * kSizes[d] + static_cast<std::size_t>(places[d]);
    }
    return i;
  }
  // The place in dimension d of the routine at index i.
  static constexpr std::size_t place(std::size_t i, std::size_t d) {
    for (std::size_t e = kDimensions - 1; e > d; --e) i /= kSizes[e];
    return i % kSizes[d];
  }
};

// "T = A op K": the operation, A, K, and whether K is a variable.
using AssignTable = RoutineTable<std::size(kOperations), kTypedNumberCount, kTypedNumberCount, 2>;
// "T = A op1 (B op2 K)": op1, op2, A, B, K.
using TermTable = RoutineTable<kSums.size(), kProducts.size(), kTypedNumberCount, kTypedNumberCount, kTypedNumberCount>;
// "A cmp K": the comparison, A, K.
using TestTable = RoutineTable<std::size(kComparisons), kTypedNumberCount, kTypedNumberCount>;

// A constant that meets an operand of type operand in an operation is
// taken in that type where the result has it: it is then widened to it
// anyway (scalar_result's real_part), exactly. So a constant of the
// operand's type or of a type the result takes stays.
constexpr bool kept_for_operation(std::uint8_t operand, std::uint8_t constant) {
  return constant == operand || result_type(operand, constant) != operand;
}
Number folded_for_operation(std::uint8_t operand, const Number& constant) {
  if (typed_place(operand) < 0 || typed_place(constant.type) < 0 || kept_for_operation(operand, constant.type)) {
    return constant;
  }
  return Number{scalar_word(operand, real_part(constant.type, constant.word, operand)), operand};
}

// A constant compared with an operand is taken as the double it is
// widened to, unless both are integers (compare_numbers).
constexpr bool kept_for_comparison(std::uint8_t operand, std::uint8_t constant) {
  return constant == values::kDouble || (operand == values::kInteger && constant == values::kInteger);
}
Number folded_for_comparison(std::uint8_t operand, const Number& constant) {
  if (typed_place(constant.type) < 0 || kept_for_comparison(operand, constant.type)) return constant;
  return Number{double_word(widened(constant)), values::kDouble};
}

static_assert(AssignTable::index({3, 2, 1, 0}) == ((3 * 3 + 2) * 3 + 1) * 2);
static_assert(AssignTable::place(AssignTable::index({3, 2, 1, 1}), 2) == 1);

}  // namespace

// A result word of type code R as a target holding R keeps it (made in
// registers for an integer and a double; a form whose result is a real is
// never vouched for, since its conversion tests the range).
template <std::uint8_t R>
[[gnu::always_inline]] inline std::uint64_t stored_word(std::uint64_t word) {
  std::uint64_t stored = word;
  values::convert_word(R, word, R, stored);
  return stored;
}

namespace {
bool in_block(const store::ScalarHandle& held) { return (held.clock & store::kBlockRegionClock) != 0; }
}  // namespace

template <std::uint8_t R>
[[gnu::always_inline]] inline FastOutcome FastPaths::store_typed(FastPaths& paths, Instruction& in, std::uint64_t word,
                                                                 bool block) {
  store::ScalarHandle& held = in.fast.target->held;
  if (!paths.store_.stands(held)) [[unlikely]] return store_again(paths, in, Number{word, R});
  if (R == values::kReal || held.type != R) [[unlikely]] return store_converted(paths, in, Number{word, R});
  paths.store_.set_standing_value_word(held, stored_word<R>(word));
  paths.vouch(in.fast, block || in_block(in.fast.target->held));
  return {true, false, kOk};
}

FastOutcome FastPaths::store_converted(FastPaths& paths, Instruction& in, Number value) {
  FormVariable& target = *in.fast.target;
  std::uint64_t stored = 0;
  if (values::convert_word(value.type, value.word, target.held.type, stored) != kOk) return hand_over(paths, in);
  paths.store_.set_standing_value_word(target.held, stored);
  return {true, false, kOk};
}

// A target that does not stand may be a block's temporary to make again,
// as assign_found_again makes it first (at every pass of a loop around
// the block).
FastOutcome FastPaths::store_again(FastPaths& paths, Instruction& in, Number value) {
  in.fast.typed_checked = 0;
  if (paths.remade(*in.fast.target, value)) return {true, false, kOk};
  return quicken(paths, in);
}

FastOutcome FastPaths::hand_over(FastPaths& paths, Instruction& in) {
  in.fast.typed_checked = 0;
  return in.fast.general(paths, in);
}


// The arithmetic is scalar_result's and the conversion convert_word's, as
// in the general fast form, with the operands' types constants.
// V: the right operand K is a variable's type ("T = A op B"), else the
// folded constant's. A form vouched for reads and writes without
// weighing; any other weighs every handle first.
template <Operation Op, std::uint8_t A, std::uint8_t K, bool V>
FastOutcome FastPaths::assign_typed(FastPaths& paths, Instruction& in) {
  FastForm& fast = in.fast;
  const FastItem* items = fast.left.items.data();
  constexpr std::uint8_t kResult = result_type(A, K);
  if (paths.vouched(fast)) [[likely]] {
    const std::uint64_t k = V ? paths.vouched_word(*items[1].memo) : fast.typed_constant.word;
    const Number value = scalar_result<Op>(Number{paths.vouched_word(*items[0].memo), A}, Number{k, K});
    if (value.type == kNoResult) [[unlikely]] return hand_over(paths, in);
    paths.store_.set_standing_value_word(fast.target->held, stored_word<kResult>(value.word));
    return {true, false, kOk};
  }
  std::uint64_t a = 0;
  std::uint64_t k = fast.typed_constant.word;
  bool read = paths.typed_word(*items[0].memo, A, a);
  if constexpr (V) read = read && paths.typed_word(*items[1].memo, K, k);
  if (!read) [[unlikely]] return quicken(paths, in);
  const Number value = scalar_result<Op>(Number{a, A}, Number{k, K});
  if (value.type == kNoResult) [[unlikely]] return hand_over(paths, in);
  const bool block = in_block(items[0].memo->held) || (V && in_block(items[1].memo->held));
  return store_typed<kResult>(paths, in, value.word, block);
}

template <Operation Op1, Operation Op2, std::uint8_t A, std::uint8_t B, std::uint8_t K>
FastOutcome FastPaths::assign_term_typed(FastPaths& paths, Instruction& in) {
  FastForm& fast = in.fast;
  const FastItem* items = fast.left.items.data();
  constexpr std::uint8_t kTerm = result_type(B, K);
  constexpr std::uint8_t kResult = result_type(A, kTerm);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  const bool vouched = paths.vouched(fast);
  if (vouched) [[likely]] {
    a = paths.vouched_word(*items[0].memo);
    b = paths.vouched_word(*items[1].memo);
  } else if (!paths.typed_word(*items[0].memo, A, a) || !paths.typed_word(*items[1].memo, B, b)) [[unlikely]] {
    return quicken(paths, in);
  }
  const Number term = scalar_result<Op2>(Number{b, B}, Number{fast.typed_constant.word, K});
  if (term.type == kNoResult) [[unlikely]] return hand_over(paths, in);
  const Number value = scalar_result<Op1>(Number{a, A}, Number{term.word, kTerm});
  if (value.type == kNoResult) [[unlikely]] return hand_over(paths, in);
  if (vouched) [[likely]] {
    paths.store_.set_standing_value_word(fast.target->held, stored_word<kResult>(value.word));
    return {true, false, kOk};
  }
  return store_typed<kResult>(paths, in, value.word, in_block(items[0].memo->held) || in_block(items[1].memo->held));
}

template <Comparison C, std::uint8_t A, std::uint8_t K>
FastOutcome FastPaths::test_typed(FastPaths& paths, Instruction& in) {
  FastForm& fast = in.fast;
  FormVariable& left = *fast.left.items[0].memo;
  std::uint64_t a = 0;
  if (paths.vouched(fast)) [[likely]] {
    a = paths.vouched_word(left);
  } else {
    if (!paths.typed_word(left, A, a)) [[unlikely]] return quicken(paths, in);
    paths.vouch(fast, in_block(left.held));
  }
  bool holds = false;
  compare_numbers(C, Number{a, A}, Number{fast.typed_constant.word, K}, holds);
  return {true, holds, kOk};
}

FastOutcome FastPaths::quicken(FastPaths& paths, Instruction& in) {
  in.fast.typed_checked = 0;
  const FastOutcome outcome = in.fast.general(paths, in);
  in.fast.routine = typed_routine(in);
  return outcome;
}

// The routine made for the types the form's variables were last found
// with and its constants have; its general routine when none is. The
// tables hold a routine for every place the encoder can give; a constant
// type that folding never leaves has none.
FastRoutine FastPaths::typed_routine(Instruction& in) {
  static constexpr auto kAssign = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{[]<std::size_t J>() -> FastRoutine {
      constexpr std::uint8_t a = kTypedNumbers[AssignTable::place(J, 1)];
      constexpr std::uint8_t k = kTypedNumbers[AssignTable::place(J, 2)];
      constexpr bool v = AssignTable::place(J, 3) == 1;
      if constexpr (!v && !kept_for_operation(a, k)) {
        return nullptr;
      } else {
        return &assign_typed<kOperations[AssignTable::place(J, 0)], a, k, v>;
      }
    }.template operator()<I>()...};
  }(std::make_index_sequence<AssignTable::kSize>{});
  static constexpr auto kTerm = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{[]<std::size_t J>() -> FastRoutine {
      constexpr std::uint8_t b = kTypedNumbers[TermTable::place(J, 3)];
      constexpr std::uint8_t k = kTypedNumbers[TermTable::place(J, 4)];
      if constexpr (!kept_for_operation(b, k)) {
        return nullptr;
      } else {
        return &assign_term_typed<kSums[TermTable::place(J, 0)], kProducts[TermTable::place(J, 1)],
                                  kTypedNumbers[TermTable::place(J, 2)], b, k>;
      }
    }.template operator()<I>()...};
  }(std::make_index_sequence<TermTable::kSize>{});
  static constexpr auto kTest = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FastRoutine, sizeof...(I)>{[]<std::size_t J>() -> FastRoutine {
      constexpr std::uint8_t a = kTypedNumbers[TestTable::place(J, 1)];
      constexpr std::uint8_t k = kTypedNumbers[TestTable::place(J, 2)];
      if constexpr (!kept_for_comparison(a, k)) {
        return nullptr;
      } else {
        return &test_typed<kComparisons[TestTable::place(J, 0)], a, k>;
      }
    }.template operator()<I>()...};
  }(std::make_index_sequence<TestTable::kSize>{});

  FastForm& fast = in.fast;
  const FastItem* items = fast.left.items.data();
  const auto type = [](const FormVariable* memo) { return memo->held.type; };
  FastRoutine routine = nullptr;
  const bool variable_op_variable = fast.left.shape == Shape::kVariableOpVariable;
  if (fast.form == FastForm::Form::kAssignment &&
      (fast.left.shape == Shape::kVariableOpConstant || variable_op_variable)) {
    const std::uint8_t a = type(items[0].memo);
    if (!variable_op_variable) fast.typed_constant = folded_for_operation(a, items[1].constant);
    const std::uint8_t k = variable_op_variable ? type(items[1].memo) : fast.typed_constant.type;
    const std::size_t i = AssignTable::index(
        {place_in(kOperations, items[1].operation), typed_place(a), typed_place(k), variable_op_variable ? 1 : 0});
    if (i < AssignTable::kSize) routine = kAssign[i];
  } else if (fast.form == FastForm::Form::kAssignment && fast.left.shape == Shape::kOperandAndTerm &&
             items[0].code == FastItem::Code::kVariable && items[1].code == FastItem::Code::kVariable &&
             items[2].right == FastItem::Right::kConstant) {
    const std::uint8_t b = type(items[1].memo);
    fast.typed_constant = folded_for_operation(b, items[2].constant);
    const std::size_t i =
        TermTable::index({place_in(kSums, items[3].operation), place_in(kProducts, items[2].operation),
                          typed_place(type(items[0].memo)), typed_place(b), typed_place(fast.typed_constant.type)});
    if (i < TermTable::kSize) routine = kTerm[i];
  } else if (fast.form == FastForm::Form::kCondition && fast.left.shape == Shape::kVariable &&
             fast.right.shape == Shape::kConstant) {
    const std::uint8_t a = type(items[0].memo);
    fast.typed_constant = folded_for_comparison(a, fast.right.items[0].constant);
    const std::size_t i = TestTable::index(
        {place_in(kComparisons, in.comparison), typed_place(a), typed_place(fast.typed_constant.type)});
    if (i < TestTable::kSize) routine = kTest[i];
  }
  return routine != nullptr ? routine : fast.general;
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
