// The step loop over handwritten intermediate files: record order, tags,
// jumps, command texts and the buffer they go into.

#include <string>

#include "interpreter/statuses.h"
#include "program_fixture.h"

namespace qv::interpreter::testing {
namespace {

using namespace compiler;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StepLoopTest : public ProgramTest {};

TEST_F(StepLoopTest, SingleEndRecordEndsAtOnceAndAgainFailsToRead) {
  write_program({ProgramRecord::tagged(kTagProgramEnd)});
  // The counter names the record run last and is raised before a record is read, so 0 starts at
  // record 1. Passing it back unchanged continues with the next record.
  std::int32_t counter = 0;
  EXPECT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 1);
  // run() fills the buffer with '?' beforehand, so blanks here show that the call itself cleared
  // it, although no command was met.
  EXPECT_EQ(command, std::string(kCommandLength, ' '));
  // The file ends at the end record: the record after it cannot be read.
  EXPECT_EQ(run(counter), kRecordUnreadable);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(command, std::string(kCommandLength, ' '));
}

// A tag must match in its three characters, including case and the colon: "pe:" and "PE;" are as
// unknown as "KN:".
TEST_F(StepLoopTest, TagsOutsideTheTableStopWith63) {
  for (const std::string tag : {"KN:", "   ", "pe:", "D9:", "D2:", "PE;"}) {
    SCOPED_TRACE(tag);
    write_program({ProgramRecord::tagged(tag)});
    // The second pass runs the record as the program cache keeps it.
    for (int pass = 0; pass < 2; ++pass) {
      // The counter starts over for the second pass; otherwise that pass would go on to record 2
      // instead of repeating record 1.
      std::int32_t counter = 0;
      EXPECT_EQ(run(counter), kUnknownTag);
      EXPECT_EQ(counter, 1);
    }
  }
}

TEST_F(StepLoopTest, JumpReadsItsTargetNextWithoutAddingOne) {
  // 1 jumps to 5; 2 to 4 would fail if reached; 5 runs a command.
  write_program({ProgramRecord::jump(5), ProgramRecord::tagged("XX:"), ProgramRecord::tagged("XX:"),
                 ProgramRecord::tagged("XX:"), record_with(kTagCommand, "FIVE"),
                 ProgramRecord::tagged(kTagProgramEnd)});
  std::int32_t counter = 0;
  EXPECT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(command.substr(0, 5), "FIVE ");
  // The counter holds 5 after the jump, so the next call carries on at record 6, the end record.
  EXPECT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 6);
}

TEST_F(StepLoopTest, JumpBelowRecordOneFailsLikeAnUnreadableRecord) {
  // The target itself must be left in the counter. INT32_MIN also catches a loop that stores the
  // target less one and relies on the usual increment, since that subtraction would overflow.
  for (std::int32_t target : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(target);
    write_program({ProgramRecord::jump(target)});
    std::int32_t counter = 0;
    EXPECT_EQ(run(counter), kRecordUnreadable);
    EXPECT_EQ(counter, target);
  }
}

TEST_F(StepLoopTest, CounterAtTheLargestNumberFailsInsteadOfWrapping) {
  write_program({ProgramRecord::tagged(kTagProgramEnd)});
  // Adding one would overflow a signed integer, which is undefined in C++. The call has to notice
  // the limit first and leave the counter as it was.
  std::int32_t counter = INT32_MAX;
  EXPECT_EQ(run(counter), kRecordUnreadable);
  EXPECT_EQ(counter, INT32_MAX);
}

TEST_F(StepLoopTest, ConditionTrueSkipsTheJumpFalseRunsIt) {
  // 1: IF or WHILE (1 = x); 2: jump to 4; 3: command BODY; 4: command AFTER.
  for (std::string_view tag : {kTagIf, kTagWhile}) {
    for (std::int32_t right : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << tag << right);
      write_program({condition(tag, int_item(1), int_item(right), "= "), ProgramRecord::jump(4),
                     record_with(kTagCommand, "BODY"), record_with(kTagCommand, "AFTER")});
      std::int32_t counter = 0;
      EXPECT_EQ(run(counter), kOk);
      // With 1 on the right the condition holds, record 2 is skipped and the run stops at BODY,
      // record 3. With 2 it does not hold, the jump in record 2 is run, and the stop is at AFTER,
      // record 4.
      EXPECT_EQ(counter, right == 1 ? 3 : 4);
    }
  }
}

TEST_F(StepLoopTest, DeclarationTagsIncludingD5DeclareArrays) {
  write_program({record_with("D3:", "A(2)"), record_with("D5:", "B(3)"), record_with("D8:", "C(1)"),
                 ProgramRecord::tagged(kTagProgramEnd)});
  std::int32_t counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 4);
  store::Entry entry;
  std::int32_t slot = 0;
  ASSERT_EQ(store.find_entry(Name::from("B"), entry, slot), kOk);
  EXPECT_EQ(entry.kind(), 25);
  // Declaring again fails with the declaration's own status.
  write_program({record_with("D3:", "A(2)")});
  // Only record 1 was rewritten and the store still has A, so starting again at 1 repeats its
  // declaration.
  counter = 0;
  EXPECT_NE(run(counter), kOk);
  EXPECT_EQ(counter, 1);
}

TEST_F(StepLoopTest, StoreNotAttachedLeavesCounterAndBufferUntouched) {
  write_program({ProgramRecord::tagged(kTagProgramEnd)});
  // Starting at 7 instead of 0 makes both a reset and an increment visible. The store unit is
  // checked before the counter and the buffer are touched.
  std::int32_t counter = 7;
  command.assign(kCommandLength, '?');
  EXPECT_EQ(interpreter.qva2pk(kProgramUnit, 99, std::span<char>(command), counter), kNotAttached);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(command, std::string(kCommandLength, '?'));
}

TEST_F(StepLoopTest, ProgramUnitNotOpenGives58) {
  // Here the store is attached, so the call gets further than with an unattached store: the buffer
  // is blanked and the counter raised to 1 before the read fails.
  std::int32_t counter = 0;
  command.assign(kCommandLength, '?');
  EXPECT_EQ(interpreter.qva2pk(77, kStoreUnit, std::span<char>(command), counter), kRecordUnreadable);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(command, std::string(kCommandLength, ' '));
}

// Command texts against buffers of several lengths.
TEST_F(StepLoopTest, CommandTextsAndBufferLengths) {
  struct Case {
    std::size_t text_length;    // characters after the tag
    std::size_t buffer_length;
    Status status;
  };
  // Two limits apply: the text must fit the buffer, and it may not exceed 128 characters however
  // large the buffer is. So 129 fails even in 200, and 6 fails in 5. An empty text fits a buffer
  // of length 0.
  const Case cases[] = {
      {0, 128, kOk},   {7, 128, kOk},   {128, 128, kOk}, {129, 128, kCommandTooLong},
      {128, 200, kOk}, {5, 5, kOk},     {6, 5, kCommandTooLong}, {1, 0, kCommandTooLong},
      {0, 0, kOk},     {129, 200, kCommandTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text_length << " in " << c.buffer_length);
    std::string text;
    // The letters cycle through the alphabet, so a text that is shifted or cut short does not
    // compare equal.
    for (std::size_t i = 0; i < c.text_length; ++i) text += static_cast<char>('a' + i % 26);
    write_program({record_with(kTagCommand, text), ProgramRecord::tagged(kTagProgramEnd)});
    std::int32_t counter = 0;
    EXPECT_EQ(run(counter, c.buffer_length), c.status);
    EXPECT_EQ(counter, 1);
    // A text that is too long leaves nothing but blanks, not its first part. One that fits is
    // followed by blanks: 7 characters in 128 leave 121 of them, and 5 in 5 leave none.
    std::string expected(c.buffer_length, ' ');
    if (c.status == kOk) expected.replace(0, c.text_length, text);
    EXPECT_EQ(command, expected);
  }
}

TEST_F(StepLoopTest, CommandKeepsLeadingBlanksAndContinuesAfterIt) {
  write_program({record_with(kTagCommand, "  'say two'"), record_with(kTagCommand, "NEXT"),
                 ProgramRecord::tagged(kTagProgramEnd)});
  std::int32_t counter = 0;
  ASSERT_EQ(run(counter), kOk);
  // Two leading blanks, nine characters with the quotes and one padding blank make the 12
  // compared. The quotes are passed on as ordinary characters.
  EXPECT_EQ(command.substr(0, 12), "  'say two' ");
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(command.substr(0, 5), "NEXT ");
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 3);
}

TEST_F(StepLoopTest, RecordsBeforeAFailureKeepTheirEffects) {
  // Record 1 is complete before record 2 fails on its value. Nothing is rolled back, so X keeps
  // its 4 while the counter points at the failing record.
  write_program({assignment(kTagAssign, int_item(4), "X"), assignment(kTagAssign, "%", "Y")});
  std::int32_t counter = 0;
  EXPECT_EQ(run(counter), kNotPostfixItem);
  EXPECT_EQ(counter, 2);
  std::int32_t x = 0;
  ASSERT_EQ(read_integer("X", x), kOk);
  EXPECT_EQ(x, 4);
}

}  // namespace
}  // namespace qv::interpreter::testing
