// Typed values: the one representation of a numeric value, a type code and
// 8 value bytes (little-endian), used in store entries, in constants of
// postfix text and on the interpreter's stack.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"

namespace qv::values {

// Type codes.
inline constexpr std::uint8_t kInteger = 3;   // 32-bit signed
inline constexpr std::uint8_t kReal = 4;      // IEEE single
inline constexpr std::uint8_t kRealE = 5;     // single written with exponent letter E
inline constexpr std::uint8_t kDouble = 6;    // IEEE double
inline constexpr std::uint8_t kComplex = 7;   // two singles, real part first
inline constexpr std::uint8_t kCharacter = 8; // 128 characters carried beside it

inline constexpr bool is_numeric_type(int code) { return code >= kInteger && code <= kComplex; }

// The word for a type code in listings and messages; both reals are "real".
inline constexpr std::string_view type_word(int code) {
  switch (code) {
    case kInteger: return "integer";
    case kReal:
    case kRealE: return "real";
    case kDouble: return "double";
    case kComplex: return "complex";
    case kCharacter: return "character";
    default: return "unknown";
  }
}

// Entry kinds derived from type codes.
inline constexpr int scalar_kind(int type_code) { return 10 + type_code; }
inline constexpr int array_kind(int type_code) { return 20 + type_code; }

// Undefined values written into every element of a new array.
inline constexpr std::int32_t kUndefinedInteger = -2000000;
inline constexpr float kUndefinedReal = -1e30f;    // reals and both parts of a complex
inline constexpr double kUndefinedDouble = 9e29;   // positive, unlike the others

// Range limits, inclusive, for conversions and arithmetic.
inline constexpr std::int64_t kIntegerLimit = 2000000000;  // not the full 32-bit range
inline constexpr float kRealLimit = 1.7e38f;               // the single nearest 1.7e38

// Range tests, limits inclusive; a NaN passes (no comparison with it holds).
bool in_integer_range(double value);
inline bool in_real_range(float value) { return !(value < -kRealLimit || value > kRealLimit); }

// The integer a NaN converts to: it passes every range test but has no
// nearest integer, so it becomes 0 rather than an arbitrary bit pattern.
inline constexpr std::int32_t kNaNInteger = 0;

// Statuses of convert_value.
inline constexpr Status kNotNumeric = statuses::kNotNumeric;        // a type code outside 3..7
inline constexpr Status kDoubleComplex = statuses::kDoubleComplex;  // double <-> complex
inline constexpr Status kOutOfRange = statuses::kOutOfRange;        // outside the target's range limits

// The 8 value bytes of a number as the store holds them: a numeric
// scalar's entry and an 8-byte element all 8, a 4-byte element the first 4
// (a value word, see load_value_word, is the same 8 bytes in a register).
using ValueBytes = FixedBytes<8>;

// 9 bytes: the type code and the value bytes. The one form of a number
// between the host's routines, the compiler's constants, the interpreter
// and the store; converted only where it meets a target of another type.
struct TypedValue {
  std::uint8_t type = kInteger;
  ValueBytes bytes{};

  static TypedValue integer(std::int32_t v);
  static TypedValue real(float v, std::uint8_t code = kReal);
  static TypedValue dbl(double v);
  static TypedValue complex(float re, float im);

  std::int32_t as_integer() const;  // offsets 1-4
  float as_real() const;            // offsets 1-4 (also the real part)
  float imaginary() const;          // offsets 5-8
  double as_double() const;         // offsets 1-8
};
static_assert(sizeof(TypedValue) == 9);

// Blanks in value bytes 5-8: what a 4-byte value leaves there, as the
// upper half of the value word.
inline constexpr std::uint64_t kBlankSecondWord = 0x2020202000000000ull;

// 8 value bytes as one word, the first byte least significant, and back,
// each one load or one store (which a later read of the whole word can
// take straight from the store): a copy on a little-endian host, byte by
// byte on any other.
inline std::uint64_t load_value_word(const std::uint8_t* b) {
  using W = std::uint64_t;
  if constexpr (std::endian::native == std::endian::little) {
    W word;
    std::memcpy(&word, b, sizeof word);
    return word;
  }
  return W{b[0]} | W{b[1]} << 8 | W{b[2]} << 16 | W{b[3]} << 24 | W{b[4]} << 32 | W{b[5]} << 40 | W{b[6]} << 48 |
         W{b[7]} << 56;
}
inline void store_value_word(std::uint8_t* b, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(b, &word, sizeof word);
    return;
  }
  b[0] = static_cast<std::uint8_t>(word);
  b[1] = static_cast<std::uint8_t>(word >> 8);
  b[2] = static_cast<std::uint8_t>(word >> 16);
  b[3] = static_cast<std::uint8_t>(word >> 24);
  b[4] = static_cast<std::uint8_t>(word >> 32);
  b[5] = static_cast<std::uint8_t>(word >> 40);
  b[6] = static_cast<std::uint8_t>(word >> 48);
  b[7] = static_cast<std::uint8_t>(word >> 56);
}

// Writes the type code and the 8 value bytes (word: the first byte least
// significant) as one 8-byte word and one byte, the pieces in which a value
// is copied, so that a value just made is read back at once without
// waiting on a store of its pieces.
inline void put_value(TypedValue& v, std::uint8_t type, std::uint64_t word) {
  static_assert(sizeof(TypedValue) == 9 && offsetof(TypedValue, bytes) == 1);
  const std::uint64_t head = type | (word << 8);
  unsigned char image[sizeof(TypedValue)];
  store_value_word(image, head);
  image[8] = static_cast<unsigned char>(word >> 56);
  std::memcpy(static_cast<void*>(&v), image, sizeof image);
}

// Fills target's value bytes (its type code set by the caller) from source,
// converted. Returns 0, or 10, 17 or 18 with target's bytes unchanged.
Status convert_value(const TypedValue& source, TypedValue& target);

// convert_value for a value given as its type code and value word, into a
// target of type code `to` whose value bytes start blank: 0 and the target's
// value word, or 10, 17 or 18. The same type's integer (its first word,
// blanks after it), double and complex (all 8 bytes) are made in registers.
Status convert_any_word(std::uint8_t from, std::uint64_t word, std::uint8_t to, std::uint64_t& out);
inline Status convert_word(std::uint8_t from, std::uint64_t word, std::uint8_t to, std::uint64_t& out) {
  if (from == to && to == kInteger) {
    out = (word & 0xFFFFFFFFull) | kBlankSecondWord;
    return kOk;
  }
  if (from == to && (to == kDouble || to == kComplex)) {
    out = word;
    return kOk;
  }
  return convert_any_word(from, word, to, out);
}

// True when an array element's value equals its type's undefined marker.
bool is_undefined(const TypedValue& value);

// The undefined value of a numeric type code.
TypedValue undefined_value(std::uint8_t type_code);

}  // namespace qv::values
