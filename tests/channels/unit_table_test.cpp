/*
 * Drives UnitTable over real files: record units are written and read back by record number, and
 * units opened with kSequential are read line by line. A unit number stays taken from open to
 * close, and close frees it even when it reports an error. Failure tests hand the table a
 * FaultyFileSystem and switch faults on between calls. The ScratchDir is declared before the
 * table, so the table is destroyed before the directory is removed.
 */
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
  // Valid units run from 1 up to the largest 32-bit value; 0 and both ends of the negative numbers
  // are refused.
  EXPECT_EQ(units.check_unit(1), kOk);
  EXPECT_EQ(units.check_unit(INT32_MAX), kOk);
  EXPECT_EQ(units.check_unit(0), kUnitRejected);
  EXPECT_EQ(units.check_unit(-1), kUnitRejected);
  EXPECT_EQ(units.check_unit(INT32_MIN), kUnitRejected);
  ASSERT_EQ(units.open(7, dir.file("a"), kStoreRecordLength, 0, 0), kOk);
  EXPECT_EQ(units.check_unit(7), kUnitRejected);
  // Another path makes no difference: the number itself is taken until unit 7 is closed.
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
    // Record 2 goes first, so it must land at byte 800 while bytes 0 to 799 are still unwritten;
    // record n starts at (n - 1) * 800.
    ASSERT_EQ(units.write_record(3, 2, r2.data(), r2.size()), kOk);
    ASSERT_EQ(units.write_record(3, 1, r1.data(), r1.size()), kOk);
    std::vector<std::uint8_t> back(kProgramRecordLength);
    ASSERT_EQ(units.read_record(3, 2, back.data(), back.size()), kOk);
    EXPECT_EQ(back, r2);
    ASSERT_EQ(units.close(3, false), kOk);
  }
  // Exactly 1600 bytes: a header, separator or length word would break this comparison.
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
  // Record 2 would need bytes 256 to 511, but the file has only 356 bytes, so a partial record is
  // refused just like record 3. Lengths 255 and 800 differ from the unit's 256. INT32_MAX gives
  // the offset 2147483646 * 256, far past 32 bits, which must not wrap round to a valid place.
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
  // The table works through this same object, so faults set later reach units already open, and fs
  // has to outlive the table.
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, dir.file("s"), kStoreRecordLength, 0, 0), kOk);
  auto data = record_of('z', kStoreRecordLength);
  // One write is let through before ENOSPC: record 1 succeeds, record 2 fails.
  fs.fail_writes(ENOSPC, 1);
  EXPECT_EQ(units.write_record(1, 1, data.data(), data.size()), kOk);
  EXPECT_EQ(units.write_record(1, 2, data.data(), data.size()), ENOSPC);
  fs.fail_syncs(EIO);
  EXPECT_EQ(units.sync(1), EIO);
  fs.fail_reads(EIO);
  EXPECT_EQ(units.read_record(1, 1, data.data(), data.size()), EIO);
  fs.clear_faults();
  EXPECT_EQ(units.sync(1), kOk);
  // Failed calls count too: one good and one failed write, one failed and one good sync.
  EXPECT_EQ(fs.writes(), 2);
  EXPECT_EQ(fs.syncs(), 2);
  fs.fail_opens(EACCES);
  EXPECT_EQ(units.open(2, dir.file("t"), kStoreRecordLength, 0, 0), EACCES);
  EXPECT_FALSE(units.is_open(2));
  fs.fail_closes(EIO);
  EXPECT_EQ(units.close(1, false), EIO);
  EXPECT_FALSE(units.is_open(1));  // the unit is free again all the same
}

// Reads every line of a sequential unit holding bytes.
std::vector<std::string> lines_of(const std::string& bytes) {
  ScratchDir dir;
  const std::string path = dir.file("source");
  write_file(path, bytes);
  UnitTable units;
  // EXPECT and not ASSERT, because the fatal form compiles only in functions returning void.
  EXPECT_EQ(units.open(9, path, kSequential, 1, 0), kOk);
  std::vector<std::string> lines;
  // One SourceLine serves all reads, so text left from a longer line would show in a shorter one
  // after it.
  SourceLine line;
  Status s;
  while ((s = units.read_line(9, line)) == kOk) lines.emplace_back(line.trimmed());
  // The loop stops at any status but kOk; this tells the end of the file from a read error.
  EXPECT_EQ(s, kEndOfFile);
  EXPECT_EQ(units.read_line(9, line), kEndOfFile);  // and it stays at the end
  return lines;
}

TEST(LineReader, SplitsLinesAsSourceFilesAreWritten) {
  using namespace std::string_literals;
  const std::string x80(80, 'x');
  // n empty lines, and n empty lines before the given ones: these put the
  // next characters at a fetch boundary.
  auto lfs = [](std::size_t n) { return std::string(n, '\n'); };
  auto with_empty = [](std::size_t n, std::vector<std::string> tail) {
    std::vector<std::string> all(n);
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The last five cases make a CR byte 4096, the last of a 4096-byte fetch: 4095 "x" and CR, 4091
  // LFs with "abcd" and CR, or 4093 LFs with "a" and two CRs. Whatever follows starts the next
  // fetch. With another fetch size they could still pass without meeting the boundary.
  const Case cases[] = {
      {"empty file", "", {}},
      {"last line without LF", "A\nB", {"A", "B"}},
      {"final LF adds no line", "A\n", {"A"}},
      {"empty lines count", "\n\nA\n\n", {"", "", "A", ""}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"lone CR is kept", "A\rB\n", {"A\rB"}},
      {"CR at the end of the file is kept", "A\r", {"A\r"}},
      {"only the CR before LF goes", "A\r\r\n", {"A\r"}},
      {"CR in column 80 before LF", std::string(79, 'y') + "\r\nB", {std::string(79, 'y'), "B"}},
      {"columns past 80 skipped", x80 + "TAIL\nB", {x80, "B"}},
      {"exactly 80 then CR LF", x80 + "\r\n", {x80}},
      {"tabs and NUL bytes are characters", "\tA\0B\n"s, {"\tA\0B"s}},
      {"long line across a fetch", std::string(4095, 'x') + "\r\nNEXT", {x80, "NEXT"}},
      {"CR LF split by a fetch", lfs(4091) + "abcd\r\nB", with_empty(4091, {"abcd", "B"})},
      {"lone CR ending a fetch", lfs(4091) + "abcd\rB\n", with_empty(4091, {"abcd\rB"})},
      {"CR ending a fetch and the file", lfs(4091) + "abcd\r", with_empty(4091, {"abcd\r"})},
      {"LF starting a fetch after CR CR", lfs(4093) + "a\r\r\n", with_empty(4093, {"a\r"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines_of(c.bytes), c.lines);
  }
}

TEST(LineReader, ManyLinesOfEveryLengthSurviveFetchBoundaries) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // Lengths cycle from 0 to 96; i = 96 gives 96 letters "S" ending in CR LF, of which only the
    // first 80 are expected. The text comes to about 148,000 bytes, so fetches end at many
    // different places within lines.
    std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('A' + i % 26));
    bytes += text + (i % 3 == 0 ? "\r\n" : "\n");
    expected.push_back(text.substr(0, kSourceColumns));
  }
  EXPECT_EQ(lines_of(bytes), expected);
}

TEST(LineReader, LinesArePaddedWithBlanks) {
  ScratchDir dir;
  write_file(dir.file("s"), "AB\n");
  UnitTable units;
  ASSERT_EQ(units.open(1, dir.file("s"), kSequential, 0, 0), kOk);
  // Longer than "AB", so columns the read failed to blank would keep old letters. The check below
  // compares whole lines, where lines_of sees only trimmed text.
  SourceLine line = SourceLine::from("garbage garbage");
  ASSERT_EQ(units.read_line(1, line), kOk);
  EXPECT_EQ(line, SourceLine::from("AB"));
}

TEST(LineReader, ReadErrorIsReported) {
  ScratchDir dir;
  write_file(dir.file("s"), "AB\n");
  qv::testing::FaultyFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, dir.file("s"), kSequential, 0, 0), kOk);
  // Set after the open, so the fault hits the read alone; its number must come back and not pass
  // for the end of the file.
  fs.fail_reads(EIO);
  SourceLine line;
  EXPECT_EQ(units.read_line(1, line), EIO);
}

}  // namespace
}  // namespace qv::channels
