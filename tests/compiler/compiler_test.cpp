/*
 * Compiles small source texts through files on disk and checks the status, the number of source
 * lines counted and the records left in the intermediate file. The fixture writes the source,
 * opens both units and compiles; the tests then read records back by number, counting from 1, and
 * compare them with records built by the helpers below. Failing reads and writes must be armed
 * before compile is called, because it opens, reads and writes in one go.
 */
#include "compiler/compiler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "compile_fixture.h"

namespace qv::compiler {
namespace {

using testing::bytes;
using testing::CompileFixture;
using testing::record_of;
using testing::kProgramUnit;
using testing::kSourceUnit;

// A condition record: left operand and ";" from position 4, right operand,
// ";" and operator from position 400.
ProgramRecord condition_record(std::string_view tag, const std::string& left,
                               const std::string& right, std::string_view op) {
  ProgramRecord r = ProgramRecord::tagged(tag);
  r.put(kLeftHalfFirst, left + ";");
  // The operator takes two positions, so callers pass a single character with a blank behind it,
  // as in "< ".
  r.put(kRightHalfFirst, right + ";" + std::string(op));
  return r;
}

// Type byte 3 and the value in four bytes, lowest first: 258 gives 3, 2, 1, 0, 0.
std::string integer_item(int v) {
  return bytes({3, v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >> 24) & 0xff});
}
// Marker byte 1, then the name. The escape has a literal of its own, so a name starting with a hex
// digit such as A can't be read as part of it.
std::string variable_item(std::string_view name) { return "\x01" + std::string(name); }

// The source lines joined with line feeds.
std::string lines(std::initializer_list<std::string_view> list) {
  std::string s;
  for (std::string_view l : list) s.append(l).push_back('\n');
  return s;
}

// Wraps statements in BEGIN ... END.
std::string program(std::initializer_list<std::string_view> body) {
  std::string s = "BEGIN\n";
  for (std::string_view l : body) s.append(l).push_back('\n');
  return s + "END\n";
}

using Compile = CompileFixture;

TEST_F(Compile, CountToThreeProgramRecordByRecord) {
  const auto r = compile(lines({"# count to three", "DIMI4 N(1)", "BEGIN", "I = 0",
                                "WHILE (I < 3) DO", "I = I + 1", "IF (I = 2) THEN",
                                "RUN 'say two'", "ENDIF", "ENDDO", "END"}));
  ASSERT_EQ(r.status, kOk);
  EXPECT_EQ(r.line_count, 11);
  const std::string i = variable_item("I");
  // Element n - 1 is record n. The comment and ENDIF add no record, while IF and WHILE take two
  // each, the condition and a jump out of the block. The IF's jump leads to 10, the loop's
  // backward jump, and the WHILE's to 11, the record after that.
  const std::vector<ProgramRecord> expected = {
      record_of(kTagDeclareInteger, "N(1)"),
      record_of(kTagBlockStart),
      record_of(kTagAssign, integer_item(0) + ";" + i),
      condition_record(kTagWhile, i, integer_item(3), "< "),
      ProgramRecord::jump(11),
      record_of(kTagAssign, i + " " + integer_item(1) + " +;" + i),
      condition_record(kTagIf, i, integer_item(2), "= "),
      ProgramRecord::jump(10),
      record_of(kTagCommand, "'say two'"),
      ProgramRecord::jump(4),
      record_of(kTagBlockEnd),
      record_of(kTagProgramEnd),
  };
  ASSERT_EQ(record_count(), 12);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(record(static_cast<std::int32_t>(n + 1)), expected[n]) << "record " << n + 1;
  }
}

// Every status the driver can give, with the line count it reports: the
// whole source on success, up to the failing statement's last line when a
// statement fails, without the unfinished statement when reading fails.
TEST_F(Compile, StatusesAndLineCounts) {
  struct Case {
    std::string source;
    Status status;
    std::int32_t line_count;
  };
  // END, ENDIF and ENDDO must match the innermost open block: END directly inside an IF gets the
  // same status as END with nothing open. A comment behind the last END gives kNoFinalEnd, while
  // blank lines there are accepted and still counted.
  const std::vector<Case> cases = {
      {"BEGIN\nEND\n", kOk, 2},
      {"BEGIN\nEND\n\n\n", kOk, 4},                                   // blank lines after END
      {"BEGIN\nIF (A) THEN\nENDIF\nEND\n", 14, 2},
      {"BEGIN\nWHILE (DONE = 0) DO\nENDDO\nEND\n", 16, 2},
      {"BEGIN\nX = A +\nEND\n", 18, 2},
      {"BEGIN\nX = 1 &\n&\n&\n&\n&\n+ 2\nEND\n", kTooManyLines, 1},
      {"BEGIN\nX = 1 &\n", kUnfinishedStatement, 1},
      {"BEGIN\n", kBlockStillOpen, 1},
      {"BEGIN\nIF (A < B) THEN\n", kBlockStillOpen, 2},
      {"BEGIN\nEND\nEND\n", kEndOutsideBegin, 3},
      {"BEGIN\nIF (A < B) THEN\nEND\n", kEndOutsideBegin, 3},
      {"BEGIN\nWHILE (A < B) DO\nENDIF\n", kEndifOutsideIf, 3},
      {"BEGIN\nENDIF\n", kEndifOutsideIf, 2},
      {"BEGIN\nIF (A < B) THEN\nENDDO\n", kEnddoOutsideWhile, 3},
      {"BEGIN\nENDDO\n", kEnddoOutsideWhile, 2},
      {"BEGIN\nPRINT X\nEND\n", kUnknownStatement, 2},
      {"BEGIN\n'BEGIN'\nEND\n", kUnknownStatement, 2},
      {"DIMR8 X\nBEGIN\nEND\n", 36, 1},
      {"X = 1\nBEGIN\nEND\n", kStatementBeforeBegin, 1},
      {"RUN GO\nBEGIN\nEND\n", kStatementBeforeBegin, 1},
      {"'BEGIN'\n", kStatementBeforeBegin, 1},
      {"BEGIN\nEND\n# done\n", kNoFinalEnd, 3},
      {"BEGIN\nEND\nBEGIN\nX = 1\nEND\nDIMI4 A(2)\n", kNoFinalEnd, 6},
      {"\n\n   \n", kNoFinalEnd, 3},
      {"", kNoFinalEnd, 0},
  };
  for (const Case& c : cases) {
    // Each compile empties the intermediate file first, so no case sees another's records.
    const auto r = compile(c.source);
    EXPECT_EQ(r.status, c.status) << c.source;
    EXPECT_EQ(r.line_count, c.line_count) << c.source;
  }
}

TEST_F(Compile, BlankSourceWritesNothing) {
  EXPECT_EQ(compile("\n \n\n").status, kNoFinalEnd);
  EXPECT_EQ(record_count(), 0);
}

TEST_F(Compile, SmallestProgramsAndBlocksInSequence) {
  ASSERT_EQ(compile("begin\nend\n").status, kOk);
  ASSERT_EQ(record_count(), 3);
  EXPECT_EQ(record(1), record_of(kTagBlockStart));
  EXPECT_EQ(record(2), record_of(kTagBlockEnd));
  EXPECT_EQ(record(3), record_of(kTagProgramEnd));

  // RUN is accepted between two blocks, although before the first BEGIN it fails with
  // kStatementBeforeBegin. The comment takes no record, so DIMCH is record 1, the blocks are 2-3
  // and 5-6, and RUN is 4.
  ASSERT_EQ(compile("* setup\nDIMCH S(2)\nBEGIN\nEND\nRUN A\nBEGIN\nEND\n").status, kOk);
  ASSERT_EQ(record_count(), 7);
  EXPECT_EQ(record(1), record_of(kTagDeclareCharacter, "S(2)"));
  EXPECT_EQ(record(4), record_of(kTagCommand, "A"));
  EXPECT_EQ(record(7), record_of(kTagProgramEnd));
}

TEST_F(Compile, EmptyBodiesJumpPastTheirReservedRecords) {
  ASSERT_EQ(compile(program({"IF (A < B) THEN", "ENDIF", "WHILE (A < B) DO", "ENDDO"})).status,
            kOk);
  // 1 BE, 2 IF, 3 its jump, 4 WH, 5 its jump, 6 backward jump, 7 EN, 8 PE.
  ASSERT_EQ(record_count(), 8);
  // ENDIF writes nothing, so the jump of an empty IF leads to the record directly behind it; the
  // WHILE's jump must also clear the backward jump at 6.
  EXPECT_EQ(record(3), ProgramRecord::jump(4));
  EXPECT_EQ(record(5), ProgramRecord::jump(7));
  EXPECT_EQ(record(6), ProgramRecord::jump(4));
  EXPECT_EQ(record(7), record_of(kTagBlockEnd));
}

TEST_F(Compile, NestedConditionalsFillTheirOwnReservedRecords) {
  ASSERT_EQ(compile(program({"WHILE (A < B) DO", "IF (A = 1) THEN", "IF (A = 2) THEN", "X = 1",
                             "ENDIF", "ENDIF", "ENDDO"}))
                .status,
            kOk);
  // 2 WH, 3 jump, 4 IF, 5 jump, 6 IF, 7 jump, 8 X=1, 9 backward, 10 EN.
  EXPECT_EQ(record(3), ProgramRecord::jump(10));
  // Record 9 is the next to be written at both ENDIF lines, so the inner and the outer jump share
  // it as their target.
  EXPECT_EQ(record(5), ProgramRecord::jump(9));
  EXPECT_EQ(record(7), ProgramRecord::jump(9));
  EXPECT_EQ(record(9), ProgramRecord::jump(2));
  EXPECT_EQ(record(11), record_of(kTagProgramEnd));
}

TEST_F(Compile, ContinuationLines) {
  // Five lines, a blank line inside that counts but does not add to the limit.
  ASSERT_EQ(compile(program({"X = 1 &", "", "+ 2 &", "+ 3&", "+ 4 &", "+ 5"})).status, kOk);
  // Addition groups from the left, so the text is 1 2 + 3 + 4 + 5 +, and ";" follows the last
  // operator without a blank.
  EXPECT_EQ(record(2), record_of(kTagAssign, integer_item(1) + " " + integer_item(2) + " + " +
                                                 integer_item(3) + " + " + integer_item(4) +
                                                 " + " + integer_item(5) + " +;" +
                                                 variable_item("X")));
  const auto r = compile(program({"X = 1 &", "", "+ 2"}));
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.line_count, 5);

  // A comment that ends in "&" takes the next line into the comment.
  EXPECT_EQ(compile("BEGIN\nEND\n# note &\nEND\n").status, kNoFinalEnd);
  // Columns past 80 are ignored: the "&" in column 81 continues nothing.
  EXPECT_EQ(compile(program({"X = 1" + std::string(75, ' ') + "&", "Y = 2"})).status, kOk);
}

TEST_F(Compile, LongestContinuedStatementStaysInItsText) {
  // Five full lines: 4 x 79 characters and 80 more, 396 in all.
  const std::string part = "RUN" + std::string(76, 'A');
  // The "&" sits in column 80 of the first four lines, the last column that is read; the fifth
  // line needs none and has 80 columns for text.
  ASSERT_EQ(compile(program({part + "&", std::string(79, 'B') + "&", std::string(79, 'C') + "&",
                             std::string(79, 'D') + "&", std::string(80, 'E')}))
                .status,
            kOk);
  // Without RUN, 393 characters remain from position 4 on, so the last four positions up to 400
  // are blank.
  const ProgramRecord run = record(2);
  EXPECT_EQ(run.range(kBodyFirst, kCommandLast),
            std::string(76, 'A') + std::string(79, 'B') + std::string(79, 'C') +
                std::string(79, 'D') + std::string(80, 'E') + "    ");
}

TEST_F(Compile, AStatementAfterALongerOneCarriesNoneOfItsCharacters) {
  // A command record holds its statement's positions 4-400 as they stand;
  // a comment keeps its text as written.
  const std::string long_command = "RUN" + std::string(76, 'A') + "&";
  ASSERT_EQ(compile(program({long_command, std::string(79, 'B') + "&", "CC", "RUN 'D'", "# E" + std::string(70, 'e'),
                             "RUN X"}))
                .status,
            kOk);
  EXPECT_EQ(record(2).range(kBodyFirst, kCommandLast), std::string(76, 'A') + std::string(79, 'B') + "CC" +
                                                           std::string(kCommandLast - kBodyFirst + 1 - 157, ' '));
  // Leftovers of the long command would show up behind 'D', since whole records are compared. The
  // comment line takes no record, so RUN X is number 4.
  EXPECT_EQ(record(3), record_of(kTagCommand, "'D'"));
  EXPECT_EQ(record(4), record_of(kTagCommand, "X"));
}

TEST_F(Compile, FailureLeavesRecordsWithoutEndRecord) {
  EXPECT_EQ(compile(program({"X = 1", "BAD"})).status, kUnknownStatement);
  // Records are written while the source is read, so BEGIN and X = 1 are already in the file when
  // BAD is refused.
  ASSERT_EQ(record_count(), 2);
  EXPECT_EQ(record(2).tag(), kTagAssign);
}

TEST_F(Compile, ShorterProgramLeavesOldRecordsBehindItsEnd) {
  ASSERT_EQ(compile(program({"X = 1", "Y = 2", "Z = 3"})).status, kOk);
  // Must be set before the next compile, which then doesn't empty the file. The first program left
  // six records and the second overwrites 1 to 3, so record 4 is still Z = 3.
  keep_program_ = true;
  ASSERT_EQ(compile("BEGIN\nEND\n").status, kOk);
  EXPECT_EQ(record_count(), 6);
  EXPECT_EQ(record(3), record_of(kTagProgramEnd));
  EXPECT_EQ(record(4).tag(), kTagAssign);
}

// Blocks open at once: 21 compile; a 22nd is refused, and nothing is
// written for it.
TEST_F(Compile, NestingBeyondTheBlockStack) {
  struct Case {
    const char* opener;
    const char* closer;
  };
  const Case cases[] = {
      {"BEGIN", "END"}, {"IF (A = 1) THEN", "ENDIF"}, {"WHILE (A = 1) DO", "ENDDO"}};
  for (const Case& c : cases) {
    // Puts the given number of blocks inside an outer BEGIN, so inner + 1 are open at the deepest
    // point.
    auto nested = [&](std::size_t inner) {
      std::string s = "BEGIN\n";
      for (std::size_t k = 0; k < inner; ++k) s.append(c.opener).push_back('\n');
      for (std::size_t k = 0; k < inner; ++k) s.append(c.closer).push_back('\n');
      return s + "END\n";
    };
    EXPECT_EQ(compile(nested(kBlockStackCapacity - 1)).status, kOk) << c.opener;
    const auto r = compile(nested(kBlockStackCapacity));
    EXPECT_EQ(r.status, kNestingTooDeep) << c.opener;
    EXPECT_EQ(r.line_count, static_cast<std::int32_t>(kBlockStackCapacity) + 1);
    // The outer BEGIN and the 20 inner blocks wrote their records (the last
    // conditional's reserved record is still unwritten); the 22nd none.
    const std::int32_t inner = std::int32_t(kBlockStackCapacity) - 1;
    // For BEGIN this is 1 + 20 = 21 records, for IF and WHILE 1 + 40 - 1 = 40. A reserved record
    // adds to the file's length only once something behind it is written.
    const std::int32_t written =
        std::string_view(c.opener) == "BEGIN" ? 1 + inner : 1 + 2 * inner - 1;
    EXPECT_EQ(record_count(), written) << c.opener;
  }
}

TEST_F(Compile, WriteFailureStops) {
  fs_.only_for(program_path());
  // The fault is confined to the intermediate file. The number is how many writes still succeed:
  // with 1, the BEGIN record goes through and X = 1 fails.
  fs_.fail_writes(ENOSPC, 1);
  EXPECT_EQ(compile(program({"X = 1"})).status, kRecordWriteFailed);
  fs_.fail_writes(ENOSPC, 2);  // the end record
  EXPECT_EQ(compile("BEGIN\nEND\n").status, kRecordWriteFailed);
  fs_.fail_writes(ENOSPC, 2);  // the jump record into the reserved record
  EXPECT_EQ(compile(program({"IF (A < B) THEN", "ENDIF"})).status, kRecordWriteFailed);
}

TEST_F(Compile, SourceReadFailureHasItsOwnStatus) {
  fs_.only_for(source_path());
  fs_.fail_reads(EIO);
  EXPECT_EQ(compile("BEGIN\nEND\n").status, kSourceReadFailed);
  fs_.clear_faults();
  std::int32_t line_count = -1;
  // Unit 99 was never opened and the fault is cleared, so the status comes from the unit itself.
  // The count changes from -1 to 0, so it is set even when nothing could be read.
  EXPECT_EQ(compile_program(units_, 99, kProgramUnit, line_count), kSourceReadFailed);
  EXPECT_EQ(line_count, 0);
}

TEST_F(Compile, UnopenedProgramUnitIsAWriteFailure) {
  channels::testing::write_file(source_path(), "BEGIN\nEND\n");
  // Opens the source unit by hand, since open_files would open both. The closed unit is noticed at
  // the first write, the record for BEGIN, so one line has been counted by then.
  ASSERT_EQ(units_.open(kSourceUnit, source_path(), channels::kSequential, 1, 1), kOk);
  std::int32_t line_count = -1;
  EXPECT_EQ(compile_program(units_, kSourceUnit, kProgramUnit, line_count), kRecordWriteFailed);
  EXPECT_EQ(line_count, 1);
}

}  // namespace
}  // namespace qv::compiler
