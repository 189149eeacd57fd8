// Expression evaluation over postfix texts in records, with operands read
// from a scratch store.

#include <string>

#include "interpreter/arithmetic.h"
#include "interpreter/statuses.h"
#include "program_fixture.h"

namespace qv::interpreter::testing {
namespace {

// Tests build variables by running tiny programs through set and declare, and then pass a postfix
// text to evaluate, which wraps it in a record and calls the evaluator. Both setup helpers
// overwrite records 1 and 2 and run from the start, while the variables stay in the store between
// runs. An array must therefore be declared before set assigns one of its elements.
class EvaluatorTest : public ProgramTest {
 protected:
  // Runs a one-record program that assigns value to target.
  void set(std::string_view target, const std::string& value) {
    put_record(1, assignment(compiler::kTagAssign, value, target));
    put_record(2, ProgramRecord::tagged(compiler::kTagProgramEnd));
    std::int32_t counter = 0;
    ASSERT_EQ(run(counter), kOk) << target;
  }
  void declare(std::string_view text) {
    // The first three characters are the tag: "D3:A(3)" becomes tag "D3:" with the text "A(3)".
    put_record(1, record_with(text.substr(0, 3), text.substr(3)));
    put_record(2, ProgramRecord::tagged(compiler::kTagProgramEnd));
    std::int32_t counter = 0;
    ASSERT_EQ(run(counter), kOk) << text;
  }

  // Evaluates text followed by ";" placed at position 4 of a record.
  Status evaluate(const std::string& text, TypedValue& value) {
    ProgramRecord r = record_with(compiler::kTagAssign, text + ";");
    std::size_t p = compiler::kValueFirst;
    Status s = interpreter.evaluate_expression(r, p, value, compiler::kRecordLength);
    // The position must end up just past the ";" on failure too, since this check also runs for
    // the error cases. A five-byte integer item starting at 4 has its ";" at 9 and leaves p at 10.
    EXPECT_EQ(p, compiler::kValueFirst + text.size() + 1);
    return s;
  }
};

TEST_F(EvaluatorTest, WorkedExampleGivesRealEight) {
  declare("D3:A(3)");
  set("A(2)", int_item(1));
  set("B", int_item(2));
  TypedValue v;
  // The stack holds 1, 3.5 and 2; "*" makes 7.0 of the top two and "+" adds the 1. Mixing integers
  // with a real gives a real.
  ASSERT_EQ(evaluate(postfix({element_item("A(2)"), real_item(3.5f), variable_item("B"), "*", "+"}), v), kOk);
  EXPECT_EQ(v.type, values::kReal);
  EXPECT_EQ(v.as_real(), 8.0f);
}

TEST_F(EvaluatorTest, ConstantsIncludingSeparatorBytesAreOneItem) {
  struct Case {
    std::string text;
    TypedValue expected;
  };
  // The byte 59 is ";", and 0x3B3B3B3B consists of four of them, so neither the end of the text
  // nor the end of an item may be found by stopping at the first ";".
  const Case cases[] = {
      {int_item(59), TypedValue::integer(59)},  // value bytes hold ";"
      {int_item(32), TypedValue::integer(32)},  // value bytes hold a blank
      {postfix({int_item(59), int_item(0x3B3B3B3B), "-"}), TypedValue::integer(59 - 0x3B3B3B3B)},
      {constant_item(TypedValue::dbl(0.25)), TypedValue::dbl(0.25)},
      {constant_item(TypedValue::complex(1, 2)), TypedValue::complex(1, 2)},
      {postfix({int_item(5), "NEG"}), TypedValue::integer(-5)},
      {postfix({int_item(5), "ADD"}), TypedValue::integer(5)},
      // Values left over: the bottom entry is the result.
      {postfix({int_item(1), int_item(2)}), TypedValue::integer(1)},
  };
  for (const Case& c : cases) {
    TypedValue v;
    ASSERT_EQ(evaluate(c.text, v), kOk);
    EXPECT_EQ(v.type, c.expected.type);
    // Comparing the stored bytes is stricter than comparing numbers, and together with the type it
    // shows that constants come through unconverted.
    EXPECT_EQ(v.bytes, c.expected.bytes);
  }
}

TEST_F(EvaluatorTest, VariableItemDirectlyBeforeTheSeparator) {
  set("LONGNAME_12A", int_item(9));
  TypedValue v;
  // No blank stands between the name and ";", so the separator itself has to end the name.
  ASSERT_EQ(evaluate(variable_item("LONGNAME_12A"), v), kOk);
  EXPECT_EQ(v.as_integer(), 9);
}

TEST_F(EvaluatorTest, OperandLookupsThatFail) {
  declare("D3:A(3)");
  declare("D8:T(2)");
  set("S", character_text("abc"));
  set("N", int_item(1));
  struct Case {
    std::string text;
    Status status;
  };
  // The rows also fix the order of the checks. T(1) has no value either, yet its character type is
  // reported and not status 9. A scalar accepts index 1 as in range and then fails as a non-array
  // with 8, while N(2) already fails the range check with 7.
  const Case cases[] = {
      {variable_item("S"), kCharacterInExpression},
      {element_item("T(1)"), kCharacterInExpression},
      {variable_item("A"), 5},
      {element_item("N(1)"), 8},
      {element_item("N(2)"), 7},
      {element_item("A(4)"), 7},
      {element_item("A(0)"), 7},
      {element_item("A(1)"), 9},  // never assigned: undefined
      {variable_item("NONE"), 1},
      {element_item("A(X)"), kBadIndex},
      {element_item("A"), kBadIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TypedValue v;
    EXPECT_EQ(evaluate(c.text, v), c.status);
  }
}

// The undefined marker is -2000000, and adding 1 gives -1999999. Scalars are not checked for it,
// unlike array elements, which fail with status 9.
TEST_F(EvaluatorTest, UndefinedScalarIsUsedAsANumber) {
  set("U", int_item(values::kUndefinedInteger));
  TypedValue v;
  ASSERT_EQ(evaluate(postfix({variable_item("U"), int_item(1), "+"}), v), kOk);
  EXPECT_EQ(v.as_integer(), -1999999);
}

TEST_F(EvaluatorTest, MalformedTextsFailInsideTheRecord) {
  struct Case {
    std::string text;
    Status status;
  };
  // Integer results have a tighter limit than 32 bits: 2000000001 would fit in an int32 but gives
  // 18. INT32_MIN / -1 has no int32 result and must be caught before the division is carried out.
  // A character constant is no postfix item at all, whereas a character variable is recognised and
  // gets its own status.
  const Case cases[] = {
      {"%", kNotPostfixItem},
      {"", kNotPostfixItem},                                      // empty range
      {"+", kNotPostfixItem},                                     // no operands
      {postfix({int_item(1), "*"}), kNotPostfixItem},             // one operand short
      {"NEG", kNotPostfixItem},
      {"NE", kNotPostfixItem},                                    // cut short
      {int_item(1).substr(0, 4), kNotPostfixItem},                // constant cut short
      {constant_item(TypedValue::dbl(1)).substr(0, 8), kNotPostfixItem},
      {std::string(1, '\x01'), kNotPostfixItem},                  // marker without a name
      {postfix({int_item(1), character_text("A")}), kNotPostfixItem},
      {postfix({int_item(1), int_item(0), "/"}), 11},
      {postfix({constant_item(TypedValue::dbl(1)), constant_item(TypedValue::complex(1, 1)), "+"}), 16},
      {postfix({int_item(2000000000), int_item(1), "+"}), 18},
      {postfix({int_item(INT32_MIN), int_item(-1), "/"}), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    TypedValue v;
    EXPECT_EQ(evaluate(c.text, v), c.status);
  }
}

TEST_F(EvaluatorTest, TextWithoutSeparatorGives24AndRangeEndsAtTheLast) {
  ProgramRecord r = record_with(compiler::kTagAssign, int_item(1));
  std::size_t p = compiler::kValueFirst;
  TypedValue v;
  EXPECT_EQ(interpreter.evaluate_expression(r, p, v, compiler::kRecordLength), kNoPartEnd);
  // A ";" only before the start position does not end the text.
  r = record_with(compiler::kTagAssign, ";" + int_item(1));
  p = compiler::kValueFirst + 1;
  EXPECT_EQ(interpreter.evaluate_expression(r, p, v, compiler::kRecordLength), kNoPartEnd);
  // A ";" at the very end of the record.
  r = ProgramRecord::blank();
  // The item takes five bytes, which puts ";" on the last position of the record.
  ASSERT_TRUE(r.put(compiler::kRecordLength - 5, int_item(7) + ";"));
  p = compiler::kRecordLength - 5;
  ASSERT_EQ(interpreter.evaluate_expression(r, p, v, compiler::kRecordLength), kOk);
  EXPECT_EQ(v.as_integer(), 7);
  // The position now lies one past the record, so a caller must check it before reading on.
  EXPECT_EQ(p, compiler::kRecordLength + 1);
}

TEST_F(EvaluatorTest, HundredPendingValuesFitAndTheNextFails) {
  set("N", int_item(1));
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += (i ? " " : "") + variable_item("N");
  std::string sum = hundred;
  // Each "+" takes two values and leaves one, so 99 of them reduce the hundred ones to the single
  // value 100.
  for (int i = 0; i < 99; ++i) sum += " +";
  TypedValue v;
  ASSERT_EQ(evaluate(sum, v), kOk);
  EXPECT_EQ(v.as_integer(), 100);
  // The 101st value fails when it is pushed; no operator is needed to bring out the limit.
  EXPECT_EQ(evaluate(hundred + " " + variable_item("N"), v), kStackFull);
}

}  // namespace
}  // namespace qv::interpreter::testing
