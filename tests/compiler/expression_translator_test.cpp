/*
 * Checks the translation of infix expressions into postfix text and of assignments into program
 * records, from whole statements down to the scanning and stack helpers. Operands go to the text
 * behind a type byte, while operators wait on a stack until one of equal or lower precedence, a
 * ")" or the end sends them out. translate_assignment puts the value after a three-character tag,
 * then a ";" and the target. Results are read back through bytes for exact content or through
 * render for a readable form. Positions count from 1, array indexes from 0.
 */
#include "compiler/expression_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace qv::compiler {
namespace {

using enum Recognition;
using enum Translation;

// The text is not normalised here, so a blank in a case such as "X=A B" reaches the translator.
StatementText statement(std::string_view text) { return StatementText::from(text); }

// The length has to be given because the value bytes of a constant can be zero or blank, so the
// content does not show where the text ends.
std::string bytes(const PostfixText& text, std::int32_t length) {
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

// A readable form of a postfix text: references as written, constants as
// their type letter and value (i integer, r real, e real with E, d double,
// c complex), operators as they stand; items separated by blanks.
std::string render(std::span<const std::uint8_t> text) {
  std::string out;
  // The reader takes the first and last position of the text, so callers must pass a span cut to
  // the translated length, without the blank fill.
  PostfixReader reader(text, 1, text.size());
  while (!reader.done()) {
    const PostfixItem item = reader.next();
    if (!out.empty()) out += ' ';
    char number[64];
    switch (item.kind) {
      case ItemKind::kVariable:
      case ItemKind::kElement:
        out += item.reference;
        break;
      case ItemKind::kConstant:
        switch (item.constant.type) {
          case values::kInteger: std::snprintf(number, sizeof number, "i%d", item.constant.as_integer()); break;
          case values::kReal: std::snprintf(number, sizeof number, "r%g", item.constant.as_real()); break;
          case values::kRealE: std::snprintf(number, sizeof number, "e%g", item.constant.as_real()); break;
          case values::kDouble: std::snprintf(number, sizeof number, "d%g", item.constant.as_double()); break;
          default:
            std::snprintf(number, sizeof number, "c(%g,%g)", item.constant.as_real(), item.constant.imaginary());
        }
        out += number;
        break;
      case ItemKind::kBinaryOperator: out += item.op; break;
      case ItemKind::kNegate: out += "NEG"; break;
      case ItemKind::kUnaryPlus: out += "ADD"; break;
      case ItemKind::kNotAnItem: out += "?"; break;
    }
  }
  return out;
}

// The value part of an assignment record: positions 4 up to its last ";".
std::span<const std::uint8_t> value_part(const ProgramRecord& r) {
  // last_part_end gives the position of the ";" itself, so the difference is the number of bytes
  // before it. For X='A;B' the last ";" is at 8 and the part is the 4 bytes from position 4, the
  // marker and A;B. The span points into the record, which must outlive it.
  const std::size_t end = r.last_part_end(kValueFirst, kRecordLength);
  return {r.bytes.data() + (kValueFirst - 1), end - kValueFirst};
}

TEST(TranslateAssignment, WorkedExampleRecordByteForByte) {
  ProgramRecord r;
  ASSERT_EQ(translate_assignment(statement("X=A(2)+3.5*B"), r), kBuilt);
  std::string expected = "ZU:";
  // The 18 bytes count the zero bytes of 3.5, which is 00 00 60 40 in memory. Items are separated
  // by one blank, and the ";" follows the last item directly.
  expected += std::string("\x02" "A(2) \x04\x00\x00\x60\x40 \x01" "B * +", 18);
  expected += ";\x01X";
  expected += std::string(kRecordLength - expected.size(), ' ');
  EXPECT_EQ(std::string(r.range(1, kRecordLength)), expected);
}

TEST(TranslateExpression, SecondWorkedExample) {
  const StatementText s = statement("Y=-A*(B-2)");
  PostfixText text;
  std::int32_t length = 0;
  // The range 3 to 10 is the right side, "-A*(B-2)". The leading minus binds more tightly than
  // "*", so NEG comes directly after A.
  ASSERT_EQ(translate_expression(s, text, 3, 10, length), kTranslated);
  EXPECT_EQ(bytes(text, length), std::string("\x01" "A NEG \x01" "B \x03\x02\x00\x00\x00 - *", 19));
  EXPECT_EQ(text[static_cast<std::size_t>(length)], ' ');  // nothing after the text
}

TEST(TranslateAssignment, PostfixOfExpressions) {
  struct Case {
    const char* statement;
    const char* postfix;
  };
  // In "A+B*C" the "+" waits below the stronger "*" and comes out last; in "A-B-C" the second "-"
  // sends out the first, which makes equal operators group from the left. A sign before a plain
  // number at the start or after "(" becomes part of the constant (i-5), but before a complex
  // constant, a name or a parenthesis it stays an operator.
  const Case cases[] = {
      {"X=A+B*C", "A B C * +"},
      {"X=(A+B)*C", "A B + C *"},
      {"X=A-B-C", "A B - C -"},
      {"X=A/B*C", "A B / C *"},
      {"X=A*B+C*D", "A B * C D * +"},
      {"X=A-(B-C)", "A B C - -"},
      {"X=((A))", "A"},
      {"X=-A*B", "A NEG B *"},
      {"X=-(A+B)", "A B + NEG"},
      {"X=+A", "A ADD"},
      {"X=A*(-B)", "A B NEG *"},
      {"X=-(1,2)", "c(1,2) NEG"},
      {"X=-5*A", "i-5 A *"},
      {"X=2*(-5)", "i2 i-5 *"},
      {"X=(+5)", "i5"},
      {"X=(1,2)*A", "c(1,2) A *"},
      {"X=A*(1,-2.5)", "A c(1,-2.5) *"},
      {"X=(1+2)", "i1 i2 +"},
      {"X=1.5+2E3-3D-2", "r1.5 e2000 + d0.03 -"},
      {"X=A(12)+B_2", "A(12) B_2 +"},
      {"X=B", "B"},
      {"X=A+B;", "A B +"},    // one stray character at the end is dropped
      {"X=2A", "i2"},
      {"X=(A+B)%", "A B +"},
      {"X=ABCDEFGHIJKL", "ABCDEFGHIJKL"},
  };
  for (const Case& c : cases) {
    ProgramRecord r;
    ASSERT_EQ(translate_assignment(statement(c.statement), r), kBuilt) << c.statement;
    EXPECT_EQ(render(value_part(r)), c.postfix) << c.statement;
  }
}

TEST(TranslateAssignment, FaultsAreFaultyOrNoAssignment) {
  struct Case {
    const char* statement;
    Recognition status;
  };
  // A sign directly after an operator is refused, though "2*(-5)" is valid. A number must start
  // with a digit, a subscript must be digits, and a quoted string or "%" must be the whole value.
  // 2147483648 is one more than a 32-bit integer holds, and 1E50 is beyond single precision. A
  // statement without "=" is not a faulty assignment but no assignment at all, hence the other
  // status for RUNX.
  const Case cases[] = {
      {"X=2*-5", kFaulty},  {"X=A--B", kFaulty}, {"X=--A", kFaulty},
      {"X=-.5", kFaulty},   {"X=-5+", kFaulty},  {"X=(A,2)", kFaulty},
      {"X=2AB", kFaulty},   {"X=A+", kFaulty},   {"X=(A+B", kFaulty},
      {"X=A+B)", kFaulty},  {"X=A(", kFaulty},   {"X=A(I)+1", kFaulty},
      {"X=", kFaulty},      {"X=()", kFaulty},   {"X=A B", kFaulty},
      {"X(I)=1", kFaulty},  {"=1", kFaulty},     {":=1", kFaulty},
      {"1X=1", kFaulty},    {"X+Y=1", kFaulty},  {"X='AB'+1", kFaulty},
      {"X=%+1", kFaulty},   {"X='AB", kFaulty},  {"X=ABCDEFGHIJKLM", kFaulty},
      {"ABCDEFGHIJKLM=1", kFaulty},
      {"X=000000000001", kFaulty},                         // integer of 12 characters
      {"X=2147483648", kFaulty},
      {"X=1E50", kFaulty},
      {"RUNX", kNotOfKind},
  };
  for (const Case& c : cases) {
    ProgramRecord r;
    EXPECT_EQ(translate_assignment(statement(c.statement), r), c.status) << c.statement;
  }
  // A real literal of 40 characters converts, one of 41 does not.
  ProgramRecord r;
  EXPECT_EQ(translate_assignment(statement("X=1." + std::string(38, '5')), r), kBuilt);
  EXPECT_EQ(translate_assignment(statement("X=1." + std::string(39, '5')), r), kFaulty);
}

TEST(TranslateAssignment, TargetsTagsAndOtherValueForms) {
  struct Case {
    const char* statement;
    std::string record;  // up to the last non-blank position
  };
  // The value comes before the target, and the tag tells ":=" (ZG) from "=" (ZU). An empty string
  // is its marker alone, and "%" has no marker. The constants 32 and 59 have a blank and a ";" as
  // their first value byte, so neither may be taken for a separator.
  const Case cases[] = {
      {"X:=A+1", std::string("ZG:\x01" "A \x03\x01\x00\x00\x00 +;\x01X", 16)},
      {"A(3)=B", "ZU:\x01" "B;\x02" "A(3)"},
      {"X='HELLO WORLD'", "ZU:\x08" "HELLO WORLD;\x01X"},
      {"X=''", "ZU:\x08;\x01X"},
      {"X='A;B'", "ZU:\x08" "A;B;\x01X"},
      {"X=%", "ZU:%;\x01X"},
      {"X=32", std::string("ZU:\x03\x20\x00\x00\x00;\x01X", 11)},
      {"X=59", std::string("ZU:\x03\x3b\x00\x00\x00;\x01X", 11)},
  };
  for (const Case& c : cases) {
    // The record starts with another tag to show that the translation replaces it.
    ProgramRecord r = ProgramRecord::tagged(kTagCommand);
    ASSERT_EQ(translate_assignment(statement(c.statement), r), kBuilt) << c.statement;
    EXPECT_EQ(r.range(1, r.last_nonblank()), c.record) << c.statement;
  }
  // The ";" of 'A;B' is at position 8: the value part ends at the last one.
  ProgramRecord r;
  ASSERT_EQ(translate_assignment(statement("X='A;B'"), r), kBuilt);
  EXPECT_EQ(r.last_part_end(1, kRecordLength), 8u);
}

// "A*A*...*A" with n operands: each item and operator fills its place, so
// the length of the text is known exactly.
std::string product(int n) {
  // The text of n operands is 5n - 3 bytes: an operand takes its marker, letter and blank, an
  // operator itself and a blank, and the last item's blank is not counted. So 160 operands give
  // 797 and 161 would need 802.
  std::string s = "A";
  for (int i = 1; i < n; ++i) s += "*A";
  return s;
}

TEST(TranslateExpression, TextIsFilledToItsLastPositionAndNoFurther) {
  // 160 operands give 797 bytes, ending with "*" and a blank at 799; one
  // more operand would pass position 800.
  PostfixText text;
  std::int32_t length = 0;
  const StatementText fits = statement(product(160));
  ASSERT_EQ(translate_expression(fits, text, 1, static_cast<std::int32_t>(fits.trimmed_length()), length), kTranslated);
  EXPECT_EQ(length, 797);
  // The readable form drops the marker byte, so each item counts as one character and a blank,
  // less the blank after the last: 320 + 318 - 1 = 637.
  EXPECT_EQ(render(std::span<const std::uint8_t>(text.data(), 797)).size(), 160 * 2 + 159 * 2 - 1);
  const StatementText too_long = statement(product(161));
  EXPECT_EQ(translate_expression(too_long, text, 1, static_cast<std::int32_t>(too_long.trimmed_length()), length),
            kTextFull);
  // The refused translation has not written into the last position.
  EXPECT_EQ(text[kPostfixLength - 1], ' ');

  // A long chain of "+" items stops on an item that would not fit.
  std::string sum = "1";
  while (sum.size() < 390) sum += "+1";
  EXPECT_EQ(translate_expression(statement(sum), text, 1, static_cast<std::int32_t>(sum.size()), length), kTextFull);
}

TEST(TranslateExpression, UnpaddedTextIsThePaddedOneAndLeavesTheRestAlone) {
  // Outcomes and text as with the blank fill; the bytes past the text and
  // its blank keep what they held.
  const char* const cases[] = {"A+B*C", "-(X(3)+2.5E1)/(1.0D0,2.0)", "(1,2)*-3", "A+", "((A)", "ABCDEFGHIJKLM+1",
                               "1.0E99", "2*(3+4)-+5"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const StatementText s = statement(text);
    const auto end = static_cast<std::int32_t>(s.trimmed_length());
    PostfixText padded;
    std::int32_t padded_length = -1;
    const Translation padded_status = translate_expression(s, padded, 1, end, padded_length);
    PostfixText unpadded;
    // The fill shows which bytes were written. "A+B*C" has 12 bytes of text and one blank, so the
    // other 787 must still be "#".
    unpadded.bytes.fill('#');
    std::int32_t unpadded_length = -1;
    ASSERT_EQ(translate_expression_unpadded(s, unpadded, 1, end, unpadded_length), padded_status);
    EXPECT_EQ(unpadded_length, padded_length);
    // After a failure only the status and the length must agree; the bytes written so far are not
    // compared.
    if (padded_status != kTranslated) continue;
    const auto n = static_cast<std::size_t>(padded_length) + 1;  // the text and its blank
    EXPECT_EQ(bytes(unpadded, padded_length + 1), bytes(padded, padded_length + 1));
    EXPECT_EQ(std::count(unpadded.bytes.begin() + static_cast<std::ptrdiff_t>(n), unpadded.bytes.end(), '#'),
              static_cast<std::ptrdiff_t>(kPostfixLength - n));
  }
}

TEST(TranslateAssignment, RecordMustHoldValueAndTarget) {
  ProgramRecord r;
  // 792 bytes of text, ";", marker and X end at position 798.
  ASSERT_EQ(translate_assignment(statement("X=" + product(159)), r), kBuilt);
  EXPECT_EQ(r.last_nonblank(), 798u);
  // 797 bytes of text leave no room for the target.
  EXPECT_EQ(translate_assignment(statement("X=" + product(160)), r), kFaulty);
  // With a target of twelve letters the same value would need a record that ends at position 809.
  EXPECT_EQ(translate_assignment(statement("ABCDEFGHIJKL=" + product(159)), r), kFaulty);
}

TEST(TranslateExpression, ReferenceLongerThanAnItemIsRefused) {
  PostfixText text;
  std::int32_t length = 0;
  const std::string fits = "ABCDEFGHIJKL(" + std::string(15, '1') + ")";  // 29 characters
  ASSERT_EQ(translate_expression(statement(fits), text, 1, 29, length), kTranslated);
  EXPECT_EQ(length, 30);
  // With its marker this reference would take 31 bytes. It is well formed, so the expression
  // reports a full text and not a fault, but the assignment below turns that into kFaulty.
  const std::string too_long = "ABCDEFGHIJKL(" + std::string(16, '1') + ")";
  EXPECT_EQ(translate_expression(statement(too_long), text, 1, 30, length), kTextFull);
  ProgramRecord r;
  EXPECT_EQ(translate_assignment(statement("X=" + too_long), r), kFaulty);
}

TEST(TranslateExpression, OperatorStackHoldsTwoHundredTwoEntries) {
  PostfixText text;
  std::int32_t length = 0;
  // Each "-(" leaves NEG and "(" on the stack.
  auto nested = [](int pairs) {
    std::string s;
    for (int i = 0; i < pairs; ++i) s += "-(";
    return s + "A" + std::string(static_cast<std::size_t>(pairs), ')');
  };
  std::string negations = "A";
  for (int i = 0; i < 101; ++i) negations += " NEG";
  const std::string deepest = nested(101);  // 202 entries
  ASSERT_EQ(translate_expression(statement(deepest), text, 1, static_cast<std::int32_t>(deepest.size()), length), kTranslated);
  EXPECT_EQ(render(std::span<const std::uint8_t>(text.data(), static_cast<std::size_t>(length))), negations);
  const std::string deeper = nested(102);
  EXPECT_EQ(translate_expression(statement(deeper), text, 1, static_cast<std::int32_t>(deeper.size()), length),
            kTextFull);
  ProgramRecord r;
  EXPECT_EQ(translate_assignment(statement("X=" + deeper), r), kFaulty);
  const std::string opens(203, '(');
  EXPECT_EQ(translate_expression(statement(opens + "A"), text, 1, 204, length), kTextFull);
  // With 202 entries the stack is just full, so the outcome is the fault of the missing ")" and
  // not a full stack. Together with the 203 above, this pins the limit from both sides.
  EXPECT_EQ(translate_expression(statement(std::string(202, '(') + "A"), text, 1, 203, length), kFault);
}

TEST(TranslateExpression, OperandAtTheEndOfTheRangeIsReadWhole) {
  PostfixText text;
  std::int32_t length = 0;
  // The right side of IF(X=A(1)THEN is positions 6-8: the element reference
  // that starts there ends at 9, and the translation ends after it.
  const StatementText s = statement("IF(X=A(1)THEN");
  ASSERT_EQ(translate_expression(s, text, 6, 8, length), kTranslated);
  EXPECT_EQ(bytes(text, length), "\x02" "A(1)");
  // The constant fills positions 6 to 10 but the range ends at 9, before its ")". It is still read
  // to the end, giving a marker and two four-byte reals, 1.0 and 2.0.
  const StatementText complex = statement("IF(X=(1,2)THEN");
  ASSERT_EQ(translate_expression(complex, text, 6, 9, length), kTranslated);
  EXPECT_EQ(bytes(text, length), std::string("\x07\x00\x00\x80\x3f\x00\x00\x00\x40", 9));
  ASSERT_EQ(translate_expression(s, text, 4, 4, length), kTranslated);
  EXPECT_EQ(bytes(text, length), "\x01X");
  EXPECT_EQ(translate_expression(s, text, 5, 4, length), kFault);  // empty range
}

TEST(PushOperator, UnbalancedParenthesesAreFaults) {
  // One translator is used throughout, so each call depends on the stack that the calls before it
  // left, including those that failed.
  ExpressionTranslator t;
  PostfixText text = PostfixText::blank();
  std::int32_t position = 1;
  EXPECT_EQ(t.push_operator(kTokenClose, text, position), kFault);
  ASSERT_EQ(t.push_operator(kTokenOpen, text, position), kTranslated);
  // The end token finds an open "(". The fault leaves it on the stack, which is why the ")" in the
  // next call still has a partner.
  EXPECT_EQ(t.push_operator(kTokenEnd, text, position), kFault);
  ASSERT_EQ(t.push_operator(kTokenClose, text, position), kTranslated);
  ASSERT_EQ(t.push_operator("+  ", text, position), kTranslated);
  EXPECT_EQ(t.push_operator(kTokenClose, text, position), kFault);  // "+" emitted, no "("
  EXPECT_EQ(bytes(text, position - 1), "+ ");
  EXPECT_EQ(t.depth(), 0u);
}

// Tokens are three characters wide, so the one-character operators are padded with blanks. "(" and
// END rank below all the operators, and the unary NEG and ADD rank above the binary ones.
TEST(OperatorPrecedence, ByToken) {
  EXPECT_EQ(operator_precedence(OperatorToken::from("+  ")), 1);
  EXPECT_EQ(operator_precedence(OperatorToken::from("-  ")), 1);
  EXPECT_EQ(operator_precedence(OperatorToken::from("*  ")), 2);
  EXPECT_EQ(operator_precedence(OperatorToken::from("/  ")), 2);
  EXPECT_EQ(operator_precedence(OperatorToken::from("NEG")), 3);
  EXPECT_EQ(operator_precedence(OperatorToken::from("ADD")), 3);
  EXPECT_EQ(operator_precedence(OperatorToken::from("(  ")), 0);
  EXPECT_EQ(operator_precedence(OperatorToken::from("END")), 0);
}

TEST(AppendItem, RefusesAnItemWhoseBlankWouldPassTheText) {
  ItemBuffer item = ItemBuffer::blank();
  item[0] = 'Q';
  item[1] = 'R';
  PostfixText text = PostfixText::blank();
  std::int32_t position = 798;
  ASSERT_EQ(append_item(item, 1, 2, text, position), kTranslated);  // "QR" at 798-799, blank at 800
  EXPECT_EQ(position, 801);
  // From 799 the two letters would just fit at 799 and 800, but their blank would fall on 801. The
  // refusal must come before anything is written: the position stays, and index 798 still holds
  // the R of the first call, where a partial write would have left Q.
  position = 799;
  EXPECT_EQ(append_item(item, 1, 2, text, position), kTextFull);
  EXPECT_EQ(position, 799);
  EXPECT_EQ(text[798], 'R');
}

TEST(ScanQuotedString, FindsTheNextApostrophe) {
  std::int32_t closing = 0;
  // The class is kept from call to call on purpose. It becomes CH when the start position holds an
  // apostrophe, even if no closing one follows, and is blanked when it does not.
  FixedText<2> cls;
  EXPECT_TRUE(scan_quoted_string(statement("X='AB'"), 3, closing, cls));
  EXPECT_EQ(closing, 6);
  EXPECT_EQ(cls.view(), "CH");
  EXPECT_FALSE(scan_quoted_string(statement("X='AB"), 3, closing, cls));
  EXPECT_EQ(cls.view(), "CH");
  EXPECT_FALSE(scan_quoted_string(statement("X='AB'"), 1, closing, cls));
  EXPECT_EQ(cls.view(), "  ");
  StatementText last = StatementText::blank();
  last[kStatementLength - 1] = '\'';
  // An apostrophe in the last position has nothing after it to search, so the scan must fail
  // without reading past the statement.
  EXPECT_FALSE(scan_quoted_string(last, static_cast<std::int32_t>(kStatementLength), closing, cls));
}

TEST(ParseNameReference, SyntaxOfNamesAndElements) {
  struct Case {
    const char* text;
    std::int32_t last;  // 0: no reference
  };
  // A name has up to twelve characters and starts with a letter; a longer one is refused as a
  // whole, not cut to twelve. The reference ends before the first character that cannot belong to
  // it, so "B_2*C" gives 3. Leading zeros in a subscript are accepted.
  const Case cases[] = {
      {"A", 1},        {"A(3)+1", 4},    {"B_2*C", 3},       {"ABCDEFGHIJKL", 12}, {"ABCDEFGHIJKLM", 0},
      {"A(", 0},       {"A()", 0},       {"A(X)", 0},        {"A(1", 0},           {"1A", 0},
      {"_A", 0},       {"A(0012)", 7},
  };
  for (const Case& c : cases) {
    std::int32_t last = 0;
    const bool found = parse_name_reference(statement(c.text), 1, last);
    // On a refusal the value left in last is ignored, so the cases do not depend on what the
    // function stores there.
    EXPECT_EQ(found ? last : 0, c.last) << c.text;
  }
  // Thirteen letters that end the statement are still too many.
  StatementText s = StatementText::blank();
  for (std::size_t i = kStatementLength - 12; i < kStatementLength; ++i) s[i] = 'N';
  s[kStatementLength - 13] = 'N';
  std::int32_t last = 0;
  // The start is the position of the first of the thirteen letters, index kStatementLength - 13.
  // No character follows the thirteenth, so the length check must not rely on finding one.
  EXPECT_FALSE(parse_name_reference(s, static_cast<std::int32_t>(kStatementLength) - 12, last));
}

}  // namespace
}  // namespace qv::compiler
