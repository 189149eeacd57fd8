// Typed arithmetic: the type rule, and for complex operands the formulas
// of each operation; integer and real scalars go to scalar_result.
#include "interpreter/arithmetic.h"

#include <cstdint>

namespace qv::interpreter {
namespace {

using values::kComplex;
using values::kDouble;
using values::kInteger;
using values::kReal;
using values::kRealE;

// Which of the complex formula rows an operand pair falls in.
enum class Shape {
  kBothComplex,   // complex with complex
  kComplexLeft,   // complex with an integer or real on the right
  kComplexRight,  // an integer or real with a complex on the right
};

// A complex result, each part rounded once to a single.
Number complex_result(double re, double im) {
  return Number{complex_word(static_cast<float>(re), static_cast<float>(im)), kComplex};
}

// left op right with a complex operand (the other not a double).
template <Operation Op>
Status complex_operation(const Number& left, const Number& right, Number& result) {
  const bool lc = left.type == kComplex;
  const bool rc = right.type == kComplex;
  const Shape shape = lc && rc ? Shape::kBothComplex : lc ? Shape::kComplexLeft : Shape::kComplexRight;
  const double ar = real_part(left.type, left.word, kComplex);
  const double br = real_part(right.type, right.word, kComplex);
  const double ai = lc ? static_cast<double>(imaginary_of(left.word)) : 0.0;
  const double bi = rc ? static_cast<double>(imaginary_of(right.word)) : 0.0;
  if constexpr (Op == Operation::kAdd) {
    switch (shape) {
      case Shape::kBothComplex:
        // The cross sums of a real with an imaginary part are tested as well.
        if (!single_passes(ar + br) || !single_passes(ar + bi) || !single_passes(ai + br) || !single_passes(ai + bi)) {
          return kResultOutOfRange;
        }
        result = complex_result(ar + br, ai + bi);
        break;
      case Shape::kComplexLeft:
        if (!single_passes(ar + br) || !single_passes(ai + br)) return kResultOutOfRange;
        result = complex_result(ar + br, ai);
        break;
      case Shape::kComplexRight:
        if (!single_passes(ar + br)) return kResultOutOfRange;
        result = complex_result(ar + br, bi);
        break;
    }
  } else if constexpr (Op == Operation::kSubtract) {
    switch (shape) {
      case Shape::kBothComplex: result = complex_result(ar - br, ai - bi); break;
      case Shape::kComplexLeft: result = complex_result(ar - br, ai); break;
      case Shape::kComplexRight: result = complex_result(ar - br, -bi); break;
    }
  } else if constexpr (Op == Operation::kMultiply) {
    switch (shape) {
      case Shape::kBothComplex:
        // The four part products are tested, not the final parts.
        if (!single_passes(ar * br) || !single_passes(ar * bi) || !single_passes(ai * br) || !single_passes(ai * bi)) {
          return kResultOutOfRange;
        }
        result = complex_result(ar * br - ai * bi, ar * bi + ai * br);
        break;
      case Shape::kComplexLeft:
        // The right operand acts as a complex with imaginary part 0.
        if (!single_passes(ar * br) || !single_passes(ai * br)) return kResultOutOfRange;
        result = complex_result(ar * br - ai * 0.0, ar * 0.0 + ai * br);
        break;
      case Shape::kComplexRight:
        // The left operand acts as a complex with imaginary part 0.
        if (!single_passes(ar * br)) return kResultOutOfRange;
        result = complex_result(ar * br - 0.0 * bi, ar * bi + 0.0 * br);
        break;
    }
  } else {
    const bool zero = rc ? single_of(right.word) == 0.0f && imaginary_of(right.word) == 0.0f : is_zero_scalar(right);
    if (zero) return kZeroDivisor;
    switch (shape) {
      case Shape::kBothComplex: {
        // Single parts squared and summed cannot overflow or vanish in double.
        const double v = 1.0 / (br * br + bi * bi);
        result = complex_result((ar * br + ai * bi) * v, (ai * br - ar * bi) * v);
        break;
      }
      case Shape::kComplexLeft:
        result = complex_result(ar / br, ai / br);
        break;
      case Shape::kComplexRight: {
        const double v = 1.0 / (br * br + bi * bi);
        result = complex_result((ar * br + 0.0 * bi) * v, (0.0 * br - ar * bi) * v);
        break;
      }
    }
  }
  return kOk;
}

template <Operation Op>
Status binary(const Number& left, const Number& right, Number& result) {
  if (left.type != kComplex && right.type != kComplex) {
    const Number out = scalar_result<Op>(left, right);
    if (out.type == kNoResult) return scalar_failure<Op>(right);
    result = out;
    return kOk;
  }
  return complex_operation<Op>(left, right, result);
}

// A typed value's operation through the numbers; the result is written
// last, as the operands may be the result itself.
template <Operation Op>
Status typed_binary(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Number out;
  const Status s = operate(Op, number_of(left), number_of(right), out);
  result = typed_value(out);
  return s;
}

}  // namespace

Status operate(Operation op, const Number& left, const Number& right, Number& result) {
  result = kBlankNumber;
  if (!values::is_numeric_type(left.type) || !values::is_numeric_type(right.type)) return kOperandNotNumeric;
  if ((left.type == kDouble && right.type == kComplex) || (left.type == kComplex && right.type == kDouble)) {
    return kDoubleMeetsComplex;
  }
  switch (op) {
#define QV_BINARY_CASE(name, ...) \
  case Operation::k##name:        \
    return binary<Operation::k##name>(left, right, result);
    QV_BINARY_OPERATORS(QV_BINARY_CASE)
#undef QV_BINARY_CASE
    default: break;  // a prefix operation
  }
  return kOperandNotNumeric;
}

Status operate_unary(Operation op, const Number& operand, Number& result) {
  const Number v = operand;  // result may be the operand itself
  if (op == Operation::kPlus) {
    result = v;
    return kOk;
  }
  result = kBlankNumber;
  switch (v.type) {
    case kInteger:
      // Two's-complement negation, unsigned so that -2^31 stays itself.
      result = Number{integer_word(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(integer_of(v.word)))), kInteger};
      return kOk;
    case kReal:
    case kRealE:
      result = Number{single_word(-single_of(v.word)), v.type};
      return kOk;
    case kDouble:
      result = Number{double_word(-double_of(v.word)), kDouble};
      return kOk;
    case kComplex:
      result = Number{complex_word(-single_of(v.word), -imaginary_of(v.word)), kComplex};
      return kOk;
    default:
      return kOperandNotNumeric;
  }
}

void make_blank(TypedValue& value) { value = typed_value(kBlankNumber); }

Status add_values(const TypedValue& l, const TypedValue& r, TypedValue& result) {
  return typed_binary<Operation::kAdd>(l, r, result);
}
Status subtract_values(const TypedValue& l, const TypedValue& r, TypedValue& result) {
  return typed_binary<Operation::kSubtract>(l, r, result);
}
Status multiply_values(const TypedValue& l, const TypedValue& r, TypedValue& result) {
  return typed_binary<Operation::kMultiply>(l, r, result);
}
Status divide_values(const TypedValue& l, const TypedValue& r, TypedValue& result) {
  return typed_binary<Operation::kDivide>(l, r, result);
}

Status negate_value(const TypedValue& operand, TypedValue& result) {
  Number out;
  const Status s = operate_unary(Operation::kNegate, number_of(operand), out);
  result = typed_value(out);
  return s;
}

Status copy_value(const TypedValue& operand, TypedValue& result) {
  result = operand;
  return kOk;
}

BinaryOperation binary_operation_for(char op) {
  switch (op) {
#define QV_BINARY_ROUTINE(name, character, precedence, routine) \
  case character:                                              \
    return routine;
    QV_BINARY_OPERATORS(QV_BINARY_ROUTINE)
#undef QV_BINARY_ROUTINE
    default: return nullptr;
  }
}

}  // namespace qv::interpreter
