/*
 * Checks translate_condition, which turns the condition of an IF statement into a fixed buffer of
 * two halves, one for each operand in postfix form, with the comparison operator after the right
 * one. Apart from the empty range, which is passed directly, a case goes through translate_if,
 * which normalises the source and works out the range to translate; most tests then use halves to
 * cut the buffer back into operand texts and operator. Positions given to the translator count
 * from 1 and include both ends.
 */
#include "compiler/condition_translator.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::compiler {
namespace {

using enum ConditionTranslation;

// The condition of IF(...)THEN: statement positions 4 to the ")" before THEN.
struct Translated {
  ConditionTranslation status;
  ConditionBuffer buffer;
};

// The source must contain THEN, and no operand may contain it earlier, since the first match sets
// the end of the range. In "IF(A=B)THEN" find returns 7, counted from 0, so THEN starts at
// position 8, the ")" is at 7 and the range is 4 to 6, "A=B".
Translated translate_if(std::string_view source) {
  StatementText text = StatementText::from(source);
  normalise_statement(text);
  const std::size_t then = text.view().find("THEN");
  Translated t{kFaulty, ConditionBuffer::blank()};
  t.status = translate_condition(text, t.buffer, 4, then + 1 - 2);
  return t;
}

// Left operand text (before its ";"), right operand text and operator.
struct Halves {
  std::string left, right, op;
};

Halves halves(const ConditionBuffer& b) {
  const auto* chars = reinterpret_cast<const char*>(b.data());
  const std::string_view left_half(chars, kConditionRightFirst - 1);
  const std::string_view right_half(chars + kConditionRightFirst - 1,
                                    kConditionTextLength - (kConditionRightFirst - 1));
  // A quoted value may hold a ";" of its own, so the last one in the half is the one that ends the
  // operand: a left half with 'A;B' in it gives A;B and not A.
  const std::size_t left_end = left_half.rfind(';');
  const std::size_t right_end = right_half.rfind(';');
  Halves h;
  if (left_end != std::string_view::npos) h.left = left_half.substr(0, left_end);
  if (right_end != std::string_view::npos) {
    h.right = right_half.substr(0, right_end);
    // The operator field is two characters wide, so "=" comes back as "= " with its blank.
    h.op = right_half.substr(right_end + 1, 2);
  }
  return h;
}

std::string repeated_sum(std::string_view first_name, std::size_t operands) {
  std::string s(first_name);
  for (std::size_t k = 1; k < operands; ++k) s += "+A";
  return s;
}

TEST(TranslateCondition, WorkedExampleBytes) {
  const Translated t = translate_if("IF (I <= 10) THEN");
  ASSERT_EQ(t.status, kTranslated);
  ConditionBuffer expected = ConditionBuffer::blank();
  const std::string left = "\x01I;";
  // The explicit length of 8 keeps the zero bytes of the integer 10 (0a 00 00 00); without it the
  // string would end at the first of them.
  const std::string right("\x03\x0a\x00\x00\x00;<=", 8);
  std::copy(left.begin(), left.end(), expected.data());
  std::copy(right.begin(), right.end(), expected.data() + kConditionRightFirst - 1);
  // Comparing whole buffers also checks that the bytes between and after the halves stay blank.
  EXPECT_EQ(t.buffer, expected);
}

TEST(TranslateCondition, Operators) {
  struct Case {
    const char* source;
    const char* op;
  };
  const Case cases[] = {{"IF(A=B)THEN", "= "},  {"IF(A<B)THEN", "< "},  {"IF(A>B)THEN", "> "},
                        {"IF(A>=B)THEN", ">="}, {"IF(A<=B)THEN", "<="}, {"IF(A<>B)THEN", "<>"}};
  for (const Case& c : cases) {
    const Translated t = translate_if(c.source);
    ASSERT_EQ(t.status, kTranslated) << c.source;
    const Halves h = halves(t.buffer);
    // The literal is in two pieces because A is a hex digit: written together, the escape would
    // take it in and give the single byte 1A.
    EXPECT_EQ(h.left, "\x01" "A") << c.source;
    EXPECT_EQ(h.right, "\x01" "B") << c.source;
    EXPECT_EQ(h.op, c.op) << c.source;
  }
}

TEST(TranslateCondition, OperandsAndTheirClasses) {
  struct Case {
    const char* source;
    ConditionTranslation status;
    const char* left;   // on status 0
    const char* right;
  };
  // A quoted string may stand against a string or a plain reference, but not against a number or a
  // sum. A comparison character inside the left string makes the condition faulty, while on the
  // right, as in 'a;b <', it is kept as text. The expected halves are C strings, so a case with
  // zero bytes in a constant does not fit in this table.
  const Case cases[] = {
      {"IF ('ABC' = S) THEN", kTranslated, "\x08" "ABC", "\x01" "S"},
      {"IF (S = 'ABC') THEN", kTranslated, "\x01" "S", "\x08" "ABC"},
      {"IF ('ABC' = 'ABD') THEN", kTranslated, "\x08" "ABC", "\x08" "ABD"},
      {"IF (T(2) = 'a;b <') THEN", kTranslated, "\x02" "T(2)", "\x08" "a;b <"},
      {"IF ('' = S) THEN", kTranslated, "\x08", "\x01" "S"},
      {"IF ('A;B' = S) THEN", kTranslated, "\x08" "A;B", "\x01" "S"},
      {"IF (A + B > C) THEN", kTranslated, "\x01" "A \x01" "B +", "\x01" "C"},
      {"IF ('ABC' = 5) THEN", kFaulty, nullptr, nullptr},
      {"IF (N + 1 = 'X') THEN", kFaulty, nullptr, nullptr},
      {"IF (S = 'A'B) THEN", kFaulty, nullptr, nullptr},
      {"IF ('A'B = S) THEN", kFaulty, nullptr, nullptr},
      {"IF ('A=B' = S) THEN", kFaulty, nullptr, nullptr},
      {"IF ('AB = S) THEN", kFaulty, nullptr, nullptr},
      {"IF (S = 'AB) THEN", kFaulty, nullptr, nullptr},
      {"IF (A) THEN", kFaulty, nullptr, nullptr},
      {"IF () THEN", kFaulty, nullptr, nullptr},
      {"IF (= B) THEN", kFaulty, nullptr, nullptr},
      {"IF (A =) THEN", kFaulty, nullptr, nullptr},
      {"IF (A <>) THEN", kFaulty, nullptr, nullptr},
      {"IF (A =< B) THEN", kFaulty, nullptr, nullptr},
      {"IF (A => B) THEN", kFaulty, nullptr, nullptr},
      {"IF (A == B) THEN", kFaulty, nullptr, nullptr},
      {"IF (A + = B) THEN", kFaulty, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Translated t = translate_if(c.source);
    EXPECT_EQ(t.status, c.status) << c.source;
    // The faulty cases have null operand texts, which must not reach the string comparisons below.
    if (c.status != kTranslated) continue;
    const Halves h = halves(t.buffer);
    EXPECT_EQ(h.left, c.left) << c.source;
    EXPECT_EQ(h.right, c.right) << c.source;
  }
}

TEST(TranslateCondition, ConstantWhoseValueBytesEndInABlank) {
  // 540000000 is the bytes 0, 191, 47, 32.
  const Translated t = translate_if("IF (540000000 = A) THEN");
  ASSERT_EQ(t.status, kTranslated);
  // The last value byte is 32, the code of a blank, so trimming blanks from the end of the operand
  // would lose part of the number.
  EXPECT_EQ(halves(t.buffer).left, std::string("\x03\x00\xbf\x2f\x20", 5));
}

// Postfix text of n single-letter sums is 5n - 3 bytes; a longer first name
// adds its extra letters. The left half holds 395 bytes and the ";", the
// right half 398, the ";" and the operator.
TEST(TranslateCondition, OperandsMustFitTheirHalves) {
  struct Case {
    std::string left, right;
    ConditionTranslation status;
    std::size_t left_length, right_length;  // on status 0
  };
  // Each limit is met exactly and then passed by one letter: 79 operands starting with AAAA give 5
  // * 79 - 3 + 3 = 395 bytes, and 80 starting with AA give 5 * 80 - 3 + 1 = 398.
  const Case cases[] = {
      {repeated_sum("AAAA", 79), "B", kTranslated, 395, 2},
      {repeated_sum("AAAAA", 79), "B", kFaulty, 0, 0},  // 396
      {"B", repeated_sum("AA", 80), kTranslated, 2, 398},
      {"B", repeated_sum("AAA", 80), kFaulty, 0, 0},    // 399
  };
  for (const Case& c : cases) {
    const Translated t = translate_if("IF(" + c.left + "=" + c.right + ")THEN");
    EXPECT_EQ(t.status, c.status) << c.left.size() << " " << c.right.size();
    if (c.status != kTranslated) continue;
    const Halves h = halves(t.buffer);
    EXPECT_EQ(h.op, "= ");
    EXPECT_EQ(h.left.size(), c.left_length);
    EXPECT_EQ(h.right.size(), c.right_length);
  }
}

TEST(TranslateCondition, EmptyOrReversedRangeIsAFault) {
  const StatementText text = StatementText::from("IF()THEN");
  ConditionBuffer buffer;
  EXPECT_EQ(translate_condition(text, buffer, 4, 3), kFaulty);
  // The buffer is blank even after a fault, although it was not blanked before the call.
  EXPECT_EQ(buffer, ConditionBuffer::blank());
}

}  // namespace
}  // namespace qv::compiler
