/*
 * Runs the statement recognisers singly and as a chain, and compares the status and the program
 * record they leave. Source text is normalised first, as the recognisers expect. In the chain a
 * statement goes from one recogniser to the next while the status passes on; a built record or a
 * faulty statement stops it. Order therefore decides who claims a statement, with the assignment
 * asked last.
 */
#include "compiler/recognisers.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/condition_translator.h"
#include "compiler/expression_translator.h"

namespace qv::compiler {
namespace {

using Recogniser = Recognition (*)(const StatementText&, ProgramRecord&);
using enum Recognition;

// Normalising works in place on the fixed-length statement. The cases below show its effect: RUN
// echo a b reaches the recogniser as RUNECHOAB, while text in quotes and the text of a hash
// comment keep their case and blanks.
StatementText normalised(std::string_view source) {
  StatementText text = StatementText::from(source);
  normalise_statement(text);
  return text;
}

// The recognisers in the driver's order.
struct Stage {
  const char* name;
  Recogniser recognise;
};
// END comes before ENDIF and ENDDO and still lets them through, because a keyword followed by more
// text passes on. RUN, IF and WHILE do not pass on in that case, so RUNNING=1 is claimed as a
// command and IFLAG = 1 is a faulty IF; neither reaches the assignment.
const Stage kChain[] = {
    {"hash comment", recognise_hash_comment}, {"star comment", recognise_star_comment},
    {"declaration", recognise_declaration},   {"begin", recognise_begin},
    {"end", recognise_end},                   {"run", recognise_run},
    {"if", recognise_if},                     {"endif", recognise_endif},
    {"while", recognise_while},               {"enddo", recognise_enddo},
    {"assignment", translate_assignment},
};

// Which recogniser claims a statement, what it reports and the record (tag
// and printable body) it leaves.
struct Claim {
  std::string stage;
  Recognition status;
  std::string record;
};

Claim claim(std::string_view source) {
  const StatementText text = normalised(source);
  // One record serves the whole chain, so what a stage leaves must not depend on the stages before
  // it.
  ProgramRecord record;
  // The assignment is asked last: what it says stands, also "no assignment".
  for (const Stage& stage : kChain) {
    // The address comparison detects the last stage, whose answer is returned even when it would
    // pass on. PRINT X thus ends as stage assignment with status kNotOfKind.
    const Recognition s = stage.recognise(text, record);
    if (!passes_on(s) || &stage == &kChain[std::size(kChain) - 1]) {
      // Trailing blanks are cut off; the blank record of END IF becomes an empty string.
      return {stage.name, s, std::string(record.range(kTagFirst, record.last_nonblank()))};
    }
  }
  return {"none", kNotOfKind, ""};
}

TEST(Recognisers, WhichRecogniserClaimsAStatement) {
  struct Case {
    const char* source;
    const char* stage;
    Recognition status;
    const char* record;  // on status 0
  };
  // Pairs of cases mark the borders. A declared name may have 12 characters, and the 13th makes
  // the declaration faulty. DIMI4X = 1 is held by the declaration because its type is known,
  // whereas DIMI5 is no declaration and falls through to the assignment.
  const Case cases[] = {
      {"# note  Kept", "hash comment", kBuilt, "KN: note  Kept"},
      {"   * star", "star comment", kBuilt, "KN: star"},
      {"A = B * C", "assignment", kBuilt, nullptr},
      {"DIMI4 COUNT(10)", "declaration", kBuilt, "D3:COUNT(10)"},
      {"dimr4 x(2)", "declaration", kBuilt, "D4:X(2)"},
      {"DIMR8 X (3)", "declaration", kBuilt, "D6:X(3)"},
      {"DIMCX Z_1(007)", "declaration", kBuilt, "D7:Z_1(007)"},
      {"DIMCH ABCDEFGHIJKL(1)", "declaration", kBuilt, "D8:ABCDEFGHIJKL(1)"},
      {"DIMR8 X", "declaration", kFaulty, nullptr},
      {"DIMR8 X(3) Y", "declaration", kFaulty, nullptr},
      {"DIMI4 A(10),B(5)", "declaration", kFaulty, nullptr},
      {"DIMI4 ABCDEFGHIJKLM(1)", "declaration", kFaulty, nullptr},
      {"DIMI4 A()", "declaration", kFaulty, nullptr},
      {"DIMI4 A(1", "declaration", kFaulty, nullptr},
      {"DIMI4 1A(1)", "declaration", kFaulty, nullptr},
      {"DIMI4X = 1", "declaration", kFaulty, nullptr},
      {"DIMI5 A(1)", "assignment", kNotOfKind, nullptr},
      {"begin", "begin", kBuilt, "BE:"},
      {"BEGINX = 1", "assignment", kBuilt, nullptr},
      {"'BEGIN'", "assignment", kNotOfKind, nullptr},
      {"END", "end", kBuilt, "EN:"},
      {"ENDX = 1", "assignment", kBuilt, nullptr},
      {"RUN 'Echo a b'", "run", kBuilt, "RU:'Echo a b'"},
      {"RUN echo a b", "run", kBuilt, "RU:ECHOAB"},
      {"RUNNING=1", "run", kBuilt, "RU:NING=1"},
      {"IF (A < B) THEN", "if", kBuilt, nullptr},
      {"if (a < b) then", "if", kBuilt, nullptr},
      {"IF (A < B)", "if", kFaulty, nullptr},
      {"IF (A < B) THEN X", "if", kFaulty, nullptr},
      {"IF A < B THEN", "if", kFaulty, nullptr},
      {"IF (A < B THEN", "if", kFaulty, nullptr},
      {"IF (A < B(2) THEN", "if", kBuilt, nullptr},  // the ")" before THEN closes B(2)
      {"IF () THEN", "if", kFaulty, nullptr},
      {"IF (ATHENA < B) THEN", "if", kFaulty, nullptr},
      {"IFLAG = 1", "if", kFaulty, nullptr},
      {"END IF", "endif", kBuilt, ""},
      {"ENDIF X", "assignment", kNotOfKind, nullptr},
      {"WHILE (A > B) DO", "while", kBuilt, nullptr},
      {"WHILE (DONE = 0) DO", "while", kFaulty, nullptr},
      {"WHILE (A > B)", "while", kFaulty, nullptr},
      {"WHILE (A > B) DO X", "while", kFaulty, nullptr},
      {"WHILEX = 1", "while", kFaulty, nullptr},
      {"END DO", "enddo", kBuilt, ""},
      {"ENDDOX = 1", "assignment", kBuilt, nullptr},
      {"PRINT X", "assignment", kNotOfKind, nullptr},
  };
  for (const Case& c : cases) {
    const Claim got = claim(c.source);
    EXPECT_EQ(got.stage, c.stage) << c.source;
    EXPECT_EQ(got.status, c.status) << c.source;
    // A null record means that only the stage and the status are checked.
    if (c.record != nullptr) {
      EXPECT_EQ(got.record, c.record) << c.source;
    }
  }
}

// The two codes differ in whether the keyword was there: X=1 is not of the kind, while ENDIF given
// to the END recogniser is END followed by text.
TEST(Recognisers, PassOnCodes) {
  struct Case {
    Recogniser recognise;
    const char* source;
    Recognition status;
  };
  const Case cases[] = {
      {recognise_hash_comment, "X=1", kNotOfKind},
      {recognise_star_comment, "X=1", kNotOfKind},
      {recognise_declaration, "X=1", kNotOfKind},
      {recognise_begin, "X=1", kNotOfKind},
      {recognise_begin, "BEGINX=1", kFollowedByText},
      {recognise_end, "X=1", kNotOfKind},
      {recognise_end, "ENDX=1", kFollowedByText},
      {recognise_end, "ENDIF", kFollowedByText},
      {recognise_run, "X=1", kNotOfKind},
      {recognise_if, "X=1", kNotOfKind},
      {recognise_endif, "X=1", kNotOfKind},
      {recognise_endif, "ENDIFX", kFollowedByText},
      {recognise_while, "X=1", kNotOfKind},
      {recognise_enddo, "X=1", kNotOfKind},
      {recognise_enddo, "ENDDOX", kFollowedByText},
  };
  for (const Case& c : cases) {
    // The record starts with a tag so that the blanking can be seen; a blank one would pass even
    // if the recogniser never touched it.
    ProgramRecord record = ProgramRecord::tagged(kTagCommand);
    EXPECT_EQ(c.recognise(normalised(c.source), record), c.status) << c.source;
    EXPECT_EQ(record, ProgramRecord::blank()) << c.source;  // every recogniser blanks it
  }
}

TEST(Recognisers, CommentRecordTakesPositionsTwoTo398) {
  StatementText text = StatementText::blank();
  // Every position is filled, so a copy that runs too far or stops short changes the record.
  // Positions 399 and 400 must not arrive in it.
  text.chars.fill('c');
  text[0] = '#';
  text[398 - 1] = 'L';  // the last position copied
  text[399 - 1] = 'X';
  ProgramRecord record;
  ASSERT_EQ(recognise_hash_comment(text, record), kBuilt);
  EXPECT_EQ(record.tag(), kTagComment);
  // Positions 2 to 398 are 397 characters: 396 times c and the L.
  EXPECT_EQ(record.range(kCommentFirst, kCommentLast), std::string(396, 'c') + "L");
  EXPECT_EQ(record.last_nonblank(), kCommentLast);
}

TEST(Recognisers, DeclarationAtTheEndOfTheStatement) {
  // A reference that closes at position 400 is whole.
  StatementText text = StatementText::from("DIMI4A(");
  // The seven characters of DIMI4A( are followed by zeros in positions 8 to 399, which leaves 400
  // for the parenthesis.
  for (std::size_t p = 8; p < kStatementLength; ++p) text[p - 1] = '0';
  text[kStatementLength - 1] = ')';
  ProgramRecord record;
  ASSERT_EQ(recognise_declaration(text, record), kBuilt);
  // The reference runs from position 6 to 400, 395 characters, so its last one lies 394 after the
  // first.
  EXPECT_EQ(record.last_nonblank(), kDeclarationReferenceFirst + (kStatementLength - 6));
  // Without its ")" it is faulty, and nothing is read past position 400.
  text[kStatementLength - 1] = '0';
  EXPECT_EQ(recognise_declaration(text, record), kFaulty);
  std::size_t last = 0;
  EXPECT_FALSE(parse_declared_name(text, kDeclaredNameFirst, last));
}

TEST(Recognisers, ConditionRecordOfIfAndWhile) {
  ProgramRecord record;
  ASSERT_EQ(recognise_if(normalised("IF (I <= 10) THEN"), record), kBuilt);
  ProgramRecord expected = ProgramRecord::tagged(kTagIf);
  expected.put(kLeftHalfFirst, std::string("\x01I;"));
  // The right side is one leading byte, the number 10 in four bytes with the low byte first, a
  // semicolon and the operator: 8 in all. The length is given because the zero bytes would cut the
  // string short.
  expected.put(kRightHalfFirst, std::string("\x03\x0a\x00\x00\x00;<=", 8));
  EXPECT_EQ(record, expected);

  ASSERT_EQ(recognise_while(normalised("WHILE (I <= 10) DO"), record), kBuilt);
  // Both kinds share one layout, so only the tag changes. The record still holds the IF result
  // here, and the comparison shows that nothing of it but equal bytes remains.
  expected.set_tag(kTagWhile);
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace qv::compiler
