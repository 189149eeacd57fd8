/*
 * Attaches, switches and detaches stores over real files in a scratch directory, then compares
 * status codes, live headers and the bytes left on disk. Most tests follow one path: open a file
 * on a unit, attach it, change the current store, detach it in some mode, then read the file or
 * attach it again in mode 2. In mode 1, attach starts a new store and detach commits it; in mode
 * 2, attach takes the store in the file and detach deletes the file; detach mode 3 drops what is
 * pending. Faults set on fs stay in force until cleared, so their place among the calls matters.
 */
#include "store/attached_stores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace qv::store {
namespace {

using testing::header_bytes;
using testing::i32_at;
using testing::record_bytes;
using testing::StoreTest;
using testing::write_file;
using Call = qv::testing::FaultyFileSystem::Call;

constexpr int kIntegerScalar = 13;
// The seven slots that share record 1 with the header slot: 7 * 32 = 224 bytes, which with the
// header's 32 make one 256-byte record.
const std::string kBlankSlots(7 * kSlotSize, ' ');

// Both helpers act on whichever store is current, so a test with two stores must switch first. An
// ASSERT that fails in make_scalar leaves the helper but not the test that called it.
class AttachedStoresTest : public StoreTest {
 protected:
  // Creates an integer scalar with the value in the current store.
  void make_scalar(const std::string& name, std::int32_t value) {
    Entry entry;
    std::int32_t slot = 0;
    ASSERT_EQ(store.create_scalar_entry(Name::from(name), entry, kIntegerScalar, slot), kOk);
    // Creation fills in entry and slot, and the value goes in through that same pair; until then
    // the entry's value bytes are blank.
    ASSERT_EQ(store.store_scalar_value(entry, values::TypedValue::integer(value).bytes, slot), kOk);
  }
  // The value of an integer scalar of the current store; the status of the
  // search, made negative, when it is not found.
  std::int32_t scalar(const std::string& name) {
    Entry entry;
    std::int32_t slot = 0;
    // The values stored by these tests are positive, so a negative result can't be mistaken for
    // one of them.
    if (Status s = store.find_entry(Name::from(name), entry, slot); s != kOk) return -s;
    return load_i32(entry.value().data());
  }
};

TEST_F(AttachedStoresTest, ModesOutsideTheirRangeChangeNothing) {
  open_store_file(kUnit, "s");
  for (std::int32_t mode : {0, 3, -1}) EXPECT_EQ(store.attach(kUnit, mode), kBadAttachMode) << mode;
  // A refused attach takes no position: the open unit is still unknown as a store.
  EXPECT_EQ(store.make_store_current(kUnit), kNotAttached);
  ASSERT_EQ(store.attach(kUnit, 1), kOk);
  // The mode is checked before anything is torn down, so after a refusal the unit is still open,
  // attached and current.
  for (std::int32_t mode : {0, 4}) EXPECT_EQ(store.detach(kUnit, mode), kBadDetachMode) << mode;
  EXPECT_TRUE(units.is_open(kUnit));
  EXPECT_EQ(store.current_unit(), kUnit);
}

TEST_F(AttachedStoresTest, FourPositionsEachUnitOnceAndUnitZeroNever) {
  // Unit 0 is refused either way, but the status depends on the positions: kAlreadyAttached while
  // one is free, kNoFreePosition below once four are taken. A unit that is attached gets
  // kAlreadyAttached even then.
  EXPECT_EQ(store.attach(0, 1), kAlreadyAttached);
  for (std::int32_t unit = 1; unit <= kMaxAttachedStores; ++unit) attach(unit, "s" + std::to_string(unit));
  EXPECT_EQ(store.attach(1, 1), kAlreadyAttached);
  EXPECT_EQ(store.attach(1, 2), kAlreadyAttached);
  EXPECT_EQ(store.attach(0, 1), kNoFreePosition);
  open_store_file(5, "s5");
  EXPECT_EQ(store.attach(5, 1), kNoFreePosition);
  EXPECT_EQ(store.make_store_current(0), kNotAttached);
  EXPECT_EQ(store.make_store_current(5), kNotAttached);
  // The refused attaches and switches above leave the fourth store current.
  EXPECT_EQ(store.current_unit(), kMaxAttachedStores);
  ASSERT_EQ(store.detach(2, 1), kOk);
  // Unit 5 has stayed open since its refusal, so it needs just the position that unit 2 gave up.
  EXPECT_EQ(store.attach(5, 1), kOk);
}

TEST_F(AttachedStoresTest, ANewStoreWritesNothingUntilItsModeOneDetachWritesTheHeader) {
  // Three records of old content, to show that a mode-1 attach ignores what the file holds.
  write_file(dir.file("s"), std::string(3 * kRecordSize, 'o'));
  attach(kUnit, "s");
  EXPECT_EQ(store.header().highest_record, 0);
  EXPECT_EQ(fs.writes(), 0);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  EXPECT_FALSE(units.is_open(kUnit));
  const std::string disk = file("s");
  StoreHeader expected;
  // The header's own record counts: the highest record goes from 0 to 1 when the detach writes it.
  expected.highest_record = 1;
  EXPECT_EQ(disk.substr(0, kSlotSize), header_bytes(expected));
  // Seven 4-byte fields end at byte 28; the last four bytes of the slot are blank.
  EXPECT_EQ(disk.substr(28, 4), "    ");
  EXPECT_EQ(disk.substr(kSlotSize, 7 * kSlotSize), kBlankSlots);  // old record 1 counts as absent
  // The detach doesn't shorten the file. Records 2 and 3 keep their old bytes, past the highest
  // record that the header names.
  EXPECT_EQ(disk.substr(kRecordSize), std::string(2 * kRecordSize, 'o'));
}

TEST_F(AttachedStoresTest, AModeOneDetachKeepsVariablesAndBlocksForAModeTwoAttach) {
  attach(kUnit, "s");
  make_scalar("G", 7);
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  make_scalar("B", 9);
  // A copy, so that it keeps the values from before the detach and the new attach.
  const StoreHeader before = store.header();
  ASSERT_EQ(store.detach(kUnit, 1), kOk);

  open_store_file(kUnit, "s");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);
  const StoreHeader& after = store.header();
  EXPECT_EQ(after.block_level, 2);
  EXPECT_EQ(after.global_free, before.global_free);
  EXPECT_EQ(after.global_last, before.global_last);
  EXPECT_EQ(after.block_free, before.block_free);
  EXPECT_EQ(after.block_last, before.block_last);
  EXPECT_EQ(after.highest_record, i32_at(file("s"), header_field::kHighestRecord));
  // B lies in the first slot of the block region, 131072, and with eight slots to a record that is
  // record 131072 / 8 + 1 = 16385.
  EXPECT_EQ(after.highest_record, record_of_slot(before.block_last));
  EXPECT_EQ(scalar("G"), 7);
  EXPECT_EQ(scalar("B"), 9);
}

TEST_F(AttachedStoresTest, AModeTwoAttachWithoutAHeaderAttachesNothing) {
  // An empty file, a blank record whose header fields are all spaces, and a file too short to hold
  // one record.
  for (const std::string& contents : {std::string(), std::string(kRecordSize, ' '), std::string(100, 'x')}) {
    write_file(dir.file("s"), contents);
    open_store_file(kUnit, "s");
    EXPECT_EQ(store.attach(kUnit, 2), kNoStoreHeader) << contents.size();
    EXPECT_EQ(store.make_store_current(kUnit), kNotAttached);
    // The refused attach leaves the unit open, so it must be closed before the next pass opens it
    // again.
    ASSERT_EQ(units.close(kUnit, false), kOk);
  }
}

// A header that passes the file's own format but describes regions the
// directory cannot walk.
struct BadHeader {
  const char* what;
  StoreHeader header;
};

// Starts from the header of a new store, set to fit a one-record file. The change is applied last,
// so a case can override the highest record too.
StoreHeader with(void (*change)(StoreHeader&)) {
  StoreHeader h;
  h.highest_record = 1;
  change(h);
  return h;
}

TEST_F(AttachedStoresTest, AModeTwoAttachRefusesAnImpossibleHeader) {
  // An empty global region has free slot 1 and last entry 0. With free slot 5, slots 1 to 4 are in
  // use, so the last entry must be one of them: 5 is too high and 0 says there is none. The block
  // region obeys the same rule, counted from the block base.
  const BadHeader cases[] = {
      {"block base 0", with([](StoreHeader& h) { h.block_base = 0; h.global_free = 0; h.block_free = 0; })},
      {"negative block base", with([](StoreHeader& h) { h.block_base = -8; h.block_free = -8; })},
      {"global free 0", with([](StoreHeader& h) { h.global_free = 0; })},
      {"global free past the base", with([](StoreHeader& h) { h.global_free = h.block_base + 1; })},
      {"block free below the base", with([](StoreHeader& h) { h.block_free = h.block_base - 1; })},
      {"global last at the free slot", with([](StoreHeader& h) { h.global_free = 5; h.global_last = 5; })},
      {"global last missing", with([](StoreHeader& h) { h.global_free = 5; })},
      {"global last in an empty region", with([](StoreHeader& h) { h.global_last = 1; })},
      {"block last below the base", with([](StoreHeader& h) { h.block_free += 9; h.block_last = 3; })},
      {"block last in an empty region", with([](StoreHeader& h) { h.block_last = h.block_base; })},
      {"negative level", with([](StoreHeader& h) { h.block_level = -1; })},
      {"level past the level byte", with([](StoreHeader& h) { h.block_level = 256; })},
      {"negative highest record", with([](StoreHeader& h) { h.highest_record = -1; })},
  };
  for (const BadHeader& c : cases) {
    write_file(dir.file("s"), header_bytes(c.header) + kBlankSlots);
    open_store_file(kUnit, "s");
    EXPECT_EQ(store.attach(kUnit, 2), kNoStoreHeader) << c.what;
    EXPECT_EQ(store.make_store_current(kUnit), kNotAttached) << c.what;
    ASSERT_EQ(units.close(kUnit, false), kOk);
  }
  // 255 is the highest level an entry's single level byte can hold, so it is accepted where 256
  // above is not.
  StoreHeader deepest;
  deepest.block_level = 255;
  write_file(dir.file("s"), header_bytes(deepest) + kBlankSlots);
  open_store_file(kUnit, "s");
  EXPECT_EQ(store.attach(kUnit, 2), kOk);
}

// A consistent header of a one-record file, and whether it fits it: the
// slots in use end inside the file (or one data slot past it, the one of a
// count-0 array that nothing writes), the highest record is one the file
// holds, the block base lies inside the file or no further than a new
// store's.
TEST_F(AttachedStoresTest, AModeTwoAttachTakesOnlyAHeaderThatFitsItsFile) {
  struct Case {
    const char* what;
    StoreHeader header;
    bool fits;
  };
  // One record holds slots 0 to 7. Free slot 8 ends exactly at the file's end; 9 is allowed
  // because the entry in slot 7 may own an unwritten data slot 8; with 10 the last entry itself,
  // slot 9, lies outside. A block base of 64 is past the file but below a new store's 131072,
  // while 131080 is one record beyond it.
  const Case cases[] = {
      {"entries up to the file's end", with([](StoreHeader& h) { h.global_free = 8; h.global_last = 7; }), true},
      {"an empty array's data slot past the end", with([](StoreHeader& h) { h.global_free = 9; h.global_last = 7; }), true},
      {"an entry past the end", with([](StoreHeader& h) { h.global_free = 10; h.global_last = 9; }), false},
      {"a global free slot far past the end",
       with([](StoreHeader& h) { h.block_base = h.block_free = 2147483000; h.global_free = 2147480000; h.global_last = 1; }),
       false},
      {"a highest record past the end", with([](StoreHeader& h) { h.highest_record = 2; }), false},
      {"a block entry past the end",
       with([](StoreHeader& h) { h.block_level = 1; h.block_free = h.block_base + 1; h.block_last = h.block_base; }), false},
      {"a new store's block base", with([](StoreHeader& h) { h.block_level = 1; }), true},
      {"a block base moved down", with([](StoreHeader& h) { h.block_base = h.block_free = 64; }), true},
      {"a block base past a new store's", with([](StoreHeader& h) { h.block_base = h.block_free = 131080; }), false},
  };
  for (const Case& c : cases) {
    // Shows that the header is sound by itself, so a refusal below can come only from comparing it
    // with the file.
    ASSERT_TRUE(header_is_consistent(c.header)) << c.what;
    write_file(dir.file("s"), header_bytes(c.header) + kBlankSlots);
    open_store_file(kUnit, "s");
    EXPECT_EQ(store.attach(kUnit, 2), c.fits ? kOk : kNoStoreHeader) << c.what;
    // Serves both outcomes: it drops an accepted store without writing, and closes the unit of a
    // refused one for the next pass.
    store.detach(kUnit, 3);
  }
  // The empty array made so by the store itself attaches again.
  attach(kUnit, "s");
  // Six scalars fill slots 1 to 6, which puts the array's entry in slot 7, the last of record 1,
  // and its data slot in slot 8, the first of record 2.
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    Entry entry;
    std::int32_t slot = 0;
    ASSERT_EQ(store.create_scalar_entry(Name::from(name), entry, 13, slot), kOk);
  }
  std::int32_t slot = 0;
  ASSERT_EQ(store.create_data_entry(Name::from("EMPTY"), 23, 0, slot), kOk);
  ASSERT_EQ(slot, 7);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  // The free slot is now 9, yet the file ends after slot 7, because a count of 0 leaves no element
  // to write into slot 8.
  EXPECT_EQ(file("s").size(), std::size_t{kRecordSize});
  open_store_file(kUnit, "s");
  EXPECT_EQ(store.attach(kUnit, 2), kOk);
}

TEST_F(AttachedStoresTest, AfterAFailedAttachRecordIoGoesToTheCurrentStoresUnit) {
  attach(kUnit, "a");
  make_scalar("X", 1);
  // Writing to kBufferSlot sends the pending records out instead of filling a slot.
  ASSERT_EQ(store.write_slot(Slot::blank(), kBufferSlot), kOk);  // record 1 of a on disk
  make_scalar("Y", 2);                                            // pending in the write buffer
  StoreHeader odd;
  // An impossible free slot makes the attach fail after b's header record has been read, which is
  // when a's and b's records could be confused.
  odd.global_free = 0;
  const std::string other = header_bytes(odd) + std::string(7 * kSlotSize, 'q');
  write_file(dir.file("b"), other);
  open_store_file(11, "b");
  ASSERT_EQ(store.attach(11, 2), kNoStoreHeader);

  ASSERT_EQ(store.make_store_current(kUnit), kOk);
  EXPECT_EQ(scalar("X"), 1);  // not served from b's record in the read buffer
  EXPECT_EQ(scalar("Y"), 2);
  make_scalar("Z", 3);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  // Nothing written for store a, before or during its detach, went to the unit of the refused
  // file.
  EXPECT_EQ(file("b"), other);
  open_store_file(kUnit, "a");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);
  EXPECT_EQ(scalar("X"), 1);
  EXPECT_EQ(scalar("Y"), 2);
  EXPECT_EQ(scalar("Z"), 3);
}

TEST_F(AttachedStoresTest, DetachingUnitZeroOrAnUnattachedUnit) {
  open_store_file(kUnit, "s");
  EXPECT_EQ(store.detach(0, 1), kOk);
  // Unit 0 is answered before the mode is looked at, so even mode 9 gives kOk.
  EXPECT_EQ(store.detach(0, 9), kOk);
  EXPECT_EQ(store.detach(kUnit, 1), kOk);  // never attached: only closed
  EXPECT_FALSE(units.is_open(kUnit));
  EXPECT_TRUE(std::filesystem::exists(dir.file("s")));
  open_store_file(kUnit, "s");
  // Mode 2 deletes the file of a unit that is open but not attached, too.
  EXPECT_EQ(store.detach(kUnit, 2), kOk);
  EXPECT_FALSE(std::filesystem::exists(dir.file("s")));
  // The unit is closed by now, so each mode has nothing to close and says so.
  for (std::int32_t mode : {1, 2, 3}) EXPECT_EQ(store.detach(kUnit, mode), kCloseFailed) << mode;
}

TEST_F(AttachedStoresTest, AFailingCloseStillDetaches) {
  attach(kUnit, "s");
  fs.fail_closes(EIO);
  EXPECT_EQ(store.detach(kUnit, 1), kCloseFailed);
  fs.clear_faults();
  EXPECT_EQ(store.make_store_current(kUnit), kNotAttached);
  // The header record went out before the close failed, so the file holds its one record.
  EXPECT_EQ(file("s").size(), std::size_t(kRecordSize));
}

TEST_F(AttachedStoresTest, ModeTwoDeletesTheFileAndModeThreeKeepsItUntouched) {
  attach(kUnit, "gone");
  make_scalar("X", 1);
  ASSERT_EQ(store.detach(kUnit, 2), kOk);
  EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));

  // Made empty beforehand, so that any byte found in it later must come from the store.
  write_file(dir.file("kept"), "");
  attach(kUnit, "kept");
  make_scalar("X", 1);
  ASSERT_EQ(store.detach(kUnit, 3), kOk);
  EXPECT_EQ(file("kept"), "");

  attach(11, "next");  // the dropped record must not reach this file
  ASSERT_EQ(store.write_slot(Slot::blank(), kBufferSlot), kOk);
  ASSERT_EQ(store.detach(11, 1), kOk);
  EXPECT_EQ(file("next").size(), std::size_t(kRecordSize));
  // A leftover record of the dropped store would show here as the entry of X in slot 1.
  EXPECT_EQ(file("next").substr(kSlotSize), kBlankSlots);
}

TEST_F(AttachedStoresTest, ModeTwoOfAnotherStoreOnlyFreesItsPosition) {
  attach(kUnit, "a");
  attach(11, "b");
  make_scalar("B", 2);
  ASSERT_EQ(store.detach(kUnit, 2), kOk);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
  EXPECT_EQ(store.current_unit(), 11);
  EXPECT_EQ(scalar("B"), 2);
}

TEST_F(AttachedStoresTest, DetachingAStoreThatIsNotCurrentWritesItsOwnSavedHeader) {
  attach(kUnit, "a");
  make_scalar("A1", 1);
  make_scalar("A2", 2);
  attach(11, "b");
  make_scalar("B1", 3);
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  // A mode-1 detach of another store leaves no store current, so the caller must switch again
  // before using b. The mode-2 detach in the test above leaves the current store in place.
  EXPECT_EQ(store.current_unit(), 0);
  const std::string a = file("a");
  // Two scalars in slots 1 and 2 give free slot 3 and last entry 2. Level 0 shows that this is the
  // header saved when b was attached, not b's live one, which is at level 1.
  EXPECT_EQ(i32_at(a, header_field::kGlobalFree), 3);
  EXPECT_EQ(i32_at(a, header_field::kGlobalLast), 2);
  EXPECT_EQ(i32_at(a, header_field::kBlockLevel), 0);
  EXPECT_EQ(i32_at(a, header_field::kHighestRecord), 1);

  ASSERT_EQ(store.make_store_current(11), kOk);
  EXPECT_EQ(store.header().block_level, 1);
  EXPECT_EQ(store.header().global_free, 2);
  EXPECT_EQ(scalar("B1"), 3);
  // A name of store a must not be found through b, even though both have an entry in slot 1.
  EXPECT_EQ(scalar("A1"), -kNotFound);
}

TEST_F(AttachedStoresTest, ModeThreeOfAnotherStoreLeavesTheCurrentOnesRecordsInMemory) {
  attach(kUnit, "a");
  attach(11, "b");
  make_scalar("B1", 3);
  ASSERT_EQ(store.detach(kUnit, 3), kOk);
  EXPECT_EQ(file("a"), "");
  EXPECT_EQ(file("b"), "");
  ASSERT_EQ(store.make_store_current(11), kOk);
  EXPECT_EQ(scalar("B1"), 3);
  ASSERT_EQ(store.detach(11, 1), kOk);
  // Slot 1 starts at byte 32, and the name follows the entry's kind, two count bytes and level:
  // byte 36.
  EXPECT_EQ(file("b").substr(kSlotSize + 4, 2), "B1");
}

// Each store's changed records stay with it: switching writes nothing, and
// each mode-1 detach writes its own store's records to its own file.
TEST_F(AttachedStoresTest, SwitchingStoresWritesNothing) {
  attach(kUnit, "a");
  make_scalar("A", 1);
  attach(11, "b");
  make_scalar("B", 2);
  // Forgets the calls made while attaching, so that the events checked below come from the
  // switches and lookups alone.
  fs.clear_events();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(store.make_store_current(kUnit), kOk);
    EXPECT_EQ(scalar("A"), 1);
    ASSERT_EQ(store.make_store_current(11), kOk);
    EXPECT_EQ(scalar("B"), 2);
  }
  for (const auto& e : fs.events()) EXPECT_NE(e.call, Call::kWrite) << e.path;
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  EXPECT_EQ(file("a").substr(kSlotSize + 4, 1), "A");
  // Committing a must not carry b's pending record along.
  EXPECT_EQ(file("b"), "");
  ASSERT_EQ(store.detach(11, 1), kOk);
  EXPECT_EQ(file("b").substr(kSlotSize + 4, 1), "B");
}

// The calls of a mode-1 detach, in order, as (call, record) pairs.
std::vector<std::pair<Call, std::int32_t>> calls(const std::vector<qv::testing::FaultyFileSystem::Event>& events) {
  std::vector<std::pair<Call, std::int32_t>> out;
  for (const auto& e : events) {
    if (e.call == Call::kWrite || e.call == Call::kSync) {
      // Records count from 1: offset 0 is record 1, and offset 4194304 is 4194304 / 256 + 1 =
      // 16385. A sync has no record and is given 0.
      out.emplace_back(e.call, e.call == Call::kWrite ? std::int32_t(e.offset / kRecordSize) + 1 : 0);
    }
  }
  return out;
}

TEST_F(AttachedStoresTest, AModeOneDetachSyncsTheDataBeforeAndAfterTheHeaderRecord) {
  attach(kUnit, "s");
  make_scalar("X", 1);
  ASSERT_EQ(store.enter_block(), kOk);
  make_scalar("Y", 2);  // a block entry: record 16385 is pending, after blank records 1..16384
  fs.clear_events();
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  const auto seen = calls(fs.events());
  // Guards the step back of four from the end below.
  ASSERT_GE(seen.size(), 4u);
  // The order is what makes a commit sound: the data is synced first, so that a header on disk
  // doesn't describe records that are missing, and the second sync then settles the header. Only
  // the tail is compared, since the blank gap records come before it.
  const std::vector<std::pair<Call, std::int32_t>> tail = {
      {Call::kWrite, 16385}, {Call::kSync, 0}, {Call::kWrite, 1}, {Call::kSync, 0}};
  EXPECT_EQ(std::vector(seen.end() - 4, seen.end()), tail);
}

TEST_F(AttachedStoresTest, AFailedWriteAtAModeOneDetachIsReported) {
  attach(kUnit, "s");
  make_scalar("X", 1);
  fs.fail_writes(ENOSPC);
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
  // A failed commit still gives up the unit and the position; the pending changes are lost with
  // them.
  EXPECT_FALSE(units.is_open(kUnit));
  EXPECT_EQ(store.make_store_current(kUnit), kNotAttached);
  EXPECT_EQ(file("s"), "");
}

TEST_F(AttachedStoresTest, AFailedSyncAtAModeOneDetachIsReported) {
  attach(kUnit, "s");
  fs.fail_syncs(EIO, 1);  // the sync after the header record fails
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
}

TEST_F(AttachedStoresTest, ADataRecordThatFailsBeforeTheHeaderKeepsTheOldHeader) {
  attach(kUnit, "s");
  make_scalar("X", 1);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  // The file as its first commit left it, which the failed second commit must not alter.
  const std::string first = file("s");
  open_store_file(kUnit, "s");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  make_scalar("Y", 2);
  fs.fail_writes(ENOSPC);
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
  // The data goes out first, and its failure keeps the header from being written, so the old
  // header still matches the old records.
  EXPECT_EQ(file("s"), first);
}

// A store whose records failed to go out is marked: later writes to it
// are refused, reads still work, its mode-1 detach reports the failure and
// leaves the file exactly as its last commit did; another store is not
// touched by it.
TEST_F(AttachedStoresTest, AFailedWriteMarksThatStoreUntilItsDetach) {
  attach(kUnit, "a");
  make_scalar("A", 1);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  const std::string kept = file("a");
  attach(kUnit, "a", 2);
  attach(11, "b");
  ASSERT_EQ(store.make_store_current(kUnit), kOk);
  Entry entry;
  std::int32_t slot = 0;
  ASSERT_EQ(store.find_entry(Name::from("A"), entry, slot), kOk);
  // Leaves a changed record pending, so that the forced write below has something to fail on.
  ASSERT_EQ(store.store_scalar_value(entry, values::TypedValue::integer(5).bytes, slot), kOk);
  // Limits the fault to a's file, so b can show that the mark belongs to one store.
  fs.only_for(dir.file("a"));
  fs.fail_writes(ENOSPC);
  Slot ignored;
  EXPECT_EQ(store.write_slot(ignored, kBufferSlot), kWriteFailed);
  // With the fault gone, the refusals that follow can come only from the mark on the store.
  fs.clear_faults();
  EXPECT_EQ(store.create_scalar_entry(Name::from("C"), entry, kIntegerScalar, slot), kWriteFailed);
  EXPECT_EQ(scalar("C"), -kNotFound);
  ASSERT_EQ(store.make_store_current(11), kOk);
  make_scalar("B", 2);
  EXPECT_EQ(store.detach(11, 1), kOk);
  // Writes would succeed again by now, but the mark still stops the commit.
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
  EXPECT_EQ(file("a"), kept);
  open_store_file(kUnit, "a");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);
  // The committed value 1 is back; the 5 stored before the failure was never written.
  EXPECT_EQ(scalar("A"), 1);
  EXPECT_EQ(scalar("C"), -kNotFound);
}

}  // namespace
}  // namespace qv::store
