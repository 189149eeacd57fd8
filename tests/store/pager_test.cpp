/*
 * Drives a Pager over a real scratch file behind a fault-injecting file system, and checks the
 * status codes, the bytes on disk and the number of transfers. Slot writes gather in memory as
 * pages of whole records, and write_slot with kBufferSlot sends them out. The fixture and the
 * pager share the variable highest: a successful flush raises it, and reads and writes consult it
 * to decide whether the file's records count. Opening a file does not set it, so tests that start
 * from existing records assign it by hand.
 */
#include "store/pager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "store_fixture.h"

namespace qv::store {
namespace {

using testing::bytes_of;
using testing::i32_at;
using testing::read_file;
using testing::record_bytes;
using testing::slot_of;
using testing::write_file;

const std::string kBlankRecord(kRecordSize, ' ');

// A pager on one open unit, whose faults and read and write counts come from fs. Declaration order
// matters: path needs dir, units holds fs, and cache is built on units and highest, so cache is
// also the first of these to be destroyed.
class PagerTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kUnit = 4;

  // Opens the store file (with the given contents when not empty) on the unit.
  void open(const std::string& contents = "") {
    // Empty contents leave the path untouched, so opening the unit creates an empty file;
    // otherwise the bytes must be in place before the unit opens it.
    if (!contents.empty()) write_file(path, contents);
    ASSERT_EQ(units.open(kUnit, path, channels::kStoreRecordLength, 0, 0), kOk);
    cache.set_unit(kUnit);
  }
  std::string on_disk() const { return read_file(path); }

  channels::testing::ScratchDir dir;
  std::string path = dir.file("store");
  qv::testing::FaultyFileSystem fs;
  channels::UnitTable units{fs};
  std::int32_t highest = 0;
  Pager cache{units, highest};
  Slot out;
};

TEST_F(PagerTest, FirstWriteFillsTheGapWithBlankRecords) {
  open();
  // Eight slots make a record, so slot 17 is in record 17 / 8 + 1 = 3, at byte (17 % 8) * 32 = 32
  // of it. Records 1 and 2 are the gap.
  ASSERT_EQ(cache.write_slot(slot_of("seventeen"), 17), kOk);
  EXPECT_EQ(on_disk(), "");  // nothing reaches the file before a flush
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  EXPECT_EQ(highest, 3);
  const std::string file = on_disk();
  ASSERT_EQ(file.size(), 3u * kRecordSize);
  EXPECT_EQ(record_bytes(file, 1), kBlankRecord);
  EXPECT_EQ(record_bytes(file, 2), kBlankRecord);
  std::string third = kBlankRecord;
  third.replace(32, 9, "seventeen");
  EXPECT_EQ(record_bytes(file, 3), third);
}

TEST_F(PagerTest, SlotsAboveTheHighestRecordAreAbsentUnlessBuffered) {
  open(std::string(2 * kRecordSize, 'x'));
  // The file has two records but only one counts. Slot 9 lies in record 2, so it must be reported
  // absent without a read of the file.
  highest = 1;
  const int reads = fs.reads();
  EXPECT_EQ(cache.read_slot(out, 9), kNotFound);
  EXPECT_TRUE(out.is_blank());
  EXPECT_EQ(fs.reads(), reads);

  // The page in memory makes the slot readable although highest is still 1.
  ASSERT_EQ(cache.write_slot(slot_of("pending"), 9), kOk);
  ASSERT_EQ(cache.read_slot(out, 9), kOk);
  EXPECT_EQ(bytes_of(out).substr(0, 7), "pending");
}

TEST_F(PagerTest, BlankRecordOneHidesItsSlotsWhileOtherBlankRecordsDoNot) {
  open(kBlankRecord + std::string(3 * kRecordSize, 'e') + kBlankRecord);
  highest = 5;
  for (std::int32_t slot = 0; slot < kSlotsPerRecord; ++slot) {
    EXPECT_EQ(cache.read_slot(out, slot), kNotFound) << slot;
  }
  // Slot 35 is the fourth slot of record 5, which is as blank as record 1 but still counts as
  // present.
  EXPECT_EQ(cache.read_slot(out, 4 * kSlotsPerRecord + 3), kOk);
  EXPECT_TRUE(out.is_blank());
}

TEST_F(PagerTest, SlotZeroIsLookedForInTheFileWhateverTheHighestRecord) {
  open();
  EXPECT_EQ(cache.read_slot(out, 0), kNotFound);  // no records at all
  units.close(kUnit, false);
  open(std::string(kRecordSize, 'h'));
  // With highest at 0 any other slot of the file would be absent; slot 0 is read all the same,
  // since it is where a store's header is found.
  ASSERT_EQ(highest, 0);
  EXPECT_EQ(cache.read_slot(out, 0), kOk);
  EXPECT_EQ(bytes_of(out), std::string(kSlotSize, 'h'));
}

TEST_F(PagerTest, AFlushOfTheReadRecordMakesTheNextReadGoToTheFile) {
  open(std::string(kRecordSize, 'a') + std::string(kRecordSize, 'b'));
  highest = 2;
  ASSERT_EQ(cache.read_slot(out, 8), kOk);
  int reads = fs.reads();
  ASSERT_EQ(cache.read_slot(out, 9), kOk);
  EXPECT_EQ(fs.reads(), reads);  // served from the read buffer

  ASSERT_EQ(cache.write_slot(slot_of("new"), 10), kOk);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  // Counted again after the flush, so that the difference below covers the one read alone. A stale
  // read buffer would show as no new read and the old bytes of slot 10.
  reads = fs.reads();
  ASSERT_EQ(cache.read_slot(out, 10), kOk);
  EXPECT_EQ(fs.reads(), reads + 1);
  EXPECT_EQ(bytes_of(out).substr(0, 4), "new ");
  ASSERT_EQ(cache.read_slot(out, 11), kOk);
  EXPECT_EQ(bytes_of(out), std::string(kSlotSize, 'b'));  // the rest of record 2 was kept
}

TEST_F(PagerTest, ChangedRecordsStayInMemoryAndGoOutTogetherInRecordOrder) {
  open();
  // The slots fall in records 6, 2, 3, 2 and 3: five writes out of order that share three pages.
  for (std::int32_t slot : {40, 8, 17, 9, 16}) ASSERT_EQ(cache.write_slot(slot_of("s" + std::to_string(slot)), slot), kOk);
  EXPECT_EQ(fs.writes(), 0);
  EXPECT_EQ(highest, 0);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  // Records 1 to 6 in one transfer: the pages of records 2, 3 and 6 with
  // the blank gap records 1, 4 and 5 between them.
  EXPECT_EQ(fs.writes(), 1);
  EXPECT_EQ(highest, 6);
  const std::string file = on_disk();
  ASSERT_EQ(file.size(), 6u * kRecordSize);
  EXPECT_EQ(record_bytes(file, 1), kBlankRecord);
  EXPECT_EQ(file.substr(8 * kSlotSize, 2), "s8");
  EXPECT_EQ(file.substr(17 * kSlotSize, 3), "s17");
  EXPECT_EQ(record_bytes(file, 4), kBlankRecord);
  EXPECT_EQ(file.substr(40 * kSlotSize, 3), "s40");
}

// The changed records held in memory are bounded: the page past the bound
// first sends all the others to the file, in a few large writes.
TEST_F(PagerTest, PagesPastTheirBoundGoToTheFileTogether) {
  open();
  const auto bound = static_cast<std::int32_t>(kPendingRecords);
  // Slot (r - 1) * 8 + 1 is the second slot of record r, so each write needs a page of its own and
  // the loop ends with exactly as many pages as may be held.
  for (std::int32_t r = 1; r <= bound; ++r) ASSERT_EQ(cache.write_slot(slot_of("r"), (r - 1) * kSlotsPerRecord + 1), kOk);
  EXPECT_EQ(fs.writes(), 0);
  ASSERT_EQ(cache.write_slot(slot_of("past"), bound * kSlotsPerRecord + 1), kOk);
  // Records 1 to bound follow each other without a gap, so only the largest transfer size splits
  // them.
  EXPECT_EQ(fs.writes(), static_cast<int>(kPendingRecords / kLargestWriteRecords));
  EXPECT_EQ(highest, bound);
  EXPECT_TRUE(cache.write_pending());  // the page past the bound
  ASSERT_EQ(cache.read_slot(out, 1), kOk);
  EXPECT_EQ(bytes_of(out).substr(0, 1), "r");
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  EXPECT_EQ(highest, bound + 1);
  EXPECT_EQ(on_disk().substr(std::size_t(bound) * kRecordSize + kSlotSize, 4), "past");
}

// The write that had to send the pages out and could not reports it and is
// itself not done; the store is marked and keeps every page.
TEST_F(PagerTest, AFailedWriteAtTheBoundFailsTheCallThatNeededIt) {
  open();
  const auto bound = static_cast<std::int32_t>(kPendingRecords);
  for (std::int32_t r = 1; r <= bound; ++r) ASSERT_EQ(cache.write_slot(slot_of("r"), (r - 1) * kSlotsPerRecord + 1), kOk);
  // Set only now because filling the pages writes nothing; the first write to fail is the one
  // forced by the page past the bound.
  fs.fail_writes(ENOSPC);
  EXPECT_EQ(cache.write_slot(slot_of("past"), bound * kSlotsPerRecord + 1), kWriteFailed);
  EXPECT_TRUE(cache.failed());
  // The refused slot got no page, and its record is above highest, which stays 0 because nothing
  // was written.
  EXPECT_EQ(cache.read_slot(out, bound * kSlotsPerRecord + 1), kNotFound);
  ASSERT_EQ(cache.read_slot(out, (bound - 1) * kSlotsPerRecord + 1), kOk);
  EXPECT_EQ(bytes_of(out).substr(0, 1), "r");
  EXPECT_EQ(highest, 0);
}

TEST_F(PagerTest, PagesOfEachUnitStayWithItWhenTheUnitChanges) {
  open();
  const std::string other_path = dir.file("other");
  ASSERT_EQ(units.open(kUnit + 1, other_path, channels::kStoreRecordLength, 0, 0), kOk);
  ASSERT_EQ(cache.write_slot(slot_of("mine"), 9), kOk);
  std::int32_t mine_highest = highest;
  cache.set_unit(kUnit + 1);
  // There is one highest for whichever unit is current, so the test swaps it by hand together with
  // the unit. Both units use slot 9, so pages kept by record number alone would mix them up.
  highest = 0;
  ASSERT_EQ(cache.write_slot(slot_of("theirs"), 9), kOk);
  ASSERT_EQ(cache.read_slot(out, 9), kOk);
  EXPECT_EQ(bytes_of(out).substr(0, 6), "theirs");
  cache.set_unit(kUnit);
  highest = mine_highest;
  ASSERT_EQ(cache.read_slot(out, 9), kOk);
  EXPECT_EQ(bytes_of(out).substr(0, 4), "mine");
  EXPECT_EQ(fs.writes(), 0);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  EXPECT_EQ(on_disk().substr(9 * kSlotSize, 4), "mine");
  EXPECT_EQ(read_file(other_path), "");  // the other unit's page is still in memory
}

TEST_F(PagerTest, AWriteFarPastTheEndOfTheFileIsRefusedBeforeAnythingIsWritten) {
  open();
  const std::int32_t block_base = kNewStoreBlockBase;
  ASSERT_EQ(cache.write_slot(slot_of("block"), block_base), kOk);  // the gap a new store needs
  // This slot is kLongestGap + 2 records beyond the block's record, whose page is still in memory.
  EXPECT_EQ(cache.write_slot(slot_of("far"), block_base + (kLongestGap + 2) * kSlotsPerRecord), kRecordTooFar);
  // Close to the top of the 32-bit range, where careless slot or record arithmetic could overflow.
  EXPECT_EQ(cache.write_slot(slot_of("crafted"), 2147480000), kRecordTooFar);
  EXPECT_EQ(cache.read_slot(out, 2147480000), kNotFound);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  // The file ends at the block's record: the refused writes left no page behind to make it longer.
  EXPECT_EQ(on_disk().size(), std::size_t(record_of_slot(block_base)) * kRecordSize);
}

TEST_F(PagerTest, AReadOnlyStoreRefusesEveryWriteAndReadsAsEver) {
  open(std::string(kRecordSize, 'a') + std::string(kRecordSize, 'b'));
  highest = 2;
  cache.set_read_only(true);
  EXPECT_EQ(cache.write_slot(slot_of("new"), 9), kReadOnlyStore);
  EXPECT_FALSE(cache.write_pending());
  std::uint32_t page = 0;
  EXPECT_FALSE(cache.page_number(9, page));
  ASSERT_EQ(cache.read_slot(out, 9), kOk);
  EXPECT_EQ(bytes_of(out), std::string(kSlotSize, 'b'));
}

TEST_F(PagerTest, RecordsAboveTheHighestStartBlankEvenWhenTheFileHasOldData) {
  open(std::string(kRecordSize, 'o'));
  // With highest at 0 the file's record 1 does not count, so its page starts from blanks and not
  // from the old bytes.
  ASSERT_EQ(cache.write_slot(slot_of("n"), 1), kOk);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  const std::string first = record_bytes(on_disk(), 1);
  // The check starts at slot 1 because flushing record 1 also stores the highest record inside
  // slot 0.
  EXPECT_EQ(first.substr(32, 32), "n" + std::string(31, ' '));
  EXPECT_EQ(first.substr(64), std::string(kRecordSize - 64, ' '));
}

TEST_F(PagerTest, FlushingRecordOneStoresTheHighestRecordInTheHeaderField) {
  open();
  ASSERT_EQ(cache.write_slot(slot_of("far"), 40), kOk);
  // Filling slot 0 with one letter shows which bytes the flush replaces: 24 to 27 take the number
  // 6, the record of slot 40, and those on either side stay.
  ASSERT_EQ(cache.write_slot(slot_of(std::string(32, 'z')), 0), kOk);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  const std::string file = on_disk();
  EXPECT_EQ(i32_at(file, header_field::kHighestRecord), 6);
  EXPECT_EQ(file.substr(0, 24), std::string(24, 'z'));
  EXPECT_EQ(file.substr(28, 4), "zzzz");
}

TEST_F(PagerTest, AFailedReadIsNeverServedAsTheRecordTheBufferHeld) {
  open(std::string(kRecordSize, 'a') + std::string(kRecordSize, 'b'));
  highest = 2;
  ASSERT_EQ(cache.read_slot(out, 8), kOk);
  fs.fail_reads(EIO);
  // Slot 0 is in record 1 while the buffer holds record 2, so this read has to go to the file and
  // meets the fault.
  EXPECT_EQ(cache.read_slot(out, 0), kNotFound);
  EXPECT_TRUE(out.is_blank());
  fs.clear_faults();
  const int reads = fs.reads();
  ASSERT_EQ(cache.read_slot(out, 8), kOk);
  // One more read shows that the failed read also gave up the buffered record 2.
  EXPECT_EQ(fs.reads(), reads + 1);
  EXPECT_EQ(bytes_of(out), std::string(kSlotSize, 'b'));
}

// A write of pages that fails marks the store: its pages stay readable,
// every later write is refused, and nothing more goes out: the file keeps
// its committed state (here none).
TEST_F(PagerTest, AFailedWriteOfThePagesMarksTheStoreAndRefusesLaterWrites) {
  open();
  ASSERT_EQ(cache.write_slot(slot_of("keep"), 20), kOk);
  fs.fail_writes(ENOSPC);
  EXPECT_EQ(cache.write_slot(out, kBufferSlot), kWriteFailed);
  EXPECT_TRUE(cache.failed());
  EXPECT_EQ(highest, 0);
  EXPECT_EQ(cache.write_slot(slot_of("other"), 30), kWriteFailed);
  // Slot 21 shares record 3 with the page already held, while slot 30 above would need a new one;
  // both are refused.
  EXPECT_EQ(cache.write_slot(slot_of("same"), 21), kWriteFailed);
  std::uint32_t page = 0;
  EXPECT_FALSE(cache.page_number(20, page));  // no handle on a page of a marked store
  ASSERT_EQ(cache.read_slot(out, 20), kOk);  // still served from its page
  EXPECT_EQ(bytes_of(out).substr(0, 4), "keep");
  EXPECT_EQ(cache.read_slot(out, 30), kNotFound);  // the refused write left nothing

  fs.clear_faults();
  // The mark outlasts its cause: the disk would accept the write now, yet the flush is still
  // refused.
  EXPECT_EQ(cache.write_slot(out, kBufferSlot), kWriteFailed);
  EXPECT_TRUE(cache.failed());
  EXPECT_EQ(on_disk(), "");
}

TEST_F(PagerTest, ARecordOfTheFileThatCannotBeReadIsNeverWrittenBackAsBlanks) {
  const std::string second = std::string(kRecordSize, 'b');
  open(std::string(kRecordSize, 'a') + second);
  highest = 2;
  fs.fail_reads(EIO);
  // Record 2 is within highest, so its page must first be filled from the file. When that read
  // fails the write is refused, but the store is not marked: the flush and the second attempt
  // below succeed.
  EXPECT_EQ(cache.write_slot(slot_of("new"), 9), kWriteFailed);
  EXPECT_FALSE(cache.write_pending());
  fs.clear_faults();
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  EXPECT_EQ(record_bytes(on_disk(), 2), second);  // its other seven slots are kept

  ASSERT_EQ(cache.write_slot(slot_of("new"), 9), kOk);
  ASSERT_EQ(cache.write_slot(out, kBufferSlot), kOk);
  std::string expected = second;
  // slot_of pads with blanks, so the write replaces all 32 bytes of slot 9, from byte 32 of record
  // 2.
  expected.replace(32, 32, "new" + std::string(29, ' '));
  EXPECT_EQ(record_bytes(on_disk(), 2), expected);
}

TEST_F(PagerTest, AFailedSyncIsAFailedWrite) {
  open();
  ASSERT_EQ(cache.write_slot(slot_of("x"), 9), kOk);
  // The writes themselves pass here; the sync alone makes the flush fail and marks the store.
  fs.fail_syncs(EIO);
  EXPECT_EQ(cache.write_slot(out, kBufferSlot), kWriteFailed);
  EXPECT_TRUE(cache.failed());
}

TEST_F(PagerTest, NegativeSlotsOtherThanTheBufferSlotAreRefused) {
  open();
  EXPECT_EQ(cache.read_slot(out, -2), kNotFound);
  // The lowest 32-bit value cannot be negated, so it tests the range check at its extreme.
  EXPECT_EQ(cache.write_slot(out, INT32_MIN), kNotFound);
  EXPECT_FALSE(cache.write_pending());
}

}  // namespace
}  // namespace qv::store
