#include "channels/unit_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "support/faulty_file_system.h"

namespace qv::channels {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

std::vector<std::uint8_t> record_of(char fill, std::size_t length) {
  return std::vector<std::uint8_t>(length, static_cast<std::uint8_t>(fill));
}

TEST(UnitTable, UnitCheckPassesFreeUnitsInRangeOnly) {
  ScratchDir dir;
  UnitTable units;
  EXPECT_EQ(units.check_unit(1), kOk);
  EXPECT_EQ(units.check_unit(INT32_MAX), kOk);
  EXPECT_EQ(units.check_unit(0), kUnitRejected);
  EXPECT_EQ(units.check_unit(-1), kUnitRejected);
  EXPECT_EQ(units.check_unit(INT32_MIN), kUnitRejected);
  ASSERT_EQ(units.open(7, dir.file("a"), kStoreRecordLength, 0, 0), kOk);
  EXPECT_EQ(units.check_unit(7), kUnitRejected);
  EXPECT_EQ(units.open(7, dir.file("b"), kStoreRecordLength, 0, 0), kUnitRejected);
  EXPECT_EQ(units.record_length(7), kStoreRecordLength);
  EXPECT_EQ(units.record_length(8), 0);
  ASSERT_EQ(units.close(7, false), kOk);
  EXPECT_EQ(units.check_unit(7), kOk);
  EXPECT_EQ(units.close(7, false), kNoSuchUnit);
}

TEST(UnitTable, RecordsLieAtTheirOffsetsWithNothingElseInTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("program");
  {
    UnitTable units;
    ASSERT_EQ(units.open(3, path, kProgramRecordLength, 0, 0), kOk);
    auto r2 = record_of('B', kProgramRecordLength);
    auto r1 = record_of('A', kProgramRecordLength);
    ASSERT_EQ(units.write_record(3, 2, r2.data(), r2.size()), kOk);
    ASSERT_EQ(units.write_record(3, 1, r1.data(), r1.size()), kOk);
    std::vector<std::uint8_t> back(kProgramRecordLength);
    ASSERT_EQ(units.read_record(3, 2, back.data(), back.size()), kOk);
    EXPECT_EQ(back, r2);
    ASSERT_EQ(units.close(3, false), kOk);
  }
  EXPECT_EQ(read_file(path), std::string(800, 'A') + std::string(800, 'B'));
}

TEST(UnitTable, RecordAccessOutsideTheFileOrWithWrongLengthFails) {
  ScratchDir dir;
  UnitTable units;
  const std::string path = dir.file("store");
  write_file(path, std::string(256 + 100, 'x'));  // one whole record and a part
  ASSERT_EQ(units.open(4, path, kStoreRecordLength, 1, 0), kOk);
  auto buffer = record_of('?', kStoreRecordLength);
  EXPECT_EQ(units.read_record(4, 1, buffer.data(), buffer.size()), kOk);
  EXPECT_EQ(buffer, record_of('x', kStoreRecordLength));

  buffer = record_of('?', kStoreRecordLength);
  struct Case {
    std::int32_t record;
    std::size_t length;
  };
  for (Case c : {Case{2, 256}, Case{3, 256}, Case{0, 256}, Case{-1, 256}, Case{1, 255},
                 Case{1, 800}, Case{INT32_MAX, 256}}) {
    SCOPED_TRACE(c.record);
    std::vector<std::uint8_t> data(c.length, '?');
    EXPECT_EQ(units.read_record(4, c.record, data.data(), data.size()), kBadRecord);
    EXPECT_EQ(data, std::vector<std::uint8_t>(c.length, '?'));  // untouched
  }
  EXPECT_EQ(units.write_record(4, 0, buffer.data(), buffer.size()), kBadRecord);
  EXPECT_EQ(units.write_record(4, 1, buffer.data(), 100), kBadRecord);
  EXPECT_EQ(units.read_record(5, 1, buffer.data(), buffer.size()), kNoSuchUnit);
  EXPECT_EQ(units.write_record(5, 1, buffer.data(), buffer.size()), kNoSuchUnit);
  EXPECT_EQ(units.sync(5), kNoSuchUnit);
  SourceLine line;
  EXPECT_EQ(units.read_line(4, line), kBadRecord);  // not a sequential unit
  EXPECT_EQ(units.read_line(5, line), kNoSuchUnit);
}

TEST(UnitTable, WriteOnAReadOnlyUnitFailsAndLeavesTheFile) {
  ScratchDir dir;
  UnitTable units;
  const std::string path = dir.file("store");
  write_file(path, std::string(256, 'x'));
  ASSERT_EQ(units.open(4, path, kStoreRecordLength, 1, 1), kOk);
  auto data = record_of('y', kStoreRecordLength);
  EXPECT_NE(units.write_record(4, 1, data.data(), data.size()), kOk);
  EXPECT_EQ(read_file(path), std::string(256, 'x'));
}

TEST(UnitTable, FileSystemFailuresComeBackAsTheirErrorNumbers) {
  ScratchDir dir;
  qv::testing::FaultyFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, dir.file("s"), kStoreRecordLength, 0, 0), kOk);
  auto data = record_of('z', kStoreRecordLength);
  fs.fail_writes(ENOSPC, 1);
  EXPECT_EQ(units.write_record(1, 1, data.data(), data.size()), kOk);
  EXPECT_EQ(units.write_record(1, 2, data.data(), data.size()), ENOSPC);
  fs.fail_syncs(EIO);
  EXPECT_EQ(units.sync(1), EIO);
  fs.fail_reads(EIO);
  EXPECT_EQ(units.read_record(1, 1, data.data(), data.size()), EIO);
  fs.clear_faults();
  EXPECT_EQ(units.sync(1), kOk);
  EXPECT_EQ(fs.writes(), 2);
  EXPECT_EQ(fs.syncs(), 2);
  fs.fail_opens(EACCES);
  EXPECT_EQ(units.open(2, dir.file("t"), kStoreRecordLength, 0, 0), EACCES);
  EXPECT_FALSE(units.is_open(2));
  fs.fail_closes(EIO);
  EXPECT_EQ(units.close(1, false), EIO);
  EXPECT_FALSE(units.is_open(1));  // the unit is free again all the same
}

}  // namespace
}  // namespace qv::channels
