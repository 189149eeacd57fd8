// Typed arithmetic on the evaluator's values: the result-type rule, the
// operand conversions, and for each operation its own checks.
#include "interpreter/arithmetic.h"

#include <cstdint>
#include <limits>

#include "interpreter/arithmetic_rules.h"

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

std::int32_t integer_of(const TypedValue& v) { return interpreter::integer_of(value_word(v)); }
float single_of(const TypedValue& v) { return interpreter::single_of(value_word(v)); }
float imaginary_of(const TypedValue& v) { return interpreter::imaginary_of(value_word(v)); }
double double_of(const TypedValue& v) { return interpreter::double_of(value_word(v)); }

void put_integer(TypedValue& v, std::int32_t x) { put_value(v, kInteger, integer_word(x)); }
void put_real(TypedValue& v, float x, std::uint8_t code) { put_value(v, code, single_word(x)); }
void put_double(TypedValue& v, double x) { put_value(v, kDouble, double_word(x)); }
void put_complex(TypedValue& v, float re, float im) { put_value(v, kComplex, complex_word(re, im)); }

double real_part(const TypedValue& v, std::uint8_t result) { return interpreter::real_part(v.type, value_word(v), result); }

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
    out.ia = integer_of(left);
    out.ib = integer_of(right);
    return kOk;
  }
  out.shape = lc && rc ? Shape::kBothComplex : lc ? Shape::kComplexLeft : rc ? Shape::kComplexRight : Shape::kScalars;
  out.ar = real_part(left, out.type);
  out.br = real_part(right, out.type);
  if (lc) out.ai = static_cast<double>(imaginary_of(left));
  if (rc) out.bi = static_cast<double>(imaginary_of(right));
  return kOk;
}

// An integer result, which the caller has made sure fits in 32 bits.
void integer_result(TypedValue& result, std::int64_t v) { put_integer(result, static_cast<std::int32_t>(v)); }

// A scalar real result, rounded once to its type.
void scalar_result(TypedValue& result, std::uint8_t type, double v) { put_value(result, type, scalar_word(type, v)); }

// A complex result, each part rounded once to a single.
void complex_result(TypedValue& result, double re, double im) {
  put_complex(result, static_cast<float>(re), static_cast<float>(im));
}

// True when a divisor counts as zero: integer 0, a real equal to zero of
// either sign, a complex with both parts zero. A NaN is not zero.
bool is_zero_divisor(const TypedValue& v) {
  switch (v.type) {
    case kInteger:
      return integer_of(v) == 0;
    case kDouble:
      return double_of(v) == 0.0;
    case kComplex:
      return single_of(v) == 0.0f && imaginary_of(v) == 0.0f;
    default:
      return single_of(v) == 0.0f;
  }
}

}  // namespace

void make_blank(TypedValue& value) { put_value(value, static_cast<std::uint8_t>(kBlank), kBlankWord); }

Status add_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  make_blank(result);
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      const std::int64_t sum = o.ia + o.ib;
      if (!integer_passes(sum)) return kResultOutOfRange;
      integer_result(result, sum);
      break;
    }
    case Shape::kScalars: {
      const double sum = ar + br;
      if (!scalar_passes(o.type, sum)) return kResultOutOfRange;
      scalar_result(result, o.type, sum);
      break;
    }
    case Shape::kBothComplex:
      // The cross sums of a real with an imaginary part are tested as well.
      if (!single_passes(ar + br) || !single_passes(ar + bi) || !single_passes(ai + br) || !single_passes(ai + bi)) {
        return kResultOutOfRange;
      }
      complex_result(result, ar + br, ai + bi);
      break;
    case Shape::kComplexLeft:
      if (!single_passes(ar + br) || !single_passes(ai + br)) return kResultOutOfRange;
      complex_result(result, ar + br, ai);
      break;
    case Shape::kComplexRight:
      if (!single_passes(ar + br)) return kResultOutOfRange;
      complex_result(result, ar + br, bi);
      break;
  }
  return kOk;
}

Status subtract_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  make_blank(result);
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      // 32-bit two's-complement wrap-around, done unsigned so it is defined.
      const auto diff = static_cast<std::uint32_t>(o.ia) - static_cast<std::uint32_t>(o.ib);
      put_integer(result, static_cast<std::int32_t>(diff));
      break;
    }
    case Shape::kScalars:
      scalar_result(result, o.type, ar - br);
      break;
    case Shape::kBothComplex:
      complex_result(result, ar - br, ai - bi);
      break;
    case Shape::kComplexLeft:
      complex_result(result, ar - br, ai);
      break;
    case Shape::kComplexRight:
      complex_result(result, ar - br, -bi);
      break;
  }
  return kOk;
}

Status multiply_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  make_blank(result);
  if (status != kOk) return status;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      const std::int64_t product = o.ia * o.ib;  // |a|, |b| <= 2^31: fits in 64 bits
      if (!integer_passes(product)) return kResultOutOfRange;
      integer_result(result, product);
      break;
    }
    case Shape::kScalars: {
      const double product = ar * br;
      if (!scalar_passes(o.type, product)) return kResultOutOfRange;
      scalar_result(result, o.type, product);
      break;
    }
    case Shape::kBothComplex:
      // The four part products are tested, not the final parts.
      if (!single_passes(ar * br) || !single_passes(ar * bi) || !single_passes(ai * br) || !single_passes(ai * bi)) {
        return kResultOutOfRange;
      }
      complex_result(result, ar * br - ai * bi, ar * bi + ai * br);
      break;
    case Shape::kComplexLeft:
      // The right operand acts as a complex with imaginary part 0.
      if (!single_passes(ar * br) || !single_passes(ai * br)) return kResultOutOfRange;
      complex_result(result, ar * br - ai * 0.0, ar * 0.0 + ai * br);
      break;
    case Shape::kComplexRight:
      // The left operand acts as a complex with imaginary part 0.
      if (!single_passes(ar * br)) return kResultOutOfRange;
      complex_result(result, ar * br - 0.0 * bi, ar * bi + 0.0 * br);
      break;
  }
  return kOk;
}

Status divide_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  const bool zero_divisor = status == kOk && is_zero_divisor(right);  // before result, which may be right
  make_blank(result);
  if (status != kOk) return status;
  if (zero_divisor) return kZeroDivisor;
  const double ar = o.ar, ai = o.ai, br = o.br, bi = o.bi;
  switch (o.shape) {
    case Shape::kIntegers: {
      // Truncates toward zero; only -2^31 / -1 has no 32-bit quotient.
      const std::int64_t quotient = o.ia / o.ib;
      if (quotient > std::numeric_limits<std::int32_t>::max()) return kResultOutOfRange;
      integer_result(result, quotient);
      break;
    }
    case Shape::kScalars:
      scalar_result(result, o.type, ar / br);
      break;
    case Shape::kBothComplex: {
      // Single parts squared and summed cannot overflow or vanish in double.
      const double v = 1.0 / (br * br + bi * bi);
      complex_result(result, (ar * br + ai * bi) * v, (ai * br - ar * bi) * v);
      break;
    }
    case Shape::kComplexLeft:
      complex_result(result, ar / br, ai / br);
      break;
    case Shape::kComplexRight: {
      const double v = 1.0 / (br * br + bi * bi);
      complex_result(result, (ar * br + 0.0 * bi) * v, (0.0 * br - ar * bi) * v);
      break;
    }
  }
  return kOk;
}

Status negate_value(const TypedValue& operand, TypedValue& result) {
  const TypedValue v = operand;  // result may be the operand itself
  make_blank(result);
  switch (v.type) {
    case kInteger:
      // Two's-complement negation, unsigned so that -2^31 stays itself.
      put_integer(result, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(integer_of(v))));
      return kOk;
    case kReal:
    case kRealE:
      put_real(result, -single_of(v), v.type);
      return kOk;
    case kDouble:
      put_double(result, -double_of(v));
      return kOk;
    case kComplex:
      put_complex(result, -single_of(v), -imaginary_of(v));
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
