// The comparisons of condition records: two texts of 128 characters, or two
// numbers, under one of the six comparison operators.
#pragma once

#include <functional>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "interpreter/arithmetic_rules.h"
#include "interpreter/operators.h"
#include "interpreter/statuses.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// a op b; every comparison with a NaN is false but "<>"; kNone is false.
template <typename T>
[[gnu::always_inline]] inline bool ordered(Comparison op, T a, T b) {
  switch (op) {
#define QV_RELATION(name, text, relation) \
  case Comparison::k##name:               \
    return std::relation<>{}(a, b);
    QV_COMPARISONS(QV_RELATION)
#undef QV_RELATION
    case Comparison::kNone: return false;
  }
  return false;
}

// A non-complex number widened for comparison: singles and doubles to a
// double, any other code read as a 32-bit integer.
inline double widened(const Number& n) {
  switch (n.type) {
    case values::kReal:
    case values::kRealE: return single_of(n.word);
    case values::kDouble: return double_of(n.word);
    default: return integer_of(n.word);
  }
}

// compare_numbers with a complex operand.
Status compare_complex(Comparison op, const Number& left, const Number& right, bool& result);

// left op right after widening both: integers (and codes outside 4..7) and
// singles to doubles, complex values kept as two singles. A complex operand
// equals a non-complex one when its imaginary part is 0 and its real part
// equals the other. A NaN equals nothing and orders nothing. 0 and the
// outcome; 21 for an ordering with a complex operand; kNone gives false
// with status 0.
[[gnu::always_inline]] inline Status compare_numbers(Comparison op, const Number& left, const Number& right,
                                                     bool& result) {
  if (left.type == values::kInteger && right.type == values::kInteger) {
    // Both widen to doubles exactly, so the integers order as they do.
    result = ordered(op, integer_of(left.word), integer_of(right.word));
    return kOk;
  }
  if (left.type == values::kComplex || right.type == values::kComplex) return compare_complex(op, left, right, result);
  result = ordered(op, widened(left), widened(right));
  return kOk;
}

// left op right over all 128 characters by their codes 0..255 (so trailing
// blanks do not matter). 0 and the outcome, or 22 for kNone.
Status compare_texts(const Text128& left, const Text128& right, Comparison op, bool& result);

// The same by the operator's two characters.
Status compare_texts(const Text128& left, const Text128& right, std::string_view op, bool& result);
Status compare_values(const values::TypedValue& left, const values::TypedValue& right, std::string_view op,
                      bool& result);

}  // namespace qv::interpreter
