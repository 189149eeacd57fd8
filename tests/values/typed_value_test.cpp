/*
 * Checks the byte layout of typed values, the markers that stand for "undefined", and the
 * conversion from one type code to another. Values are built by the TypedValue factories and
 * compared as raw bytes or through the accessors. The conversion tests hand convert_value a target
 * whose type code is already set: that code chooses the conversion, and the status returned tells
 * whether the bytes were written. The main conversion test runs one table through a single loop,
 * while NaN has a test of its own because it does not equal itself.
 */
#include "values/typed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qv::values {
namespace {

// Bytes not in the list stay as ValueBytes::blank() leaves them. Comparing a four-byte value with
// a list of four therefore also checks that its offsets 5-8 are blank. The list may hold at most
// eight entries, as the length is not checked.
ValueBytes bytes_of(std::vector<int> list) {
  ValueBytes b = ValueBytes::blank();
  for (std::size_t i = 0; i < list.size(); ++i) b[i] = static_cast<std::uint8_t>(list[i]);
  return b;
}

// A target of the given code whose bytes are a recognisable pattern, so that
// a test can see which bytes a conversion wrote.
TypedValue patterned_target(std::uint8_t code) {
  TypedValue t{code, ValueBytes{}};
  for (std::size_t i = 0; i < 8; ++i) t.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  return t;
}

TEST(TypedValue, LayoutIsLittleEndian) {
  // The lowest byte, 04, comes first.
  EXPECT_EQ(TypedValue::integer(0x01020304).bytes, bytes_of({4, 3, 2, 1}));
  EXPECT_EQ(TypedValue::real(1.0f).bytes, bytes_of({0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(TypedValue::dbl(1.0).bytes, bytes_of({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // The real part takes offsets 1-4 and the imaginary part offsets 5-8, each laid out as a single.
  EXPECT_EQ(TypedValue::complex(1.0f, -2.0f).bytes, bytes_of({0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}));
  // kRealE is a second code for a single; the factory must keep the code it is given instead of
  // falling back to kReal.
  EXPECT_EQ(TypedValue::real(2.0f, kRealE).type, kRealE);

  TypedValue c = TypedValue::complex(1.5f, -3.25f);
  EXPECT_EQ(c.as_real(), 1.5f);
  EXPECT_EQ(c.imaginary(), -3.25f);
  EXPECT_EQ(TypedValue::dbl(-0.1).as_double(), -0.1);
  EXPECT_EQ(TypedValue::integer(-7).as_integer(), -7);
}

TEST(TypedValue, UndefinedMarkersHaveTheirExactBytes) {
  struct Case {
    std::uint8_t code;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {kInteger, {0x80, 0x7B, 0xE1, 0xFF}},
      {kReal, {0xCA, 0xF2, 0x49, 0xF1}},
      {kRealE, {0xCA, 0xF2, 0x49, 0xF1}},
      {kDouble, {0x06, 0xB2, 0x43, 0x1A, 0x1D, 0xB8, 0x26, 0x46}},
      {kComplex, {0xCA, 0xF2, 0x49, 0xF1, 0xCA, 0xF2, 0x49, 0xF1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    TypedValue u = undefined_value(c.code);
    EXPECT_EQ(u.type, c.code);
    // Only the listed bytes are compared, so for the four-byte types this loop says nothing about
    // offsets 5-8.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(u.bytes[i], c.bytes[i]) << i;
    EXPECT_TRUE(is_undefined(u));
  }
}

TEST(TypedValue, IsUndefinedComparesByValue) {
  // One above the integer marker, -2000000: a near miss must not count as undefined.
  EXPECT_FALSE(is_undefined(TypedValue::integer(-1999999)));
  EXPECT_FALSE(is_undefined(TypedValue::dbl(-1e30)));  // the double marker is positive
  EXPECT_TRUE(is_undefined(TypedValue::real(-1e30f, kRealE)));
  EXPECT_FALSE(is_undefined(TypedValue::complex(-1e30f, 0.0f)));  // both parts must match
  EXPECT_FALSE(is_undefined(TypedValue::complex(0.0f, -1e30f)));
  // The character code has no marker that is_undefined knows, so even the value made for it reads
  // as defined.
  EXPECT_FALSE(is_undefined(undefined_value(kCharacter)));

  // Offsets 5-8 of a 4-byte value carry nothing.
  TypedValue i = TypedValue::integer(kUndefinedInteger);
  // Indexes 4 and 7 are the first and the last of the four spare bytes.
  i.bytes[4] = 0x11;
  i.bytes[7] = 0x99;
  EXPECT_TRUE(is_undefined(i));
}

// One row of the conversion table. When status is not 0, expected is just a T{} to fill the field
// and is never compared.
struct Conversion {
  const char* what;
  TypedValue source;
  std::uint8_t target;
  Status status;
  TypedValue expected;  // type code ignored; only the bytes the target uses compared
};

// Compares the bytes the target's type uses.
void expect_value(const TypedValue& got, const TypedValue& expected) {
  // Goes by the type of got, since a row may give its expected value under another code: a kRealE
  // target is checked against a value made as kReal.
  switch (got.type) {
    case kInteger:
      EXPECT_EQ(got.as_integer(), expected.as_integer());
      break;
    case kReal:
    case kRealE:
      EXPECT_EQ(got.as_real(), expected.as_real());
      break;
    case kDouble:
      EXPECT_EQ(got.as_double(), expected.as_double());
      break;
    // Complex, the one other target code with successful rows in the table; both parts must agree.
    default:
      EXPECT_EQ(got.as_real(), expected.as_real());
      EXPECT_EQ(got.imaginary(), expected.imaginary());
  }
}

TEST(ConvertValue, Table) {
  using T = TypedValue;
  // The single nearest to 1.7e38 lies a little below that number as a double. Widened back to
  // double it passes the limit, while the double 1.7e38 itself is refused with 18.
  const float kNearestSingle = 1.7e38f;
  // The limits apply before the fraction is dropped: -2000000000.5 is refused, though it would
  // truncate to -2000000000. 2000000128 is the next single above 2e9, since singles of that size
  // are 128 apart. 16777217 is 2^24 + 1, which no single holds, so it rounds to 16777216. Copies
  // to the same type skip the limits, and an undefined integer converts like any other number. For
  // a complex source both parts are tested, even where only the real part is kept. Status 10 for a
  // bad code comes before 17 for double with complex.
  const Conversion cases[] = {
      // integer source
      {"int to int", T::integer(-5), kInteger, 0, T::integer(-5)},
      {"int to real rounds", T::integer(16777217), kReal, 0, T::real(16777216.0f)},
      {"int to real E", T::integer(3), kRealE, 0, T::real(3.0f)},
      {"int to double exact", T::integer(2147483647), kDouble, 0, T::dbl(2147483647.0)},
      {"int to complex", T::integer(-9), kComplex, 0, T::complex(-9.0f, 0.0f)},
      {"undefined int to real", T::integer(kUndefinedInteger), kReal, 0, T::real(-2000000.0f)},
      {"int beyond the limit copies", T::integer(2147483647), kInteger, 0, T::integer(2147483647)},
      // real source
      {"real truncates", T::real(2.5f), kInteger, 0, T::integer(2)},
      {"negative real truncates", T::real(-2.5f), kInteger, 0, T::integer(-2)},
      {"real at the upper integer limit", T::real(2e9f), kInteger, 0, T::integer(2000000000)},
      {"real at the lower integer limit", T::real(-2e9f), kInteger, 0, T::integer(-2000000000)},
      {"real above the integer limit", T::real(2000000128.0f), kInteger, 18, T{}},
      {"real below the integer limit", T::real(-2000000128.0f), kInteger, 18, T{}},
      {"real infinity to int", T::real(std::numeric_limits<float>::infinity()), kInteger, 18, T{}},
      {"real E to real", T::real(1.25f, kRealE), kReal, 0, T::real(1.25f)},
      {"real to double widens", T::real(0.1f), kDouble, 0, T::dbl(static_cast<double>(0.1f))},
      {"real to complex", T::real(-1.5f, kRealE), kComplex, 0, T::complex(-1.5f, 0.0f)},
      {"real beyond the real limit copies", T::real(3e38f), kReal, 0, T::real(3e38f)},
      // double source
      {"double at the integer limit", T::dbl(2000000000.0), kInteger, 0, T::integer(2000000000)},
      {"double just above the integer limit", T::dbl(2000000001.0), kInteger, 18, T{}},
      {"double just below the lower limit", T::dbl(-2000000000.5), kInteger, 18, T{}},
      {"double truncates", T::dbl(-1999999999.9), kInteger, 0, T::integer(-1999999999)},
      {"double rounds to single", T::dbl(0.1), kReal, 0, T::real(0.1f)},
      {"double at the real limit", T::dbl(double(kNearestSingle)), kRealE, 0, T::real(kNearestSingle)},
      {"double at the lower real limit", T::dbl(-double(kNearestSingle)), kReal, 0, T::real(-kNearestSingle)},
      {"double 1.7e38 lies above the single", T::dbl(1.7e38), kReal, 18, T{}},
      {"double far out", T::dbl(-1e300), kReal, 18, T{}},
      {"double to complex", T::dbl(1.0), kComplex, 17, T{}},
      // complex source
      {"complex to int", T::complex(1.5f, 2.0f), kInteger, 0, T::integer(1)},
      {"complex imaginary part out of integer range", T::complex(1.5f, 3e9f), kInteger, 18, T{}},
      {"complex real part out of integer range", T::complex(-3e9f, 0.0f), kInteger, 18, T{}},
      {"complex to real", T::complex(-2.5f, 7.0f), kReal, 0, T::real(-2.5f)},
      {"complex imaginary part out of real range", T::complex(1.0f, 2e38f), kRealE, 18, T{}},
      {"complex to complex", T::complex(3e38f, -3e38f), kComplex, 0, T::complex(3e38f, -3e38f)},
      {"complex to double", T::complex(1.0f, 0.0f), kDouble, 17, T{}},
      // codes outside 3..7
      {"character source", T{kCharacter, ValueBytes::blank()}, kInteger, 10, T{}},
      {"character target", T::integer(1), kCharacter, 10, T{}},
      {"code 2 source", T{2, ValueBytes{}}, kReal, 10, T{}},
      {"code 9 target", T::real(1.0f), 9, 10, T{}},
      {"double to character is 10, not 17", T::dbl(1.0), kCharacter, 10, T{}},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.what);
    // The pattern makes a stray write visible: a byte that the conversion should leave alone must
    // still hold its 0xA0 + i.
    TypedValue target = patterned_target(c.target);
    const TypedValue before = target;
    EXPECT_EQ(convert_value(c.source, target), c.status);
    // The type code is input only; it stays as it was on success and on failure.
    EXPECT_EQ(target.type, c.target);
    if (c.status != 0) {
      EXPECT_EQ(target.bytes, before.bytes);  // unchanged on failure
      continue;
    }
    expect_value(target, c.expected);
    // A four-byte result goes to offsets 1-4 only. The pattern in offsets 5-8 must survive, so the
    // conversion may not clear or blank them.
    if (c.target == kInteger || c.target == kReal || c.target == kRealE) {
      for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(target.bytes[i], before.bytes[i]) << "offset " << i + 1;
    }
  }
}

// Comparing a NaN with a limit is false on either side, so it is not found out of range and the
// status is 0. C++ leaves the cast of a NaN to an integer undefined, so the result has to be a
// fixed value, kNaNInteger.
TEST(ConvertValue, NaNPassesTheRangeTests) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TypedValue target{kInteger, ValueBytes{}};
  EXPECT_EQ(convert_value(TypedValue::real(nan), target), 0);
  EXPECT_EQ(target.as_integer(), kNaNInteger);
  EXPECT_EQ(convert_value(TypedValue::dbl(std::nan("")), target), 0);
  EXPECT_EQ(target.as_integer(), kNaNInteger);
  EXPECT_EQ(convert_value(TypedValue::complex(nan, nan), target), 0);
  EXPECT_EQ(target.as_integer(), kNaNInteger);

  TypedValue real{kReal, ValueBytes{}};
  EXPECT_EQ(convert_value(TypedValue::dbl(std::nan("")), real), 0);
  // Needs isnan, as an equality test with a NaN fails even against itself.
  EXPECT_TRUE(std::isnan(real.as_real()));
  // The NaN in the imaginary part passes the range test as well and is then dropped, leaving the
  // real part 2.
  EXPECT_EQ(convert_value(TypedValue::complex(2.0f, nan), real), 0);
  EXPECT_EQ(real.as_real(), 2.0f);
}

}  // namespace
}  // namespace qv::values
