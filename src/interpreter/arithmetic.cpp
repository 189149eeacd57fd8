// Typed arithmetic on the evaluator's values: the result-type rule, the
// operand conversions, and for each operation its own checks.
#include "interpreter/arithmetic.h"

#include <cstdint>
#include <limits>

namespace qv::interpreter {
namespace {

using values::kComplex;
using values::kDouble;
using values::kInteger;
using values::kReal;
using values::kRealE;

// Which of the formula rows an operand pair falls in.
enum class Shape {
  kIntegers,      // integer with integer
  kScalars,       // no complex operand, not both integer
  kBothComplex,   // complex with complex
  kComplexLeft,   // complex with an integer or real on the right
  kComplexRight,  // an integer or real with a complex on the right
};

// Two operands after the type rule and the conversions. A scalar operand's
// value is in its real slot (ar or br); integers also keep their exact value.
struct Operands {
  std::uint8_t type = kInteger;  // the result's type code
  Shape shape = Shape::kIntegers;
  std::int64_t ia = 0, ib = 0;
  double ar = 0, ai = 0, br = 0, bi = 0;
};

bool is_single(int code) { return code == kReal || code == kRealE; }

// The result type code of left op right, or 0 when the pair has none.
std::uint8_t result_type(std::uint8_t left, std::uint8_t right) {
  if (left == kComplex || right == kComplex) return kComplex;
  if (left == kDouble || right == kDouble) return kDouble;
  if (is_single(left)) return left;
  return right;  // left is an integer: the right operand's code
}

// The real part (or only value) of an operand converted for a result of the
// given type: an integer is rounded to a single unless the result is a double.
double real_part(const TypedValue& v, std::uint8_t result) {
  switch (v.type) {
    case kInteger:
      return result == kDouble ? static_cast<double>(v.as_integer())
                               : static_cast<double>(static_cast<float>(v.as_integer()));
    case kDouble:
      return v.as_double();
    default:  // single or complex
      return static_cast<double>(v.as_real());
  }
}

// Applies the type rule (10, 16) and converts both operands.
Status prepare(const TypedValue& left, const TypedValue& right, Operands& out) {
  if (!values::is_numeric_type(left.type) || !values::is_numeric_type(right.type)) return kOperandNotNumeric;
  if ((left.type == kDouble && right.type == kComplex) || (left.type == kComplex && right.type == kDouble)) {
    return kDoubleMeetsComplex;
  }
  out.type = result_type(left.type, right.type);
  const bool lc = left.type == kComplex;
  const bool rc = right.type == kComplex;
  if (left.type == kInteger && right.type == kInteger) {
    out.shape = Shape::kIntegers;
    out.ia = left.as_integer();
    out.ib = right.as_integer();
    return kOk;
  }
  out.shape = lc && rc ? Shape::kBothComplex : lc ? Shape::kComplexLeft : rc ? Shape::kComplexRight : Shape::kScalars;
  out.ar = real_part(left, out.type);
  out.br = real_part(right, out.type);
  if (lc) out.ai = static_cast<double>(left.imaginary());
  if (rc) out.bi = static_cast<double>(right.imaginary());
  return kOk;
}

// An exact integer result within the integer limits.
bool integer_passes(std::int64_t v) { return v >= -values::kIntegerLimit && v <= values::kIntegerLimit; }

// A value tested in single precision: rounded to a single, then compared.
bool single_passes(double v) { return values::in_real_range(static_cast<float>(v)); }

// A double result: at least -1.7e38 as a double, at most the single nearest
// 1.7e38 widened. A NaN passes.
bool double_passes(double v) {
  constexpr double kLowest = -1.7e38;
  constexpr double kHighest = static_cast<double>(values::kRealLimit);
  return !(v < kLowest || v > kHighest);
}

// The test for a scalar (non-complex) real result of the given type.
bool scalar_passes(std::uint8_t type, double v) { return type == kDouble ? double_passes(v) : single_passes(v); }

// An integer result, which the caller has made sure fits in 32 bits.
TypedValue integer_result(std::int64_t v) { return TypedValue::integer(static_cast<std::int32_t>(v)); }

// A scalar real result, rounded once to its type.
TypedValue scalar_result(std::uint8_t type, double v) {
  if (type == kDouble) return TypedValue::dbl(v);
  return TypedValue::real(static_cast<float>(v), type);
}

// A complex result, each part rounded once to a single.
TypedValue complex_result(double re, double im) {
  return TypedValue::complex(static_cast<float>(re), static_cast<float>(im));
}

// True when a divisor counts as zero: integer 0, a real equal to zero of
// either sign, a complex with both parts zero. A NaN is not zero.
bool is_zero_divisor(const TypedValue& v) {
  switch (v.type) {
    case kInteger:
      return v.as_integer() == 0;
    case kDouble:
      return v.as_double() == 0.0;
    case kComplex:
      return v.as_real() == 0.0f && v.imaginary() == 0.0f;
    default:
      return v.as_real() == 0.0f;
  }
}

}  // namespace

TypedValue blank_value() { return TypedValue{static_cast<std::uint8_t>(kBlank), values::ValueBytes::blank()}; }

Status add_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  result = blank_value();
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      const std::int64_t sum = o.ia + o.ib;
      if (!integer_passes(sum)) return kResultOutOfRange;
      result = integer_result(sum);
      break;
    }
    case Shape::kScalars: {
      const double sum = ar + br;
      if (!scalar_passes(o.type, sum)) return kResultOutOfRange;
      result = scalar_result(o.type, sum);
      break;
    }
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
  return kOk;
}

Status subtract_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  result = blank_value();
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      // 32-bit two's-complement wrap-around, done unsigned so it is defined.
      const auto diff = static_cast<std::uint32_t>(o.ia) - static_cast<std::uint32_t>(o.ib);
      result = TypedValue::integer(static_cast<std::int32_t>(diff));
      break;
    }
    case Shape::kScalars:
      result = scalar_result(o.type, ar - br);
      break;
    case Shape::kBothComplex:
      result = complex_result(ar - br, ai - bi);
      break;
    case Shape::kComplexLeft:
      result = complex_result(ar - br, ai);
      break;
    case Shape::kComplexRight:
      result = complex_result(ar - br, -bi);
      break;
  }
  return kOk;
}

Status multiply_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  result = blank_value();
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      const std::int64_t product = o.ia * o.ib;  // |a|, |b| <= 2^31: fits in 64 bits
      if (!integer_passes(product)) return kResultOutOfRange;
      result = integer_result(product);
      break;
    }
    case Shape::kScalars: {
      const double product = ar * br;
      if (!scalar_passes(o.type, product)) return kResultOutOfRange;
      result = scalar_result(o.type, product);
      break;
    }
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
  return kOk;
}

Status divide_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  const bool zero_divisor = status == kOk && is_zero_divisor(right);  // before result, which may be right
  result = blank_value();
  if (status != kOk) return status;
  if (zero_divisor) return kZeroDivisor;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      // Truncates toward zero; only -2^31 / -1 has no 32-bit quotient.
      const std::int64_t quotient = o.ia / o.ib;
      if (quotient > std::numeric_limits<std::int32_t>::max()) return kResultOutOfRange;
      result = integer_result(quotient);
      break;
    }
    case Shape::kScalars:
      result = scalar_result(o.type, ar / br);
      break;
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
  return kOk;
}

Status negate_value(const TypedValue& operand, TypedValue& result) {
  const TypedValue v = operand;  // result may be the operand itself
  result = blank_value();
  switch (v.type) {
    case kInteger:
      // Two's-complement negation, unsigned so that -2^31 stays itself.
      result = TypedValue::integer(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v.as_integer())));
      return kOk;
    case kReal:
    case kRealE:
      result = TypedValue::real(-v.as_real(), v.type);
      return kOk;
    case kDouble:
      result = TypedValue::dbl(-v.as_double());
      return kOk;
    case kComplex:
      result = TypedValue::complex(-v.as_real(), -v.imaginary());
      return kOk;
    default:
      return kOperandNotNumeric;
  }
}

Status copy_value(const TypedValue& operand, TypedValue& result) {
  result = operand;
  return kOk;
}

BinaryOperation binary_operation_for(char op) {
  switch (op) {
    case '+':
      return add_values;
    case '-':
      return subtract_values;
    case '*':
      return multiply_values;
    case '/':
      return divide_values;
    default:
      return nullptr;
  }
}

}  // namespace qv::interpreter
