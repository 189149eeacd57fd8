/*
 * Follows a numeric literal from its characters in a statement to the bytes of a typed value. The
 * scanners take a start position and give the literal's last position and its class; the class
 * then selects the conversion, and the descriptor tests pin the width and decimals derived from
 * the text. Positions count from 1 and both ends of a range are included. The later tests cover
 * rounding, width limits, direct calls that skip the scanner, and the locale.
 */
#include "compiler/numeric_literal.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstring>
#include <limits>
#include <string>

namespace qv::compiler {
namespace {

// The statement with text placed at position at.
StatementText statement(std::string_view text, std::size_t at = 1) {
  // The rest of the statement stays blank, so a literal placed at its start is followed by blanks.
  // The text has to fit, at - 1 + text.size() being at most the statement length, because memcpy
  // checks no bound.
  StatementText s = StatementText::blank();
  std::memcpy(s.chars.data() + at - 1, text.data(), text.size());
  return s;
}

using enum LiteralScan;
using enum LiteralConversion;

constexpr std::int32_t kEnd = static_cast<std::int32_t>(kStatementLength);

// A number ends at the first character that cannot continue it, so 2A gives the integer 2 and last
// = 1. A point or exponent letter without digits after it is different: 5. and 1EX give no number
// at all, not the integer before the point or letter.
TEST(ScanNumber, ClassesAndEndsOfTheForms) {
  struct Case {
    const char* text;
    bool sign_allowed;
    LiteralScan status;
    std::int32_t last;
    const char* cls;
  };
  const Case cases[] = {
      {"12", false, kFound, 2, "I4"},
      {"1.5*A", false, kFound, 3, "R4"},
      {"1.25E2", false, kFound, 6, "RE"},
      {"2E3", false, kFound, 3, "RE"},
      {"1.5D0", false, kFound, 5, "R8"},
      {"3D-2", false, kFound, 4, "R8"},
      {"7E+12)", false, kFound, 5, "RE"},
      {"2A", false, kFound, 1, "I4"},
      {"-12", true, kFound, 3, "I4"},
      {"+1.5", true, kFound, 4, "R4"},
      {"-12", false, kNoNumber, 0, ""},
      {"5.", false, kNoNumber, 0, ""},
      {".5", false, kNoNumber, 0, ""},
      {"1.E5", false, kNoNumber, 0, ""},
      {"1E", false, kNoNumber, 0, ""},
      {"1E+", false, kNoNumber, 0, ""},
      {"1EX", false, kNoNumber, 0, ""},
      {"-.5", true, kNoNumber, 0, ""},
      {"-", true, kNoNumber, 0, ""},
      {"A", true, kNoNumber, 0, ""},
  };
  for (const Case& c : cases) {
    const StatementText s = statement(c.text);
    std::int32_t last = 0;
    LiteralClass cls = LiteralClass::blank();
    const LiteralScan status = c.sign_allowed ? scan_signed_number(s, 1, last, cls) : scan_unsigned_number(s, 1, last, cls);
    EXPECT_EQ(status, c.status) << c.text;
    // On failure only the status is compared; last and cls are not part of what this test fixes.
    if (c.status == kFound) {
      EXPECT_EQ(last, c.last) << c.text;
      EXPECT_EQ(cls.view(), c.cls) << c.text;
    }
  }
}

TEST(ScanNumber, NeverLooksPastTheStatement) {
  struct Case {
    const char* text;  // placed so that it ends at position 400
    LiteralScan status;
  };
  const Case cases[] = {{"12", kFound}, {"1.", kNoNumber}, {"1E", kNoNumber}, {"1E-", kNoNumber}, {"-", kNoNumber}};
  for (const Case& c : cases) {
    const std::size_t n = std::strlen(c.text);
    // For 12, n is 2 and the text starts at 399, filling positions 399 and 400. A scanner that
    // needs one more character, as after 1E, must then report no number and not read position 401.
    const StatementText s = statement(c.text, kStatementLength - n + 1);
    std::int32_t last = 0;
    LiteralClass cls;
    EXPECT_EQ(scan_signed_number(s, kEnd - static_cast<std::int32_t>(n) + 1, last, cls), c.status) << c.text;
    if (c.status == kFound) {
      EXPECT_EQ(last, kEnd);
    }
  }
  std::int32_t last = 0;
  LiteralClass cls;
  // The text takes positions 397 to 400, so the missing parenthesis would stand just past the end.
  EXPECT_EQ(scan_complex_literal(statement("(1,2", kStatementLength - 3), kEnd - 3, last, cls), kNoComplex);
  // A start already past the end is accepted as input and finds nothing.
  EXPECT_EQ(scan_unsigned_number(statement(""), kEnd + 1, last, cls), kNoNumber);
}

// Each part may have its own sign and exponent form, yet the class is CX whatever the parts are.
// The found position is that of the closing parenthesis: in (1.5E1,-2.25)*A it is 13, and the rest
// is left to the caller.
TEST(ScanComplex, TwoSignedNumbersInParentheses) {
  struct Case {
    const char* text;
    LiteralScan status;
    std::int32_t last;
  };
  const Case cases[] = {
      {"(1,2)", kFound, 5},         {"(1.5E1,-2.25)*A", kFound, 13}, {"(-1D0,+2)", kFound, 9},
      {"(1,2", kNoComplex, 0},   {"(1;2)", kNoComplex, 0},      {"(A,2)", kNoComplex, 0},
      {"(1+2)", kNoComplex, 0},  {"1,2)", kNoComplex, 0},       {"(1,2,3)", kNoComplex, 0},
  };
  for (const Case& c : cases) {
    std::int32_t last = 0;
    LiteralClass cls;
    EXPECT_EQ(scan_complex_literal(statement(c.text), 1, last, cls), c.status) << c.text;
    if (c.status == kFound) {
      EXPECT_EQ(last, c.last) << c.text;
      EXPECT_EQ(cls.view(), "CX");
    }
  }
}

// Width is the count of all characters, sign and exponent included, and decimals are the digits
// between the point and the exponent; both are set right-justified in two columns. So -12.125D-10
// has width 11 and 3 decimals. A complex literal comes without its parentheses, each part gets its
// own field, and 1X steps over the comma.
TEST(ConversionDescriptor, TemplatesFilledWithWidthAndDecimals) {
  struct Case {
    const char* cls;
    const char* literal;
    const char* descriptor;
  };
  const Case cases[] = {
      {"I4", "12", "(I 2)"},
      {"I4", "-2147483648", "(I11)"},
      {"R4", "1.25", "(F 4. 2)"},
      {"R4", "1.5", "(F 3. 1)"},
      {"RE", "1.25E2", "(E 6. 2)"},
      {"RE", "2E3", "(E 3. 0)"},
      {"R8", "1.5D0", "(D 5. 1)"},
      {"R8", "-12.125D-10", "(D11. 3)"},
      {"CX", "1,2", "(F 1. 0,1X,F 1. 0)"},
      {"CX", "1.5E1,-2.25", "(E 5. 1,1X,F 5. 2)"},
  };
  for (const Case& c : cases) {
    ConversionDescriptor d;
    ASSERT_EQ(build_descriptor(c.cls, c.literal, d), kConverted) << c.literal;
    EXPECT_EQ(d.trimmed(), c.descriptor) << c.literal;
  }
}

// Comparing bits tells a negative zero from a positive one, which == on floats does not; the
// -1E-50 case needs this.
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Converts text (the whole statement) with the class the scanner finds and
// gives what the conversion made of it; constant receives the value.
LiteralConversion convert(std::string_view text, values::TypedValue& constant) {
  const StatementText s = statement(text);
  std::int32_t last = 0;
  LiteralClass cls;
  // The complex form is tried first, and the second scan runs only if that fails, so last and cls
  // come from the scan that succeeded.
  if (scan_complex_literal(s, 1, last, cls) != kFound && scan_signed_number(s, 1, last, cls) != kFound) {
    // The fatal ASSERT macros need a void function, so the failure is recorded and a status
    // returned by hand.
    ADD_FAILURE() << "no literal: " << text;
    return kNotConvertible;
  }
  // The scan has to take the whole text; otherwise a case would pass on the strength of a shorter
  // literal.
  EXPECT_EQ(last, static_cast<std::int32_t>(text.size())) << text;
  return convert_literal(s, 1, last, cls.view(), constant);
}

// Two limits apply. The width limit is 11 characters, the length of -2147483648, so twelve
// characters are too long even when the value is just 12. 2147483648 fits the width but is one
// above the largest 32-bit integer.
TEST(ConvertLiteral, IntegersAndTheirLimits) {
  struct Case {
    const char* text;
    LiteralConversion status;
    std::int32_t value;
  };
  const Case cases[] = {
      {"12", kConverted, 12},
      {"-12", kConverted, -12},
      {"+2147483647", kConverted, 2147483647},
      {"-2147483648", kConverted, std::numeric_limits<std::int32_t>::min()},
      {"00000000007", kConverted, 7},
      {"2147483648", kNotConvertible, 0},
      {"000000000012", kTooLong, 0},
  };
  for (const Case& c : cases) {
    values::TypedValue v;
    EXPECT_EQ(convert(c.text, v), c.status) << c.text;
    if (c.status == kConverted) {
      EXPECT_EQ(v.type, values::kInteger);
      EXPECT_EQ(v.as_integer(), c.value) << c.text;
    }
  }
  values::TypedValue v;
  ASSERT_EQ(convert("12", v), kConverted);
  // The value is stored low byte first and the bytes after it are blanks. The explicit length 8 is
  // needed because the string would otherwise end at the first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.bytes.data()), 8), std::string("\x0c\x00\x00\x00    ", 8));
}

// 16777217 lies halfway between the singles 16777216 and 16777218, and 16777219 halfway between
// 16777218 and 16777220; each tie goes to the neighbour with the even significand, hence one
// rounds down and the other up.
TEST(ConvertLiteral, FourByteRealsAreRoundedOnceToSingle) {
  struct Case {
    const char* text;
    std::uint8_t type;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {"1.5", values::kReal, 0x3FC00000},
      {"1.25E2", values::kRealE, bits_of(125.0f)},
      {"2E3", values::kRealE, bits_of(2000.0f)},
      {"0.1", values::kReal, 0x3DCCCCCD},
      {"16777217.0", values::kReal, bits_of(16777216.0f)},  // tie, to even
      {"16777219.0", values::kReal, bits_of(16777220.0f)},
      // Just above the midpoint between 1 and the next single; by way of a
      // double it would land on the midpoint and round down to 1.
      {"1.00000005960464477539062501", values::kReal, 0x3F800001},
      {"3.4028235E38", values::kRealE, bits_of(std::numeric_limits<float>::max())},
      {"1E-40", values::kRealE, bits_of(9.99994610e-41f)},  // a subnormal
      {"1E-50", values::kRealE, 0},                          // below the smallest: zero
      {"-1E-50", values::kRealE, 0x80000000},
      {"-2.25", values::kReal, bits_of(-2.25f)},
  };
  for (const Case& c : cases) {
    values::TypedValue v;
    ASSERT_EQ(convert(c.text, v), kConverted) << c.text;
    EXPECT_EQ(v.type, c.type) << c.text;
    EXPECT_EQ(bits_of(v.as_real()), c.bits) << c.text;
    // A 4-byte real leaves the fifth byte blank.
    EXPECT_EQ(v.bytes[4], ' ') << c.text;
  }
}

TEST(ConvertLiteral, DoublesAndComplexes) {
  values::TypedValue v;
  ASSERT_EQ(convert("1.5D0", v), kConverted);
  EXPECT_EQ(v.type, values::kDouble);
  EXPECT_EQ(v.as_double(), 1.5);
  ASSERT_EQ(convert("3D-2", v), kConverted);
  EXPECT_EQ(v.as_double(), 0.03);
  ASSERT_EQ(convert("0.1D0", v), kConverted);
  EXPECT_EQ(v.as_double(), 0.1);

  ASSERT_EQ(convert("(1,2)", v), kConverted);
  EXPECT_EQ(v.type, values::kComplex);
  // These are the singles 1 and 2, low byte first, with the real part in front.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.bytes.data()), 8),
            std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8));
  ASSERT_EQ(convert("(1.5E1,-2.25)", v), kConverted);
  EXPECT_EQ(v.as_real(), 15.0f);
  EXPECT_EQ(v.imaginary(), -2.25f);
  // A part written with D is still a 4-byte real, rounded once.
  ASSERT_EQ(convert("(1.00000005960464477539062501D0,0.1D0)", v), kConverted);
  EXPECT_EQ(bits_of(v.as_real()), 0x3F800001u);
  EXPECT_EQ(bits_of(v.imaginary()), 0x3DCCCCCDu);
}

TEST(ConvertLiteral, WidthAndRangeFailures) {
  // Two characters and 38 fives make 40, the longest real accepted; one more digit is too long. In
  // a complex literal the limit holds for each part separately.
  const std::string forty = "1." + std::string(38, '5');
  struct Case {
    std::string text;
    LiteralConversion status;
  };
  // Too large a value fails, while too small a one becomes zero and converts. The range is that of
  // the stored type: 1D39 would fit a double but fails as a part of a complex, whose parts are
  // singles.
  const Case cases[] = {
      {forty, kConverted},
      {forty + "5", kTooLong},
      {"1" + std::string(35, '0') + "D0", kConverted},
      {"(" + forty + ",1)", kConverted},
      {"(" + forty + "5,1)", kTooLong},
      {"(1," + forty + "5)", kTooLong},
      {"1E50", kNotConvertible},           // beyond the largest single
      {"3.5E38", kNotConvertible},
      {"-1E39", kNotConvertible},
      {"1D400", kNotConvertible},
      {"1D-400", kConverted},                            // a zero double
      {"(1E50,1)", kNotConvertible},
      {"(1,1D39)", kNotConvertible},
  };
  for (const Case& c : cases) {
    values::TypedValue v;
    EXPECT_EQ(convert(c.text, v), c.status) << c.text;
  }
}

// These calls choose the range themselves, so the converters cannot rely on a scanner having
// checked the characters.
TEST(ConvertLiteral, DirectCallsCheckTheirText) {
  FixedBytes<4> four;
  FixedBytes<8> eight;
  // Not what the class says: formatted reads refuse it.
  EXPECT_EQ(convert_real_literal(statement("1.5X"), 1, 4, four), kNotConvertible);
  // Refused although strtod and from_chars read this word as infinity.
  EXPECT_EQ(convert_real_literal(statement("INF"), 1, 3, four), kNotConvertible);
  EXPECT_EQ(convert_double_literal(statement("1.5.5"), 1, 5, eight), kNotConvertible);
  EXPECT_EQ(convert_integer_literal(statement("1 2"), 1, 3, four), kNotConvertible);
  EXPECT_EQ(convert_complex_literal(statement("(12)"), 1, 4, eight), kNotConvertible);
  // A range outside the statement.
  EXPECT_EQ(convert_real_literal(statement("1.5"), 399, 401, four), kNotConvertible);
  // The range ends before it begins; an empty range is reported as too long, not as unconvertible.
  EXPECT_EQ(convert_exponent_literal(statement("1E5"), 3, 2, four), kTooLong);
}

TEST(ConvertLiteral, LocaleHasNoEffect) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // Locales whose decimal separator is a comma.
  const char* locales[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* l : locales)
    if (std::setlocale(LC_ALL, l) != nullptr) {
      chosen = l;
      break;
    }
  values::TypedValue v;
  const LiteralConversion real = convert("1.5", v);
  // Taken now, since the next conversion reuses v.
  const float value = v.as_real();
  const LiteralConversion dbl = convert("2.5D0", v);
  // Restored before any check or skip, as GTEST_SKIP returns from the test and would leave the
  // changed locale to later tests.
  std::setlocale(LC_ALL, saved.c_str());
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(real, kConverted);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(dbl, kConverted);
  EXPECT_EQ(v.as_double(), 2.5);
}

}  // namespace
}  // namespace qv::compiler
