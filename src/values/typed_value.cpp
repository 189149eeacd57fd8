// Typed values: byte layout, undefined markers, range tests and conversion
// between the numeric type codes.
#include "values/typed_value.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qv::values {
namespace {

// Where the parts of a value lie inside the 8 value bytes (typed-value
// offsets 1-4 and 5-8, 0-based here because the type code is not counted).
inline constexpr std::size_t kFirstWord = 0;   // integer, real, real part, low half of a double
inline constexpr std::size_t kSecondWord = 4;  // imaginary part

// Reads 4 value bytes, least significant first.
std::uint32_t load_word(const ValueBytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(load_i32(b.data() + at));
}

// Writes 4 value bytes, least significant first.
void store_word(ValueBytes& b, std::size_t at, std::uint32_t word) {
  store_i32(b.data() + at, static_cast<std::int32_t>(word));
}

// Reads a single from 4 value bytes.
float load_float(const ValueBytes& b, std::size_t at) { return std::bit_cast<float>(load_word(b, at)); }

// Writes a single into 4 value bytes.
void store_float(ValueBytes& b, std::size_t at, float v) { store_word(b, at, std::bit_cast<std::uint32_t>(v)); }

// Writes a double into all 8 value bytes, least significant first.
void store_double(ValueBytes& b, double v) {
  auto bits = std::bit_cast<std::uint64_t>(v);
  store_word(b, kFirstWord, static_cast<std::uint32_t>(bits));
  store_word(b, kSecondWord, static_cast<std::uint32_t>(bits >> 32));
}

// A real or double known to lie within the integer limits (or NaN),
// truncated toward zero.
std::int32_t truncate_to_integer(double v) {
  if (std::isnan(v)) return kNaNInteger;
  return static_cast<std::int32_t>(v);
}

// True for the two codes that hold one single in offsets 1-4.
bool is_single(int code) { return code == kReal || code == kRealE; }

}  // namespace

TypedValue TypedValue::integer(std::int32_t v) {
  TypedValue t;
  put_value(t, kInteger, static_cast<std::uint32_t>(v) | kBlankSecondWord);
  return t;
}

TypedValue TypedValue::real(float v, std::uint8_t code) {
  TypedValue t;
  put_value(t, code, std::bit_cast<std::uint32_t>(v) | kBlankSecondWord);
  return t;
}

TypedValue TypedValue::dbl(double v) {
  TypedValue t{kDouble, ValueBytes::blank()};
  store_double(t.bytes, v);
  return t;
}

TypedValue TypedValue::complex(float re, float im) {
  TypedValue t{kComplex, ValueBytes::blank()};
  store_float(t.bytes, kFirstWord, re);
  store_float(t.bytes, kSecondWord, im);
  return t;
}

std::int32_t TypedValue::as_integer() const { return static_cast<std::int32_t>(load_word(bytes, kFirstWord)); }

float TypedValue::as_real() const { return load_float(bytes, kFirstWord); }

float TypedValue::imaginary() const { return load_float(bytes, kSecondWord); }

double TypedValue::as_double() const {
  std::uint64_t bits = load_word(bytes, kFirstWord) | (std::uint64_t{load_word(bytes, kSecondWord)} << 32);
  return std::bit_cast<double>(bits);
}

bool in_integer_range(double value) {
  return !(value < -static_cast<double>(kIntegerLimit) || value > static_cast<double>(kIntegerLimit));
}

Status convert_value(const TypedValue& source, TypedValue& target) {
  const int from = source.type;
  const int to = target.type;
  if (!is_numeric_type(from) || !is_numeric_type(to)) return kNotNumeric;
  if ((from == kDouble && to == kComplex) || (from == kComplex && to == kDouble)) return kDoubleComplex;

  // Built aside and written at the end, so that a failed range test leaves
  // the target as it was; a 4-byte target keeps its offsets 5-8.
  ValueBytes out = target.bytes;
  switch (to) {
    case kInteger: {
      if (from == kInteger) {
        store_word(out, kFirstWord, load_word(source.bytes, kFirstWord));
        break;
      }
      double v = 0.0;
      if (is_single(from)) {
        v = source.as_real();
      } else if (from == kDouble) {
        v = source.as_double();
      } else {  // complex: both parts must fit, the real part is kept
        if (!in_integer_range(source.imaginary())) return kOutOfRange;
        v = source.as_real();
      }
      if (!in_integer_range(v)) return kOutOfRange;
      store_word(out, kFirstWord, static_cast<std::uint32_t>(truncate_to_integer(v)));
      break;
    }
    case kReal:
    case kRealE: {
      float v = 0.0f;
      if (from == kInteger) {
        v = static_cast<float>(source.as_integer());
      } else if (is_single(from)) {
        store_word(out, kFirstWord, load_word(source.bytes, kFirstWord));
        break;
      } else if (from == kDouble) {
        double d = source.as_double();
        if (d < -static_cast<double>(kRealLimit) || d > static_cast<double>(kRealLimit)) return kOutOfRange;
        v = static_cast<float>(d);
      } else {  // complex
        if (!in_real_range(source.as_real()) || !in_real_range(source.imaginary())) return kOutOfRange;
        v = source.as_real();
      }
      store_float(out, kFirstWord, v);
      break;
    }
    case kDouble: {
      if (from == kDouble) {
        out = source.bytes;
      } else if (from == kInteger) {
        store_double(out, static_cast<double>(source.as_integer()));
      } else {
        store_double(out, static_cast<double>(source.as_real()));
      }
      break;
    }
    case kComplex: {
      if (from == kComplex) {
        out = source.bytes;
        break;
      }
      float re = from == kInteger ? static_cast<float>(source.as_integer()) : source.as_real();
      store_float(out, kFirstWord, re);
      store_float(out, kSecondWord, 0.0f);
      break;
    }
  }
  target.bytes = out;
  return kOk;
}

// Through the typed values that convert_value takes.
Status convert_any_word(std::uint8_t from, std::uint64_t word, std::uint8_t to, std::uint64_t& out) {
  TypedValue source;
  put_value(source, from, word);
  TypedValue target{to, ValueBytes::blank()};
  if (Status s = convert_value(source, target); s != kOk) return s;
  out = load_value_word(target.bytes.data());
  return kOk;
}

bool is_undefined(const TypedValue& value) {
  switch (value.type) {
    case kInteger:
      return value.as_integer() == kUndefinedInteger;
    case kReal:
    case kRealE:
      return value.as_real() == kUndefinedReal;
    case kDouble:
      return value.as_double() == kUndefinedDouble;
    case kComplex:
      return value.as_real() == kUndefinedReal && value.imaginary() == kUndefinedReal;
    default:  // character values carry no marker of their own
      return false;
  }
}

TypedValue undefined_value(std::uint8_t type_code) {
  switch (type_code) {
    case kInteger:
      return TypedValue::integer(kUndefinedInteger);
    case kReal:
    case kRealE:
      return TypedValue::real(kUndefinedReal, type_code);
    case kDouble:
      return TypedValue::dbl(kUndefinedDouble);
    case kComplex:
      return TypedValue::complex(kUndefinedReal, kUndefinedReal);
    default:
      return TypedValue{type_code, ValueBytes::blank()};
  }
}

}  // namespace qv::values
