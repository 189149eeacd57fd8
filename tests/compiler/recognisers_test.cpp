/*
 * Statements are put into normalised form and fed to the statement recognisers, to pin down which
 * one claims a text, which status it reports and which bytes it leaves in the program record. One
 * table test walks the whole chain through claim(), handing the same text and record from stage to
 * stage until a status is not a pass-on code. The other tests call single recognisers directly, to
 * check their pass-on codes, the blanking of the record, the limits of the 400-character statement
 * and the byte layout of a condition.
 */
#include "compiler/recognisers.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/condition_translator.h"
#include "compiler/expression_translator.h"

namespace qv::compiler {
namespace {

using Recogniser = Status (*)(const StatementText&, ProgramRecord&);

// The recognisers expect blanks outside quotes removed and letters outside quotes folded, so "RUN
// echo a b" reaches them as RUNECHOAB, while the quoted text in "RUN 'Echo a b'" keeps its case
// and blanks.
StatementText normalised(std::string_view source) {
  StatementText text = StatementText::from(source);
  normalise_statement(text);
  return text;
}

// The recognisers in the driver's order, each with the first codes it
// passes on with.
struct Stage {
  const char* name;
  Recogniser recognise;
};
// Order decides the outcome, because several keywords begin alike. ENDIF first meets the end
// stage, which passes it on with kEndFollowedByText, and is then claimed by the endif stage.
// Assignment must stay last: it has no keyword to test, and its kNoAssignment ends the walk for
// text that nothing else claimed.
const Stage kChain[] = {
    {"hash comment", recognise_hash_comment}, {"star comment", recognise_star_comment},
    {"declaration", recognise_declaration},   {"begin", recognise_begin},
    {"end", recognise_end},                   {"run", recognise_run},
    {"if", recognise_if},                     {"endif", recognise_endif},
    {"while", recognise_while},               {"enddo", recognise_enddo},
    {"assignment", translate_assignment},
};

// Faults are deliberately absent from the list, so they count as a claim. IFLAG = 1 stops at the
// if stage with kFaultyIf and never reaches assignment, whereas BEGINX = 1 gets there because
// kBeginFollowedByText passes on.
bool passes_on(Status s) {
  switch (s) {
    case kNotIf: case kNotWhile: case kNotHashComment: case kNotStarComment: case kNotRun:
    case kNotBegin: case kNotEnd: case kNotEndif: case kNotEnddo: case kNotDeclaration:
    case kBeginFollowedByText: case kEndFollowedByText: case kEndifFollowedByText:
      return true;
    default:
      return false;
  }
}

// Which recogniser claims a statement, what it reports and the record (tag
// and printable body) it leaves.
struct Claim {
  std::string stage;
  Status status;
  std::string record;
};

Claim claim(std::string_view source) {
  const StatementText text = normalised(source);
  // One record serves the whole walk. This works because a recogniser that passes on leaves it
  // blank, which PassOnCodes checks.
  ProgramRecord record;
  for (const Stage& stage : kChain) {
    const Status s = stage.recognise(text, record);
    if (!passes_on(s)) {
      return {stage.name, s, std::string(record.range(kTagFirst, record.last_nonblank()))};
    }
  }
  return {"none", -1, ""};
}

TEST(Recognisers, WhichRecogniserClaimsAStatement) {
  struct Case {
    const char* source;
    const char* stage;
    Status status;
    const char* record;  // on status 0
  };
  // Some rows fix surprising limits. A name of 12 characters is accepted and one of 13 is faulty;
  // DIMI4X = 1 counts as a declaration because the keyword needs nothing after it; the THEN inside
  // ATHENA and the DO inside DONE make their conditions faulty.
  const Case cases[] = {
      {"# note  Kept", "hash comment", kOk, "KN: note  Kept"},
      {"   * star", "star comment", kOk, "KN: star"},
      {"A = B * C", "assignment", kOk, nullptr},
      {"DIMI4 COUNT(10)", "declaration", kOk, "D3:COUNT(10)"},
      {"dimr4 x(2)", "declaration", kOk, "D4:X(2)"},
      {"DIMR8 X (3)", "declaration", kOk, "D6:X(3)"},
      {"DIMCX Z_1(007)", "declaration", kOk, "D7:Z_1(007)"},
      {"DIMCH ABCDEFGHIJKL(1)", "declaration", kOk, "D8:ABCDEFGHIJKL(1)"},
      {"DIMR8 X", "declaration", kFaultyDeclaration, nullptr},
      {"DIMR8 X(3) Y", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4 A(10),B(5)", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4 ABCDEFGHIJKLM(1)", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4 A()", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4 A(1", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4 1A(1)", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI4X = 1", "declaration", kFaultyDeclaration, nullptr},
      {"DIMI5 A(1)", "assignment", kNoAssignment, nullptr},
      {"begin", "begin", kOk, "BE:"},
      {"BEGINX = 1", "assignment", kOk, nullptr},
      {"'BEGIN'", "assignment", kNoAssignment, nullptr},
      {"END", "end", kOk, "EN:"},
      {"ENDX = 1", "assignment", kOk, nullptr},
      {"RUN 'Echo a b'", "run", kOk, "RU:'Echo a b'"},
      {"RUN echo a b", "run", kOk, "RU:ECHOAB"},
      {"RUNNING=1", "run", kOk, "RU:NING=1"},
      {"IF (A < B) THEN", "if", kOk, nullptr},
      {"if (a < b) then", "if", kOk, nullptr},
      {"IF (A < B)", "if", kFaultyIf, nullptr},
      {"IF (A < B) THEN X", "if", kFaultyIf, nullptr},
      {"IF A < B THEN", "if", kFaultyIf, nullptr},
      {"IF (A < B THEN", "if", kFaultyIf, nullptr},
      {"IF (A < B(2) THEN", "if", kOk, nullptr},  // the ")" before THEN closes B(2)
      {"IF () THEN", "if", kFaultyIf, nullptr},
      {"IF (ATHENA < B) THEN", "if", kFaultyIf, nullptr},
      {"IFLAG = 1", "if", kFaultyIf, nullptr},
      {"END IF", "endif", kOk, ""},
      {"ENDIF X", "assignment", kNoAssignment, nullptr},
      {"WHILE (A > B) DO", "while", kOk, nullptr},
      {"WHILE (DONE = 0) DO", "while", kFaultyWhile, nullptr},
      {"WHILE (A > B)", "while", kFaultyWhile, nullptr},
      {"WHILE (A > B) DO X", "while", kFaultyWhile, nullptr},
      {"WHILEX = 1", "while", kFaultyWhile, nullptr},
      {"END DO", "enddo", kOk, ""},
      {"ENDDOX = 1", "assignment", kOk, nullptr},
      {"PRINT X", "assignment", kNoAssignment, nullptr},
  };
  for (const Case& c : cases) {
    const Claim got = claim(c.source);
    EXPECT_EQ(got.stage, c.stage) << c.source;
    EXPECT_EQ(got.status, c.status) << c.source;
    // A null record means the body is not compared, also in some kOk rows. The test is needed
    // because a null pointer cannot be compared with a string.
    if (c.record != nullptr) {
      EXPECT_EQ(got.record, c.record) << c.source;
    }
  }
}

TEST(Recognisers, PassOnCodes) {
  struct Case {
    Recogniser recognise;
    const char* source;
    Status status;
  };
  const Case cases[] = {
      {recognise_hash_comment, "X=1", kNotHashComment},
      {recognise_star_comment, "X=1", kNotStarComment},
      {recognise_declaration, "X=1", kNotDeclaration},
      {recognise_begin, "X=1", kNotBegin},
      {recognise_begin, "BEGINX=1", kBeginFollowedByText},
      {recognise_end, "X=1", kNotEnd},
      {recognise_end, "ENDX=1", kEndFollowedByText},
      {recognise_end, "ENDIF", kEndFollowedByText},
      {recognise_run, "X=1", kNotRun},
      {recognise_if, "X=1", kNotIf},
      {recognise_endif, "X=1", kNotEndif},
      {recognise_endif, "ENDIFX", kEndifFollowedByText},
      {recognise_while, "X=1", kNotWhile},
      {recognise_enddo, "X=1", kNotEnddo},
      {recognise_enddo, "ENDDOX", kEnddoFollowedByText},
  };
  for (const Case& c : cases) {
    // Starting from a tagged record makes the blanking visible; a recogniser that left a blank
    // record untouched would pass unnoticed.
    ProgramRecord record = ProgramRecord::tagged(kTagCommand);
    EXPECT_EQ(c.recognise(normalised(c.source), record), c.status) << c.source;
    EXPECT_EQ(record, ProgramRecord::blank()) << c.source;  // every recogniser blanks it
  }
}

TEST(Recognisers, CommentRecordTakesPositionsTwoTo398) {
  StatementText text = StatementText::blank();
  text.chars.fill('c');
  text[0] = '#';
  text[398 - 1] = 'L';  // the last position copied
  text[399 - 1] = 'X';
  ProgramRecord record;
  ASSERT_EQ(recognise_hash_comment(text, record), kOk);
  EXPECT_EQ(record.tag(), kTagComment);
  // Positions 2 to 398 are 397 characters: 396 times c, then the L. The X at 399 must not appear.
  EXPECT_EQ(record.range(kCommentFirst, kCommentLast), std::string(396, 'c') + "L");
  EXPECT_EQ(record.last_nonblank(), kCommentLast);
}

TEST(Recognisers, DeclarationAtTheEndOfTheStatement) {
  // A reference that closes at position 400 is whole.
  StatementText text = StatementText::from("DIMI4A(");
  // The seven characters of DIMI4A( are followed by zeros at positions 8 to 399, so the closing
  // parenthesis lands on 400.
  for (std::size_t p = 8; p < kStatementLength; ++p) text[p - 1] = '0';
  text[kStatementLength - 1] = ')';
  ProgramRecord record;
  ASSERT_EQ(recognise_declaration(text, record), kOk);
  // The reference runs from position 6 to 400, which is 395 characters, so its last one lies 394
  // after the first.
  EXPECT_EQ(record.last_nonblank(), kDeclarationReferenceFirst + (kStatementLength - 6));
  // Without its ")" it is faulty, and nothing is read past position 400.
  text[kStatementLength - 1] = '0';
  EXPECT_EQ(recognise_declaration(text, record), kFaultyDeclaration);
  std::size_t last = 0;
  EXPECT_EQ(parse_declared_name(text, kDeclaredNameFirst, last), kFaultyDeclaration);
}

TEST(Recognisers, ConditionRecordOfIfAndWhile) {
  ProgramRecord record;
  ASSERT_EQ(recognise_if(normalised("IF (I <= 10) THEN"), record), kOk);
  ProgramRecord expected = ProgramRecord::tagged(kTagIf);
  expected.put(kLeftHalfFirst, std::string("\x01I;"));
  // The length 8 is given explicitly because the constant 10 is stored as four bytes, low byte
  // first, and its zero bytes would otherwise end the string early. The operator follows the
  // semicolon.
  expected.put(kRightHalfFirst, std::string("\x03\x0a\x00\x00\x00;<=", 8));
  EXPECT_EQ(record, expected);

  ASSERT_EQ(recognise_while(normalised("WHILE (I <= 10) DO"), record), kOk);
  // Only the tag changes: the same condition must give the same bytes under IF and WHILE, even
  // when the record still holds the previous result.
  expected.set_tag(kTagWhile);
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace qv::compiler
