// The one numeric type of the interpreter (a type code and one 64-bit word
// of value bytes) and the rules every operation on it shares, as inline
// functions: the result-type rule, the operand conversions, the range
// tests, and the four binary operations on two integer or real scalars.
// The general operations (arithmetic.cpp) compute those shapes with them,
// and so do the executor's fast paths, with the types known, so that the
// two can never compute differently.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/status.h"
#include "interpreter/operators.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// Statuses of the arithmetic.
inline constexpr Status kOperandNotNumeric = values::kNotNumeric;             // 10: a type code outside 3..7
inline constexpr Status kZeroDivisor = statuses::kZeroDivisor;                // the divisor is zero
inline constexpr Status kDoubleMeetsComplex = statuses::kDoubleMeetsComplex;  // a double (6) meets a complex (7)
inline constexpr Status kResultOutOfRange = values::kOutOfRange;              // 18: a tested value beyond the limits

// A numeric value in registers: its type code and its 8 value bytes as one
// word, the first byte least significant.
struct Number {
  std::uint64_t word = 0;
  std::uint8_t type = values::kInteger;
};

using values::kBlankSecondWord;
inline constexpr std::uint64_t kBlankWord = 0x2020202020202020ull;

// A value's 8 value bytes as one word, the first byte least significant.
[[gnu::always_inline]] inline std::uint64_t value_word(const values::TypedValue& v) { return values::load_value_word(v.bytes.data()); }

// What an operation leaves when it fails: type byte and value bytes all
// blanks.
inline constexpr Number kBlankNumber{kBlankWord, static_cast<std::uint8_t>(kBlank)};

using values::put_value;

inline values::TypedValue typed_value(const Number& n) {
  values::TypedValue v;
  put_value(v, n.type, n.word);
  return v;
}
inline Number number_of(const values::TypedValue& v) { return Number{value_word(v), v.type}; }

// The parts of a value word.
[[gnu::always_inline]] inline std::int32_t integer_of(std::uint64_t word) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }
[[gnu::always_inline]] inline float single_of(std::uint64_t word) { return std::bit_cast<float>(static_cast<std::uint32_t>(word)); }
[[gnu::always_inline]] inline float imaginary_of(std::uint64_t word) { return std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32)); }
[[gnu::always_inline]] inline double double_of(std::uint64_t word) { return std::bit_cast<double>(word); }

// Value words of results.
[[gnu::always_inline]] inline std::uint64_t integer_word(std::int32_t x) { return static_cast<std::uint32_t>(x) | kBlankSecondWord; }
[[gnu::always_inline]] inline std::uint64_t single_word(float x) { return std::bit_cast<std::uint32_t>(x) | kBlankSecondWord; }
[[gnu::always_inline]] inline std::uint64_t double_word(double x) { return std::bit_cast<std::uint64_t>(x); }
[[gnu::always_inline]] inline std::uint64_t complex_word(float re, float im) {
  return std::bit_cast<std::uint32_t>(re) | (std::uint64_t{std::bit_cast<std::uint32_t>(im)} << 32);
}

[[gnu::always_inline]] inline constexpr bool is_single(int code) { return code == values::kReal || code == values::kRealE; }

// The result type code of left op right for two numeric codes: a complex
// with anything a complex, a double a double, two reals the left one's
// code, an integer the right operand's code.
[[gnu::always_inline]] inline constexpr std::uint8_t result_type(std::uint8_t left, std::uint8_t right) {
  if (left == values::kComplex || right == values::kComplex) return values::kComplex;
  if (left == values::kDouble || right == values::kDouble) return values::kDouble;
  if (is_single(left)) return left;
  return right;
}

// The real part (or only value) of an operand converted for a result of the
// given type: an integer is rounded to a single unless the result is a double.
[[gnu::always_inline]] inline double real_part(std::uint8_t type, std::uint64_t word, std::uint8_t result) {
  switch (type) {
    case values::kInteger:
      return result == values::kDouble ? static_cast<double>(integer_of(word))
                                       : static_cast<double>(static_cast<float>(integer_of(word)));
    case values::kDouble:
      return double_of(word);
    default:  // single or complex
      return static_cast<double>(single_of(word));
  }
}

// An exact integer result within the integer limits.
[[gnu::always_inline]] inline bool integer_passes(std::int64_t v) { return v >= -values::kIntegerLimit && v <= values::kIntegerLimit; }

// A value tested in single precision: rounded to a single, then compared.
[[gnu::always_inline]] inline bool single_passes(double v) { return values::in_real_range(static_cast<float>(v)); }

// A double result: at least -1.7e38 as a double, at most the single nearest
// 1.7e38 widened. A NaN passes.
[[gnu::always_inline]] inline bool double_passes(double v) {
  constexpr double kLowest = -1.7e38;
  constexpr double kHighest = static_cast<double>(values::kRealLimit);
  return !(v < kLowest || v > kHighest);
}

// The test for a scalar (non-complex) real result of the given type.
[[gnu::always_inline]] inline bool scalar_passes(std::uint8_t type, double v) {
  return type == values::kDouble ? double_passes(v) : single_passes(v);
}

// A scalar real result's word, rounded once to its type.
[[gnu::always_inline]] inline std::uint64_t scalar_word(std::uint8_t type, double v) {
  return type == values::kDouble ? double_word(v) : single_word(static_cast<float>(v));
}

// The numeric types the executor's routines made for types are made for,
// X(name, code); every other type goes by the general routines.
#define QV_TYPED_NUMBERS(X) X(Integer, values::kInteger) X(Real, values::kReal) X(Double, values::kDouble)

inline constexpr std::uint8_t kTypedNumbers[] = {
#define QV_TYPED_CODE(name, code) code,
    QV_TYPED_NUMBERS(QV_TYPED_CODE)
#undef QV_TYPED_CODE
};
inline constexpr std::size_t kTypedNumberCount = sizeof kTypedNumbers / sizeof kTypedNumbers[0];

// The place of a type code in QV_TYPED_NUMBERS; -1 for any other code.
constexpr int typed_place(std::uint8_t code) {
  for (std::size_t i = 0; i < kTypedNumberCount; ++i) {
    if (kTypedNumbers[i] == code) return static_cast<int>(i);
  }
  return -1;
}

// Whether the type code is an integer or one of the three real scalars:
// the operands that scalar_result computes with.
[[gnu::always_inline]] inline bool is_scalar_code(std::uint8_t type) { return type >= values::kInteger && type <= values::kDouble; }

// A scalar divisor that counts as zero: integer 0, a real equal to zero of
// either sign. A NaN is not zero.
[[gnu::always_inline]] inline bool is_zero_scalar(const Number& n) {
  switch (n.type) {
    case values::kInteger: return integer_of(n.word) == 0;
    case values::kDouble: return double_of(n.word) == 0.0;
    default: return single_of(n.word) == 0.0f;
  }
}

// The type code of a result that fails (never a numeric one).
inline constexpr std::uint8_t kNoResult = 0;

// left op right for two integer or real scalars (codes 3..6): two
// integers exactly in 64 bits, then tested ("+", "*"), wrapped ("-") or
// truncated toward zero ("/", where only -2^31 / -1 has no quotient);
// otherwise in double precision after the type rule, rounded once to the
// result's type, and tested for "+" and "*". A zero divisor, or a result
// beyond the limits, gives type kNoResult (scalar_failure tells which).
// Numbers in and out by value, so that they stay in registers.
template <Operation Op>
[[gnu::always_inline]] inline Number scalar_result(Number left, Number right) {
  static_assert(Op == Operation::kAdd || Op == Operation::kSubtract || Op == Operation::kMultiply ||
                Op == Operation::kDivide);
  constexpr Number kFailed{0, kNoResult};
  if (left.type == values::kInteger && right.type == values::kInteger) {
    const std::int64_t a = integer_of(left.word);
    const std::int64_t b = integer_of(right.word);
    if constexpr (Op == Operation::kSubtract) {
      // 32-bit two's-complement wrap-around, done unsigned so it is defined.
      return Number{integer_word(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b))),
                    values::kInteger};
    } else if constexpr (Op == Operation::kDivide) {
      if (b == 0) return kFailed;
      const std::int64_t quotient = a / b;
      if (quotient > std::numeric_limits<std::int32_t>::max()) return kFailed;
      return Number{integer_word(static_cast<std::int32_t>(quotient)), values::kInteger};
    } else {
      const std::int64_t r = Op == Operation::kAdd ? a + b : a * b;  // |a|, |b| <= 2^31: fits in 64 bits
      if (!integer_passes(r)) return kFailed;
      return Number{integer_word(static_cast<std::int32_t>(r)), values::kInteger};
    }
  }
  if constexpr (Op == Operation::kDivide) {
    if (is_zero_scalar(right)) return kFailed;
  }
  const std::uint8_t type = result_type(left.type, right.type);
  const double a = real_part(left.type, left.word, type);
  const double b = real_part(right.type, right.word, type);
  double r = 0;
  if constexpr (Op == Operation::kAdd) r = a + b;
  if constexpr (Op == Operation::kSubtract) r = a - b;
  if constexpr (Op == Operation::kMultiply) r = a * b;
  if constexpr (Op == Operation::kDivide) r = a / b;
  if constexpr (Op == Operation::kAdd || Op == Operation::kMultiply) {
    if (!scalar_passes(type, r)) return kFailed;
  }
  return Number{scalar_word(type, r), type};
}

// The status of a scalar_result of kNoResult: 11 for a zero divisor, 18
// for a result beyond the limits.
template <Operation Op>
inline Status scalar_failure(const Number& right) {
  return Op == Operation::kDivide && is_zero_scalar(right) ? kZeroDivisor : kResultOutOfRange;
}

// scalar_result by the operation's code (a binary one).
[[gnu::always_inline]] inline Number scalar_result(Operation op, Number left, Number right) {
  switch (op) {
    case Operation::kAdd: return scalar_result<Operation::kAdd>(left, right);
    case Operation::kSubtract: return scalar_result<Operation::kSubtract>(left, right);
    case Operation::kMultiply: return scalar_result<Operation::kMultiply>(left, right);
    default: return scalar_result<Operation::kDivide>(left, right);
  }
}

}  // namespace qv::interpreter
