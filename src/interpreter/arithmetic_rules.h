// The rules that every binary operation of the arithmetic shares, as
// inline functions over a value held as a type code and one 64-bit word of
// value bytes: the result-type rule, the operand conversions and the range
// tests. The general operations (arithmetic.cpp) and the executable steps
// of the interpreter (steps.cpp) both use them, so that the two can never
// compute differently.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "values/typed_value.h"

namespace qv::interpreter {

// A numeric value in registers: its type code and its 8 value bytes as one
// word, the first byte least significant.
struct Number {
  std::uint64_t word = 0;
  std::uint8_t type = values::kInteger;
};

using values::kBlankSecondWord;
inline constexpr std::uint64_t kBlankWord = 0x2020202020202020ull;

// A value's 8 value bytes as one word, the first byte least significant.
inline std::uint64_t value_word(const values::TypedValue& v) { return values::load_value_word(v.bytes.data()); }

using values::put_value;

inline values::TypedValue typed_value(const Number& n) {
  values::TypedValue v;
  put_value(v, n.type, n.word);
  return v;
}
inline Number number_of(const values::TypedValue& v) { return Number{value_word(v), v.type}; }

// The parts of a value word.
inline std::int32_t integer_of(std::uint64_t word) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }
inline float single_of(std::uint64_t word) { return std::bit_cast<float>(static_cast<std::uint32_t>(word)); }
inline float imaginary_of(std::uint64_t word) { return std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32)); }
inline double double_of(std::uint64_t word) { return std::bit_cast<double>(word); }

// Value words of results.
inline std::uint64_t integer_word(std::int32_t x) { return static_cast<std::uint32_t>(x) | kBlankSecondWord; }
inline std::uint64_t single_word(float x) { return std::bit_cast<std::uint32_t>(x) | kBlankSecondWord; }
inline std::uint64_t double_word(double x) { return std::bit_cast<std::uint64_t>(x); }
inline std::uint64_t complex_word(float re, float im) {
  return std::bit_cast<std::uint32_t>(re) | (std::uint64_t{std::bit_cast<std::uint32_t>(im)} << 32);
}

inline bool is_single(int code) { return code == values::kReal || code == values::kRealE; }

// The result type code of left op right for two numeric codes: a complex
// with anything a complex, a double a double, two reals the left one's
// code, an integer the right operand's code.
inline std::uint8_t result_type(std::uint8_t left, std::uint8_t right) {
  if (left == values::kComplex || right == values::kComplex) return values::kComplex;
  if (left == values::kDouble || right == values::kDouble) return values::kDouble;
  if (is_single(left)) return left;
  return right;
}

// The real part (or only value) of an operand converted for a result of the
// given type: an integer is rounded to a single unless the result is a double.
inline double real_part(std::uint8_t type, std::uint64_t word, std::uint8_t result) {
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
inline bool integer_passes(std::int64_t v) { return v >= -values::kIntegerLimit && v <= values::kIntegerLimit; }

// A value tested in single precision: rounded to a single, then compared.
inline bool single_passes(double v) { return values::in_real_range(static_cast<float>(v)); }

// A double result: at least -1.7e38 as a double, at most the single nearest
// 1.7e38 widened. A NaN passes.
inline bool double_passes(double v) {
  constexpr double kLowest = -1.7e38;
  constexpr double kHighest = static_cast<double>(values::kRealLimit);
  return !(v < kLowest || v > kHighest);
}

// The test for a scalar (non-complex) real result of the given type.
inline bool scalar_passes(std::uint8_t type, double v) {
  return type == values::kDouble ? double_passes(v) : single_passes(v);
}

// A scalar real result's word, rounded once to its type.
inline std::uint64_t scalar_word(std::uint8_t type, double v) {
  return type == values::kDouble ? double_word(v) : single_word(static_cast<float>(v));
}

}  // namespace qv::interpreter
