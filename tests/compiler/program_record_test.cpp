/*
 * Checks the fixed-length records of the intermediate file: how they pass through a unit to the
 * file and back, and how their parts are found in memory. The fixture opens one unit on an
 * in-memory file system before each of its tests; records are then written and read by number,
 * counted from 1. The layout tests need no file.
 */
#include "compiler/program_record.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace qv::compiler {
namespace {

// The only unit opened here; kUnit + 1 serves as one that is not.
constexpr std::int32_t kUnit = 12;

std::string as_string(const ProgramRecord& r) { return std::string(r.range(1, kRecordLength)); }

class ProgramFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(units.open(kUnit, "prog.qvi", channels::kProgramRecordLength, 0, 0), kOk); }
  qv::testing::MemoryFileSystem fs;
  // Built on fs and so declared after it: members are built in this order and destroyed in
  // reverse.
  channels::UnitTable units{fs};
};

TEST_F(ProgramFile, RecordsRoundTripAtTheirNumbersAsRawBytes) {
  ProgramRecord assign = ProgramRecord::tagged(kTagAssign);
  // Raw bytes a text file would mangle: a zero, a line feed, a ";" inside.
  ASSERT_TRUE(assign.put(kValueFirst, std::string_view("\x03\x00\n;\x00;\x01X", 8)));
  const ProgramRecord jump = ProgramRecord::jump(300);

  // Record 2 goes first to show that the number, not the order of writing, sets the place.
  ASSERT_EQ(write_record(units, kUnit, jump, 2), kOk);
  ASSERT_EQ(write_record(units, kUnit, assign, 1), kOk);

  // Starts with a tag neither record has, so a read that changed nothing would be noticed.
  ProgramRecord back = ProgramRecord::tagged(kTagBlockStart);
  ASSERT_EQ(read_program_record(units, kUnit, back, 1), kOk);
  EXPECT_EQ(back, assign);
  ASSERT_EQ(read_program_record(units, kUnit, back, 2), kOk);
  EXPECT_EQ(back.tag(), kTagJump);
  EXPECT_EQ(back.jump_target(), 300);
  // The target is a 32-bit integer, least significant byte first.
  EXPECT_EQ(back.range(kJumpTargetFirst, kJumpTargetFirst + 3), std::string_view("\x2c\x01\x00\x00", 4));
  // Three tag bytes and four target bytes; the zero bytes of 300 count as nonblank.
  EXPECT_EQ(back.last_nonblank(), 7u);

  EXPECT_EQ(fs.contents("prog.qvi").size(), 2 * kRecordLength);
}

TEST_F(ProgramFile, BlankLedRecordIsWrittenAsTheEndRecord) {
  ProgramRecord r = ProgramRecord::blank();
  ASSERT_EQ(write_record(units, kUnit, r, 1), kOk);
  ProgramRecord back;
  ASSERT_EQ(read_program_record(units, kUnit, back, 1), kOk);
  EXPECT_EQ(as_string(back), "PE:" + std::string(kRecordLength - 3, ' '));
  EXPECT_TRUE(r.bytes.is_blank());  // the caller's record is left as it was
}

TEST_F(ProgramFile, FailedTransfersReportTheirStatuses) {
  ProgramRecord r = ProgramRecord::tagged(kTagBlockEnd);
  EXPECT_EQ(write_record(units, kUnit + 1, r, 1), kRecordWriteFailed);  // unit not open
  EXPECT_EQ(write_record(units, kUnit, r, 0), kRecordWriteFailed);
  ASSERT_EQ(write_record(units, kUnit, r, 1), kOk);

  ProgramRecord back = ProgramRecord::tagged(kTagCommand);
  EXPECT_EQ(read_program_record(units, kUnit, back, 2), kRecordReadFailed);  // beyond the file
  // A failed read blanks the record, so the tag it held before can't be taken for data.
  EXPECT_TRUE(back.bytes.is_blank());
  EXPECT_EQ(read_program_record(units, kUnit + 1, back, 1), kRecordReadFailed);
  EXPECT_EQ(read_program_record(units, kUnit, back, 0), kRecordReadFailed);
}

TEST(ProgramRecordWrite, DiskFaultGivesThirty) {
  qv::testing::MemoryFileSystem memory;
  qv::testing::FaultyFileSystem faulty(memory);
  channels::UnitTable units(faulty);
  ASSERT_EQ(units.open(kUnit, "p", channels::kProgramRecordLength, 0, 0), kOk);
  // Set only after the open, so that the failure comes from the write.
  faulty.fail_writes(ENOSPC);
  EXPECT_EQ(write_record(units, kUnit, ProgramRecord::tagged(kTagBlockStart), 1), kRecordWriteFailed);
}

TEST(ProgramRecordLayout, PartsAreFoundByTheirLastSeparator) {
  // A condition whose left operand is the constant A;B.
  ProgramRecord r = ProgramRecord::tagged(kTagIf);
  ASSERT_TRUE(r.put(kLeftHalfFirst, "\x08" "A;B;"));
  ASSERT_TRUE(r.put(kRightHalfFirst, "\x01S;= "));
  // The ";" at offset 2 belongs to the operand; the search must give the last one, at offset 4.
  EXPECT_EQ(r.last_part_end(kLeftHalfFirst, kLeftHalfLast), kLeftHalfFirst + 4);
  EXPECT_EQ(r.last_part_end(kRightHalfFirst, kRightHalfLast), kRightHalfFirst + 2);
  // No separator is left from here on; 0 can mean none because positions start at 1.
  EXPECT_EQ(r.last_part_end(kRightHalfFirst + 3, kRightHalfLast), 0u);
  EXPECT_EQ(kLeftOperandMax, 395u);
  EXPECT_EQ(kRightOperandMax, 398u);
}

TEST(ProgramRecordLayout, PutRefusesTextPastTheRecord) {
  ProgramRecord r = ProgramRecord::blank();
  EXPECT_TRUE(r.put(kRecordLength, "X"));
  EXPECT_FALSE(r.put(kRecordLength, "XY"));
  EXPECT_EQ(r.at(kRecordLength), 'X');
  EXPECT_EQ(r.last_nonblank(), kRecordLength);
}

}  // namespace
}  // namespace qv::compiler
