/*
 * Holds the out-of-line side of comparing: complex operands handed over by the inline
 * compare_numbers, and texts compared byte by byte. The overloads taking an operator's characters
 * translate it first, then forward. Outcomes go to result, refusals to the status.
 */
#include "interpreter/comparisons.h"

#include "interpreter/statuses.h"

namespace qv::interpreter {

// Equality of a complex with anything: both parts, the other's imaginary
// part 0; orderings refused.
Status compare_complex(Comparison op, const Number& left, const Number& right, bool& result) {
  const auto part = [](const Number& n, double& re, double& im) {
    if (n.type == values::kComplex) {
      re = single_of(n.word);
      im = imaginary_of(n.word);
    } else {
      // An integer widens exactly here, without arithmetic's rounding to a single, so 16777217
      // differs from the complex (16777216, 0).
      re = widened(n);
      im = 0;
    }
  };
  double ar = 0, ai = 0, br = 0, bi = 0;
  part(left, ar, ai);
  part(right, br, bi);
  switch (op) {
    case Comparison::kEqual: result = ar == br && ai == bi; return kOk;
    case Comparison::kNotEqual: result = !(ar == br && ai == bi); return kOk;
    case Comparison::kNone: result = false; return kOk;
    // result keeps its earlier value.
    default: return kComplexOrdering;
  }
}

// Byte-wise ordering of the two texts, then the operator.
Status compare_texts(const Text128& left, const Text128& right, Comparison op, bool& result) {
  if (op == Comparison::kNone) return kBadTextComparison;
  int order = 0;
  for (std::size_t i = 0; i < Text128::size() && order == 0; ++i) {
    // Unsigned, or codes from 128 up could turn negative and sort before blanks.
    const auto l = static_cast<unsigned char>(left[i]);
    const auto r = static_cast<unsigned char>(right[i]);
    order = l < r ? -1 : (l > r ? 1 : 0);
  }
  // "A" against "B" stops at order -1, and -1 op 0 answers for the texts.
  result = ordered(op, order, 0);
  return kOk;
}

Status compare_texts(const Text128& left, const Text128& right, std::string_view op, bool& result) {
  return compare_texts(left, right, comparison_of(op), result);
}

// An op that maps to kNone yields false with kOk here, whereas compare_texts refuses it.
Status compare_values(const values::TypedValue& left, const values::TypedValue& right, std::string_view op,
                      bool& result) {
  return compare_numbers(comparison_of(op), number_of(left), number_of(right), result);
}

}  // namespace qv::interpreter
