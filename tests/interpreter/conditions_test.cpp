// Condition records as a table: operand forms, comparisons, and the
// statuses of operands that do not fit together.

#include <cmath>
#include <limits>
#include <string>

#include "interpreter/comparisons.h"
#include "interpreter/statuses.h"
#include "program_fixture.h"

namespace qv::interpreter::testing {
namespace {

// Each test starts from a store filled by a nine-record program that SetUp runs, and then
// evaluates condition records against those variables. A Case row holds both operands as encoded
// items, the operator and the expected outcome; check builds an IF record from it, hands it to
// evaluate_condition and compares status and truth value. The rows depend on the exact values
// assigned in SetUp, so changing one there can change expectations in several tables.
class ConditionTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // N = 2, R = 2.5, C = (3,1), S = 'ABC', T(1) = 'ABC', A(1) = 4.
    put_record(1, record_with("D3:", "A(2)"));
    put_record(2, record_with("D8:", "T(2)"));
    put_record(3, assignment(compiler::kTagAssign, int_item(2), "N"));
    put_record(4, assignment(compiler::kTagAssign, real_item(2.5f), "R"));
    put_record(5, assignment(compiler::kTagAssign, constant_item(TypedValue::complex(3, 1)), "C"));
    put_record(6, assignment(compiler::kTagAssign, character_text("ABC"), "S"));
    put_record(7, assignment(compiler::kTagAssign, character_text("ABC"), "T(1)"));
    // A(2) gets no value here; OperandsThatDoNotFit relies on that for its status 9.
    put_record(8, assignment(compiler::kTagAssign, int_item(4), "A(1)"));
    put_record(9, ProgramRecord::tagged(compiler::kTagProgramEnd));
    // With counter 0 the run begins at record 1, and it leaves the number of the record where it
    // stopped. Getting 9 back shows that it passed the assignments and reached the program end.
    std::int32_t counter = 0;
    ASSERT_EQ(run(counter), kOk);
    ASSERT_EQ(counter, 9);
  }

  // Operators are two characters wide, so "=" is written with a trailing blank. The result field
  // counts only when status is kOk; in failing rows it is a filler.
  struct Case {
    std::string left;
    std::string op;
    std::string right;
    Status status;
    bool result;
  };

  void check(const Case& c) {
    SCOPED_TRACE(::testing::PrintToString(c.left) + " " + c.op + " " + ::testing::PrintToString(c.right));
    // Starts as the opposite of the expected value, so an evaluation that returns kOk without
    // setting result fails the check.
    bool result = !c.result;
    EXPECT_EQ(interpreter.evaluate_condition(condition(compiler::kTagIf, c.left, c.right, c.op), result),
              c.status);
    if (c.status == kOk) {
      EXPECT_EQ(result, c.result);
    }
  }
};

TEST_F(ConditionTest, CharacterOperands) {
  const std::string abc = character_text("ABC");
  // Only the first 128 characters decide: the two 129-character texts differ in their last one and
  // still compare equal. The code 0xff counts as 255 and is greater than "A" (65); as a signed
  // char it would be -1 and sort below. A ";" inside a text constant does not end the operand.
  const Case cases[] = {
      {variable_item("S"), "= ", abc, kOk, true},
      {variable_item("S"), "< ", character_text("ABD"), kOk, true},
      {abc, "= ", abc, kOk, true},
      {abc, "<>", character_text("ABC "), kOk, false},  // trailing blanks do not count
      {element_item("T(1)"), "= ", variable_item("S"), kOk, true},
      {character_text("\xff"), "> ", abc, kOk, true},   // codes compare unsigned
      {character_text("A;B"), "= ", character_text("A;B"), kOk, true},
      {character_text(std::string(128, 'x') + "y"), "= ", character_text(std::string(128, 'x') + "z"), kOk, true},
      {abc, "<=", abc, kOk, true},
      {abc, ">=", character_text("ABD"), kOk, false},
      {abc, "==", abc, kBadTextComparison, false},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ConditionTest, NumericOperands) {
  // Operands are not narrowed to a common smaller type: 2 differs from 2.5, and the double 0.1 is
  // not greater than 0.1f, which widens to about 0.1000000015. The postfix operand is worked out
  // first, 2 + 1 = 3, and then compared with 2.5. A complex value equals a plain number only if
  // its imaginary part is zero, so (3,0) matches 3 and (3,1) does not. Ordering is refused with a
  // complex operand on either side, even for (1,0).
  const Case cases[] = {
      {variable_item("N"), "= ", real_item(2.5f), kOk, false},
      {variable_item("N"), "< ", real_item(2.5f), kOk, true},
      {variable_item("N"), "= ", variable_item("N"), kOk, true},
      {postfix({variable_item("N"), int_item(1), "+"}), "> ", variable_item("R"), kOk, true},
      {element_item("A(1)"), ">=", int_item(4), kOk, true},
      {int_item(1), "= ", real_item(1.0f), kOk, true},
      {constant_item(TypedValue::complex(3, 0)), "= ", int_item(3), kOk, true},
      {int_item(3), "= ", constant_item(TypedValue::complex(3, 0)), kOk, true},
      {variable_item("C"), "= ", int_item(3), kOk, false},
      {variable_item("C"), "<>", int_item(3), kOk, true},
      {variable_item("C"), "= ", constant_item(TypedValue::complex(3, 1)), kOk, true},
      {constant_item(TypedValue::complex(1, 0)), "< ", int_item(2), kComplexOrdering, false},
      {int_item(2), ">=", variable_item("C"), kComplexOrdering, false},
      {constant_item(TypedValue::dbl(0.1)), "> ", real_item(0.1f), kOk, false},
      {int_item(5), "<=", int_item(5), kOk, true},
      {int_item(5), "??", int_item(5), kOk, false},  // unknown operator: false
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ConditionTest, OperandsThatDoNotFit) {
  // Whole arrays and indexed scalars have separate statuses for the left and right side, hence the
  // mirrored rows. The bare numbers come from operand lookup: 1 for a name that does not exist, 7
  // for index 3 of the two-element A, 9 for an element without a value. A character variable
  // inside a postfix text fails during evaluation, before there is a value to compare, so it gives
  // kCharacterInExpression and not the mismatch status.
  const Case cases[] = {
      {variable_item("S"), "= ", int_item(1), kCharacterMeetsNumber, false},
      {int_item(1), "= ", variable_item("S"), kCharacterMeetsNumber, false},
      {element_item("T(1)"), "= ", int_item(1), kCharacterMeetsNumber, false},
      {int_item(1), "= ", element_item("T(1)"), kCharacterMeetsNumber, false},
      {character_text("1"), "= ", int_item(1), kCharacterMeetsNumber, false},
      {variable_item("A"), "= ", int_item(1), kLeftNotScalar, false},
      {int_item(1), "= ", variable_item("A"), kRightNotScalar, false},
      {element_item("N(1)"), "= ", int_item(1), kLeftNotArray, false},
      {int_item(1), "= ", element_item("N(1)"), kRightNotArray, false},
      {variable_item("NONE"), "= ", int_item(1), 1, false},
      {element_item("A(3)"), "= ", int_item(1), 7, false},
      {element_item("A(2)"), "= ", int_item(1), 9, false},
      {element_item("A(X)"), "= ", int_item(1), kBadIndex, false},
      {postfix({variable_item("S"), int_item(1), "+"}), "= ", int_item(1), kCharacterInExpression, false},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ConditionTest, HalvesWithoutSeparatorGive24) {
  bool result = false;
  // Left half without ";": the right half's ";" lies beyond its limit.
  ProgramRecord r = record_with(compiler::kTagIf, int_item(1));
  ASSERT_TRUE(r.put(compiler::kRightHalfFirst, int_item(1) + ";= "));
  EXPECT_EQ(interpreter.evaluate_condition(r, result), kNoPartEnd);
  // Right half without ";": the left half's does not count.
  r = record_with(compiler::kTagIf, int_item(1) + ";");
  ASSERT_TRUE(r.put(compiler::kRightHalfFirst, int_item(1)));
  EXPECT_EQ(interpreter.evaluate_condition(r, result), kNoPartEnd);
  // A character constant needs its separator just as a number does.
  r = record_with(compiler::kTagIf, character_text("A"));
  EXPECT_EQ(interpreter.evaluate_condition(r, result), kNoPartEnd);
}

TEST_F(ConditionTest, OperatorCutOffByTheRecordEnd) {
  // Right operands that fill positions 400-799, so that ";" stands at 800.
  std::string numeric = element_item("A(0001)");
  // The element item takes 8 bytes and each " ADD" takes 4, so 8 + 98 * 4 = 400. ADD leaves its
  // operand unchanged, so the long text still has the value of A(1), which is 4.
  for (int i = 0; i < 98; ++i) numeric += " ADD";
  const std::string text = character_text(std::string(399, 'A'));
  ASSERT_EQ(numeric.size(), 400u);
  ASSERT_EQ(text.size(), 400u);
  // Both sides are 4, so the false result below comes from the missing operator and not from the
  // values.
  ProgramRecord r = condition(compiler::kTagIf, int_item(4), numeric, "");
  bool result = true;
  EXPECT_EQ(interpreter.evaluate_condition(r, result), kOk);  // an unknown operator is false
  EXPECT_FALSE(result);
  r = condition(compiler::kTagIf, character_text("A"), text, "");
  // Texts treat the missing operator as an error, where numbers just give false.
  EXPECT_EQ(interpreter.evaluate_condition(r, result), kBadTextComparison);
}

TEST(CompareValues, NaNAndWidening) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    TypedValue left;
    std::string_view op;
    TypedValue right;
    bool result;
  };
  // NaN is unequal even to itself, and the ordering operators tried against it give false. The
  // integer 16777217 has no exact float form and would round to 16777216, so the ">" row holds
  // only if both sides are widened to double.
  const Case cases[] = {
      {TypedValue::real(nan), kEqual, TypedValue::real(nan), false},
      {TypedValue::real(nan), kNotEqual, TypedValue::real(nan), true},
      {TypedValue::real(nan), kLess, TypedValue::integer(1), false},
      {TypedValue::real(nan), kGreaterOrEqual, TypedValue::integer(1), false},
      {TypedValue::integer(INT32_MAX), kEqual, TypedValue::dbl(2147483647.0), true},
      {TypedValue::integer(16777217), kGreater, TypedValue::real(16777216.0f), true},
      {TypedValue::real(0.5f, values::kRealE), kEqual, TypedValue::dbl(0.5), true},
  };
  for (const Case& c : cases) {
    bool result = !c.result;
    EXPECT_EQ(compare_values(c.left, c.right, c.op, result), kOk);
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
}  // namespace qv::interpreter::testing
