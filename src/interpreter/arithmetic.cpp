// Typed arithmetic on the evaluator's values: the result-type rule, the
// operand conversions, and for each operation its own checks.
#include "interpreter/arithmetic.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The value bytes are read and written here a word at a time, each value
// put whole in one go, so that a value just made is read back at once
// (the next operator, the stack) without waiting on a store of its pieces.

// The 8 value bytes as one word, the first byte least significant.
std::uint64_t value_word(const TypedValue& v) {
  const std::uint8_t* b = v.bytes.data();
  return static_cast<std::uint32_t>(load_i32(b)) |
         (std::uint64_t{static_cast<std::uint32_t>(load_i32(b + 4))} << 32);
}

// Writes the type code and the 8 value bytes, the first least significant:
// the value's 9 bytes as one word of 8 and one byte, the pieces in which
// it is copied.
void put_value(TypedValue& v, std::uint8_t type, std::uint64_t word) {
  static_assert(sizeof(TypedValue) == 9 && offsetof(TypedValue, bytes) == 1);
  const std::uint64_t head = type | (word << 8);
  unsigned char image[sizeof(TypedValue)];
  for (std::size_t i = 0; i < 8; ++i) image[i] = static_cast<unsigned char>(head >> (8 * i));
  image[8] = static_cast<unsigned char>(word >> 56);
  std::memcpy(static_cast<void*>(&v), image, sizeof image);
}

// Blanks in offsets 5-8: what a 4-byte value leaves there.
constexpr std::uint64_t kBlankSecondWord = 0x2020202000000000ull;
constexpr std::uint64_t kBlankWord = 0x2020202020202020ull;

std::int32_t integer_of(const TypedValue& v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value_word(v))); }
float single_of(const TypedValue& v) { return std::bit_cast<float>(static_cast<std::uint32_t>(value_word(v))); }
float imaginary_of(const TypedValue& v) { return std::bit_cast<float>(static_cast<std::uint32_t>(value_word(v) >> 32)); }
double double_of(const TypedValue& v) { return std::bit_cast<double>(value_word(v)); }

void put_blank(TypedValue& v) { put_value(v, static_cast<std::uint8_t>(kBlank), kBlankWord); }
void put_integer(TypedValue& v, std::int32_t x) {
  put_value(v, kInteger, static_cast<std::uint32_t>(x) | kBlankSecondWord);
}
void put_real(TypedValue& v, float x, std::uint8_t code) {
  put_value(v, code, std::bit_cast<std::uint32_t>(x) | kBlankSecondWord);
}
void put_double(TypedValue& v, double x) { put_value(v, kDouble, std::bit_cast<std::uint64_t>(x)); }
void put_complex(TypedValue& v, float re, float im) {
  put_value(v, kComplex, std::bit_cast<std::uint32_t>(re) | (std::uint64_t{std::bit_cast<std::uint32_t>(im)} << 32));
}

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
      return result == kDouble ? static_cast<double>(integer_of(v))
                               : static_cast<double>(static_cast<float>(integer_of(v)));
    case kDouble:
      return double_of(v);
    default:  // single or complex
      return static_cast<double>(single_of(v));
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
void integer_result(TypedValue& result, std::int64_t v) { put_integer(result, static_cast<std::int32_t>(v)); }

// A scalar real result, rounded once to its type.
void scalar_result(TypedValue& result, std::uint8_t type, double v) {
  if (type == kDouble) {
    put_double(result, v);
  } else {
    put_real(result, static_cast<float>(v), type);
  }
}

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

TypedValue blank_value() { return TypedValue{static_cast<std::uint8_t>(kBlank), values::ValueBytes::blank()}; }

void make_blank(TypedValue& value) { put_blank(value); }

Status add_values(const TypedValue& left, const TypedValue& right, TypedValue& result) {
  Operands o;
  const Status status = prepare(left, right, o);
  put_blank(result);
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
  put_blank(result);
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
  put_blank(result);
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
  put_blank(result);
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
  put_blank(result);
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
