/*
 * Checks the arithmetic on typed values: the status, type code and bytes that each operator gives
 * for pairs of codes, at the range limits and for NaN. Most cases are rows of a table, which a
 * runner passes to the function looked up for the row's operator; expected values are then
 * compared byte by byte. A refused operation must return a nonzero status and also leave a blank
 * result. The remaining tests call the named functions directly, for NaN, for a result that is
 * also an operand, and for negating and copying. The tests share only constants and helpers, so
 * their order does not matter.
 */
#include "interpreter/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace qv::interpreter {
namespace {

using values::kCharacter;
using values::kComplex;
using values::kDouble;
using values::kInteger;
using values::kReal;
using values::kRealE;
using T = TypedValue;

// The 32-bit extremes lie outside the range of plus and minus 2000000000 that sums and products
// are held to, so they tell a range test from mere wrapping.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Number of value bytes a type code uses.
std::size_t used_bytes(std::uint8_t code) { return code == kDouble || code == kComplex ? 8 : 4; }

// Checks the type code and, bit for bit, the bytes that type uses; the
// unused bytes of a 4-byte result must be blanks.
void expect_same(const T& got, const T& expected) {
  // The codes must agree first, because the byte count below is taken from the result's own code.
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.type, expected.type);
  const std::size_t n = used_bytes(got.type);
  // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 are equal as floats but
  // differ here, which the sign-flip case of the negate test depends on.
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(got.bytes[i], expected.bytes[i]) << "value byte " << i + 1;
  for (std::size_t i = n; i < 8; ++i) EXPECT_EQ(got.bytes[i], ' ') << "value byte " << i + 1;
}


// A nonzero operand of each code, so that every pair also divides.
T one_of(std::uint8_t code) {
  // Codes without a case still give a value, with that code and blank bytes, so the test of
  // refused codes can build its operands here too.
  switch (code) {
    case kInteger:
      return T::integer(1);
    case kReal:
    case kRealE:
      return T::real(1.0f, code);
    case kDouble:
      return T::dbl(1.0);
    case kComplex:
      return T::complex(1.0f, 1.0f);
    default:
      return T{code, values::ValueBytes::blank()};
  }
}

// A brace list holds exactly these four characters. A string literal would add a terminating null,
// which the loops would then try as an operator.
constexpr char kOperators[] = {'+', '-', '*', '/'};

TEST(Arithmetic, ResultTypeOfEveryPair) {
  // Rows: left code; columns: right code 3, 4, 5, 6, 7. A value below 3 is
  // the status the pair gives instead.
  constexpr std::uint8_t codes[] = {kInteger, kReal, kRealE, kDouble, kComplex};
  // An integer takes the code of the other operand, and two reals take the left one: 4 with 5
  // gives 4, but 5 with 4 gives 5. A negative entry is a negated status: -16 stands for status 16,
  // given by a double with a complex in either order.
  constexpr int table[5][5] = {
      {3, 4, 5, 6, 7},    //
      {4, 4, 4, 6, 7},    //
      {5, 5, 5, 6, 7},    //
      {6, 6, 6, 6, -16},  //
      {7, 7, 7, -16, 7},
  };
  for (char op : kOperators) {
    for (int l = 0; l < 5; ++l) {
      for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(testing::Message() << int(codes[l]) << ' ' << op << ' ' << int(codes[r]));
        // The result starts as a valid integer, so a refusal that leaves it untouched fails the
        // blank checks below.
        T result = T::integer(99);
        const Status status = binary_operation_for(op)(one_of(codes[l]), one_of(codes[r]), result);
        if (table[l][r] < 0) {
          EXPECT_EQ(status, -table[l][r]);
          EXPECT_EQ(result.type, ' ');
          EXPECT_TRUE(result.bytes.is_blank());
        } else {
          EXPECT_EQ(status, 0);
          EXPECT_EQ(result.type, table[l][r]);
        }
      }
    }
  }
}

TEST(Arithmetic, CodesOutsideThreeToSevenGiveTen) {
  // The blank is also the type code that a refused operation leaves in its result, so using such a
  // result as an operand is itself refused with 10.
  constexpr std::uint8_t bad[] = {0, 2, kCharacter, 9, ' '};
  for (char op : kOperators) {
    for (std::uint8_t code : bad) {
      SCOPED_TRACE(testing::Message() << op << " with code " << int(code));
      T result;
      EXPECT_EQ(binary_operation_for(op)(one_of(code), one_of(kInteger), result), 10);
      EXPECT_TRUE(result.bytes.is_blank());
      EXPECT_EQ(binary_operation_for(op)(one_of(kDouble), one_of(code), result), 10);
      // 10 is found before 16 and before a zero divisor.
      EXPECT_EQ(binary_operation_for(op)(one_of(code), one_of(kComplex), result), 10);
      EXPECT_EQ(binary_operation_for(op)(one_of(code), T::integer(0), result), 10);
    }
  }
  // For an unknown operator the lookup returns null, so a caller must test the pointer before
  // calling through it.
  EXPECT_EQ(binary_operation_for('%'), nullptr);
  EXPECT_EQ(binary_operation_for('N'), nullptr);
}

struct Case {
  const char* what;
  char op;
  T left;
  T right;
  Status status;
  T expected;  // unused when status is not 0
};

// Runs the rows from begin up to but not including end. The trace names the row, since a failure
// would otherwise show only a line of this shared loop.
void run_cases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->what);
    T result = T::integer(12345);
    const Status status = binary_operation_for(c->op)(c->left, c->right, result);
    EXPECT_EQ(status, c->status);
    // The branch follows the status returned, not the one expected, so the result is always
    // checked against what its own status promises.
    if (status != 0) {
      EXPECT_EQ(result.type, ' ');
      EXPECT_TRUE(result.bytes.is_blank());
    } else {
      expect_same(result, c->expected);
    }
  }
}

// Sums and products are held to plus and minus 2000000000, while differences and quotients are
// not: 2000000000 + 1 gives 18, but 2000000000 - (-1) gives 2000000001. The limit applies to the
// result, not to the operands, so the largest integer plus its negative is a valid 0.
TEST(Arithmetic, Integers) {
  // Some rows need the exact result before it is cut to 32 bits. 2000000000 + 2000000000 would
  // wrap to -294967296 and 65536 * 65536 to 0, both within the limits, yet both must give 18. The
  // most negative integer divided by -1 is 2147483648, which does not fit, so it gives 18 although
  // other quotients beyond the limit are kept.
  const Case cases[] = {
      {"sum at the limit", '+', T::integer(2000000000), T::integer(0), 0, T::integer(2000000000)},
      {"sum past the limit", '+', T::integer(2000000000), T::integer(1), 18, {}},
      {"sum far past the limit", '+', T::integer(2000000000), T::integer(2000000000), 18, {}},
      {"sum at the lower limit", '+', T::integer(-1999999999), T::integer(-1), 0, T::integer(-2000000000)},
      {"sum past the lower limit", '+', T::integer(-2000000000), T::integer(-1), 18, {}},
      {"32-bit extremes cancel", '+', T::integer(kMaxInt), T::integer(-kMaxInt), 0, T::integer(0)},
      {"an operand beyond the limit", '+', T::integer(kMaxInt), T::integer(0), 18, {}},
      {"undefined marker is a number", '+', T::integer(-2000000), T::integer(1), 0, T::integer(-1999999)},
      {"difference is not tested", '-', T::integer(2000000000), T::integer(-1), 0, T::integer(2000000001)},
      {"difference wraps", '-', T::integer(kMinInt), T::integer(1), 0, T::integer(kMaxInt)},
      {"difference wraps upward", '-', T::integer(kMaxInt), T::integer(-1), 0, T::integer(kMinInt)},
      {"product past the limit", '*', T::integer(65536), T::integer(65536), 18, {}},
      {"product within the limit", '*', T::integer(44721), T::integer(44721), 0, T::integer(1999967841)},
      {"negative product", '*', T::integer(-44721), T::integer(44721), 0, T::integer(-1999967841)},
      {"product of extremes", '*', T::integer(kMinInt), T::integer(kMinInt), 18, {}},
      {"product at the limit", '*', T::integer(-2), T::integer(-1000000000), 0, T::integer(2000000000)},
      {"quotient truncates", '/', T::integer(7), T::integer(2), 0, T::integer(3)},
      {"negative quotient truncates", '/', T::integer(-7), T::integer(2), 0, T::integer(-3)},
      {"negative divisor", '/', T::integer(7), T::integer(-2), 0, T::integer(-3)},
      {"zero divisor", '/', T::integer(7), T::integer(0), 11, {}},
      {"zero by zero", '/', T::integer(0), T::integer(0), 11, {}},
      {"most negative by -1", '/', T::integer(kMinInt), T::integer(-1), 18, {}},
      {"most negative by 1", '/', T::integer(kMinInt), T::integer(1), 0, T::integer(kMinInt)},
      {"quotient beyond the limit is kept", '/', T::integer(kMaxInt), T::integer(1), 0, T::integer(kMaxInt)},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// The limit of sums and products is far below what the types can hold: 1e38 + 1e38 is a valid
// single but gives 18, and doubles are held to the same range. Differences and quotients go
// untested and may become infinite with status 0. An integer is rounded to single when it meets a
// real, so 16777217 becomes 16777216, but stays exact when it meets a double.
TEST(Arithmetic, RealsAndDoubles) {
  // As a single, 1.7e38 is slightly below the double 1.7e38. Doubles are tested against this
  // widened single at the top, so the double 1.7e38 gives 18, while -1.7e38 is still accepted at
  // the bottom.
  const float kLimit = 1.7e38f;
  const Case cases[] = {
      {"integer with real E keeps E", '+', T::integer(3), T::real(0.5f, kRealE), 0, T::real(3.5f, kRealE)},
      {"two reals take the left code", '+', T::real(1.5f), T::real(2.5f, kRealE), 0, T::real(4.0f)},
      {"two reals, E first", '+', T::real(2.5f, kRealE), T::real(1.5f), 0, T::real(4.0f, kRealE)},
      {"integer with double", '+', T::integer(1), T::dbl(0.25), 0, T::dbl(1.25)},
      {"integer rounded to single first", '+', T::integer(16777217), T::real(0.0f), 0, T::real(16777216.0f)},
      {"integer exact with a double", '+', T::integer(16777217), T::dbl(0.0), 0, T::dbl(16777217.0)},
      {"single widened exactly", '+', T::real(0.1f), T::dbl(0.0), 0, T::dbl(static_cast<double>(0.1f))},
      {"rounded once", '/', T::real(1.0f), T::real(3.0f), 0, T::real(1.0f / 3.0f)},
      {"double quotient", '/', T::integer(1), T::dbl(3.0), 0, T::dbl(1.0 / 3.0)},
      {"real sum past the limit", '+', T::real(1e38f), T::real(1e38f), 18, {}},
      {"real sum at the limit", '+', T::real(kLimit), T::real(0.0f), 0, T::real(kLimit)},
      {"real sum at the lower limit", '+', T::real(-kLimit), T::integer(0), 0, T::real(-kLimit)},
      {"real difference is not tested", '-', T::real(1e38f), T::real(-1e38f), 0, T::real(2e38f)},
      {"difference overflows to infinity", '-', T::real(3e38f), T::real(-3e38f), 0, T::real(kInf)},
      {"real product past the limit", '*', T::real(2e19f, kRealE), T::real(1e19f), 18, {}},
      {"double product past the limit", '*', T::dbl(1e20), T::dbl(1e20), 18, {}},
      {"double at the widened single limit", '+', T::dbl(double(kLimit)), T::dbl(0.0), 0, T::dbl(double(kLimit))},
      {"double 1.7e38 is above it", '+', T::dbl(1.7e38), T::dbl(0.0), 18, {}},
      {"double -1.7e38 is the lower limit", '+', T::dbl(-1.7e38), T::integer(0), 0, T::dbl(-1.7e38)},
      {"double below the lower limit", '*', T::dbl(-1.7e38), T::real(1.5f), 18, {}},
      {"double quotient overflows", '/', T::dbl(1e300), T::dbl(1e-300), 0, T::dbl(double(kInf))},
      {"real zero divisor", '/', T::real(7.0f), T::real(0.0f), 11, {}},
      {"negative zero divisor", '/', T::dbl(7.0), T::dbl(-0.0), 11, {}},
      {"integer zero divides a real", '/', T::real(7.0f), T::integer(0), 11, {}},
      {"real zero divides an integer", '/', T::integer(7), T::real(-0.0f, kRealE), 11, {}},
      {"undefined real is a number", '+', T::real(-1e30f), T::real(0.0f), 0, T::real(-1e30f)},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// Range tests here cover more than the parts of the result, and depend on operand order. (1e38,0)
// + (0,1e38) has both parts in range, but the left real plus the right imaginary part is 2e38, so
// it gives 18. Likewise (0,1e38) + 1e38 gives 18, while 1e38 + (0,1e38) passes, as only the real
// sum is tested there.
TEST(Arithmetic, Complex) {
  // A divisor is zero only if both parts are, whatever their signs. The tiny divisor guards
  // against squaring in single precision: 1e-30 squared underflows to 0, yet the quotient must be
  // 1.
  const Case cases[] = {
      {"cross sum past the limit", '+', T::complex(1e38f, 0), T::complex(0, 1e38f), 18, {}},
      {"other cross sum past the limit", '+', T::complex(0, 1e38f), T::complex(1e38f, 0), 18, {}},
      {"complex sum", '+', T::complex(1, 2), T::complex(3, -4), 0, T::complex(4, -2)},
      {"complex plus real", '+', T::complex(1, 2), T::real(3), 0, T::complex(4, 2)},
      {"imaginary part plus real tested", '+', T::complex(0, 1e38f), T::real(1e38f), 18, {}},
      {"only the real sum tested on the right", '+', T::real(1e38f), T::complex(0, 1e38f), 0,
       T::complex(1e38f, 1e38f)},
      {"integer plus complex", '+', T::integer(2), T::complex(1, -1), 0, T::complex(3, -1)},
      {"real sum tested on the right", '+', T::real(1e38f), T::complex(1e38f, 0), 18, {}},
      {"complex difference", '-', T::complex(1, 2), T::complex(3, 5), 0, T::complex(-2, -3)},
      {"complex minus integer", '-', T::complex(2, 3), T::integer(1), 0, T::complex(1, 3)},
      {"integer minus complex", '-', T::integer(1), T::complex(2, 3), 0, T::complex(-1, -3)},
      {"difference not tested", '-', T::complex(3e38f, 0), T::complex(-3e38f, 0), 0, T::complex(kInf, 0)},
      {"complex product", '*', T::complex(1, 2), T::complex(3, 4), 0, T::complex(-5, 10)},
      {"part product past the limit", '*', T::complex(1e20f, 1e20f), T::complex(1e20f, 0), 18, {}},
      {"cross product past the limit", '*', T::complex(1, 1e20f), T::complex(1, 1e20f), 18, {}},
      {"complex times integer", '*', T::complex(3, 4), T::integer(2), 0, T::complex(6, 8)},
      {"imaginary product tested", '*', T::complex(1, 1e20f), T::real(1e20f), 18, {}},
      {"integer times complex", '*', T::integer(2), T::complex(3, 4), 0, T::complex(6, 8)},
      {"only the real product tested on the right", '*', T::real(1e20f), T::complex(1, 1e20f), 0,
       T::complex(1e20f, kInf)},
      {"complex quotient", '/', T::complex(1, 2), T::complex(1, 1), 0, T::complex(1.5f, 0.5f)},
      {"by a pure imaginary", '/', T::complex(1, 1), T::complex(0, 2), 0, T::complex(0.5f, -0.5f)},
      {"real divisor as complex", '/', T::complex(6, 0), T::complex(3, 0), 0, T::complex(2, 0)},
      {"complex by real", '/', T::complex(4, 2), T::real(2), 0, T::complex(2, 1)},
      {"real by complex", '/', T::real(2), T::complex(0, 2), 0, T::complex(0, -1)},
      {"complex zero divisor", '/', T::complex(2, 4), T::complex(0, 0), 11, {}},
      {"complex signed zero divisor", '/', T::complex(2, 4), T::complex(-0.0f, 0), 11, {}},
      {"integer zero divides a complex", '/', T::complex(2, 4), T::integer(0), 11, {}},
      {"one zero part is not zero", '/', T::complex(2, 4), T::complex(0, 1), 0, T::complex(4, -2)},
      {"tiny divisor does not vanish", '/', T::complex(1e-30f, 0), T::complex(1e-30f, 0), 0, T::complex(1, 0)},
      {"undefined complex is a number", '+', T::complex(-1e30f, -1e30f), T::integer(0), 0,
       T::complex(-1e30f, -1e30f)},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// Comparisons with NaN are false, so it neither exceeds a limit nor equals zero, and the status
// stays 0. Rewriting a range test as "not within the limits" would start refusing NaN.
TEST(Arithmetic, NaNPassesTestsAndIsNoZeroDivisor) {
  T result;
  EXPECT_EQ(add_values(T::real(kNaN), T::real(1), result), 0);
  EXPECT_TRUE(std::isnan(result.as_real()));
  EXPECT_EQ(multiply_values(T::dbl(std::nan("")), T::dbl(1e300), result), 0);
  EXPECT_TRUE(std::isnan(result.as_double()));
  EXPECT_EQ(divide_values(T::integer(1), T::real(kNaN), result), 0);
  EXPECT_TRUE(std::isnan(result.as_real()));
  EXPECT_EQ(divide_values(T::complex(1, 1), T::complex(kNaN, 0), result), 0);
  EXPECT_EQ(result.type, kComplex);
  // An invalid operation gives a NaN without trapping.
  EXPECT_EQ(subtract_values(T::real(kInf), T::real(kInf), result), 0);
  EXPECT_TRUE(std::isnan(result.as_real()));
}

// Both operands must be read before the result is written. For (1,2) squared, storing the real
// part -3 first and then reading it back would give -12 as the imaginary part instead of 4.
TEST(Arithmetic, ResultMayBeAnOperand) {
  T a = T::integer(7);
  EXPECT_EQ(subtract_values(a, T::integer(2), a), 0);
  EXPECT_EQ(a.as_integer(), 5);
  T b = T::integer(2);
  EXPECT_EQ(divide_values(T::integer(9), b, b), 0);
  EXPECT_EQ(b.as_integer(), 4);
  T z = T::integer(0);
  EXPECT_EQ(divide_values(T::integer(9), z, z), 11);
  T c = T::complex(1, 2);
  EXPECT_EQ(multiply_values(c, c, c), 0);
  expect_same(c, T::complex(-3, 4));
  EXPECT_EQ(negate_value(c, c), 0);
  expect_same(c, T::complex(3, -4));
}

// Negating has no range test, so the most negative integer wraps to itself with status 0.
// Subtracting from zero would not do for reals: 0.0 - 0.0 is +0.0, while the expected result is
// -0.0.
TEST(Arithmetic, Negate) {
  struct Unary {
    const char* what;
    T operand;
    Status status;
    T expected;
  };
  const Unary cases[] = {
      {"integer", T::integer(5), 0, T::integer(-5)},
      {"undefined integer marker", T::integer(-2000000), 0, T::integer(2000000)},
      {"most negative integer stays", T::integer(kMinInt), 0, T::integer(kMinInt)},
      {"real E keeps its code", T::real(1.5f, kRealE), 0, T::real(-1.5f, kRealE)},
      {"zero gets its sign flipped", T::real(0.0f), 0, T::real(-0.0f)},
      {"double", T::dbl(-2.25), 0, T::dbl(2.25)},
      {"complex", T::complex(1, -2), 0, T::complex(-1, 2)},
      {"character", T{kCharacter, values::ValueBytes::blank()}, 10, {}},
      {"code 0", T{0, values::ValueBytes{}}, 10, {}},
  };
  for (const Unary& c : cases) {
    SCOPED_TRACE(c.what);
    T result;
    EXPECT_EQ(negate_value(c.operand, result), c.status);
    if (c.status == 0) {
      expect_same(result, c.expected);
    } else {
      EXPECT_EQ(result.type, ' ');
      EXPECT_TRUE(result.bytes.is_blank());
    }
  }
}

// Copying accepts codes that the arithmetic refuses with 10, and keeps all eight bytes. The last
// byte is set under a code that counts as using four, so a copy of only the used bytes would fail.
TEST(Arithmetic, CopyReturnsAnyOperandUnchanged) {
  T character{kCharacter, values::ValueBytes{}};
  character.bytes[3] = 0x41;
  T odd{0xEE, values::ValueBytes{}};
  odd.bytes[7] = 0x01;
  for (const T& v : {character, odd, T::complex(1, 2), T::integer(kMinInt)}) {
    T result = T::dbl(1.0);
    EXPECT_EQ(copy_value(v, result), 0);
    EXPECT_EQ(result.type, v.type);
    EXPECT_EQ(result.bytes, v.bytes);
  }
}

}  // namespace
}  // namespace qv::interpreter
