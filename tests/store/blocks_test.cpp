/*
 * Checks how entering and leaving blocks moves the store's level and the end of its block region.
 * Block entries are laid one after another from kBase, each with its level and a link to the
 * previous one; leaving a block walks these links back from block_last and releases the entries of
 * the level being left. When the walk cannot be completed, the level and the region must stay as
 * they were. The damaged cases build such a state by hand, in a file or by rewriting an entry.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "store_fixture.h"

namespace qv::store {
namespace {

using testing::header_bytes;
using testing::StoreTest;
using testing::write_file;

constexpr std::int32_t kBase = 131072;

class BlocksTest : public StoreTest {
 protected:
  // Every test starts with a new, empty store, in which the first block entry gets slot kBase.
  void SetUp() override { attach(kUnit, "s"); }

  // Creates the entry and returns its slot, which the tests compare with the region's bounds
  // later.
  std::int32_t scalar(const std::string& name) {
    Entry entry;
    std::int32_t slot = 0;
    EXPECT_EQ(store.create_scalar_entry(Name::from(name), entry, 13, slot), kOk) << name;
    return slot;
  }
  Status find(const std::string& name) {
    Entry entry;
    std::int32_t slot = 0;
    return store.find_entry(Name::from(name), entry, slot);
  }
};

TEST_F(BlocksTest, LeavingLevelZeroLeavesTheStoreAsItIs) {
  scalar("G");
  const StoreHeader before = store.header();
  EXPECT_EQ(store.leave_block(), kOk);
  const StoreHeader& after = store.header();
  EXPECT_EQ(after.block_level, 0);
  EXPECT_EQ(after.global_free, before.global_free);
  EXPECT_EQ(after.block_free, before.block_free);
  EXPECT_EQ(after.block_last, before.block_last);
  // G has slot 1, so slot 2 for the next entry shows that nothing was released.
  EXPECT_EQ(scalar("H"), 2);
}

TEST_F(BlocksTest, LeavingLevelThreeReleasesItsEntriesNewestFirstAndKeepsTheOuterOnes) {
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t one = scalar("ONE");
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t two = scalar("TWO");
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t three_a = scalar("THREEA");
  scalar("THREEB");
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(store.header().block_level, 2);
  EXPECT_EQ(store.header().block_last, two);
  // The entries lie at kBase to kBase + 3. Going back from THREEB through THREEA stops at TWO,
  // which has level 2, so the free slot becomes the oldest released one, kBase + 2.
  EXPECT_EQ(store.header().block_free, three_a);
  EXPECT_EQ(find("THREEA"), kNotFound);
  EXPECT_EQ(find("THREEB"), kNotFound);
  EXPECT_EQ(find("TWO"), kOk);
  EXPECT_EQ(find("ONE"), kOk);
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(store.header().block_last, one);
  EXPECT_EQ(store.header().block_free, two);
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(store.header().block_free, kBase);
  EXPECT_EQ(store.header().block_last, 0);
}

TEST_F(BlocksTest, LeavingABlockWhoseOnlyEntriesAreItsOwnEmptiesTheRegion) {
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  scalar("A");
  scalar("B");
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(store.header().block_level, 1);
  EXPECT_EQ(store.header().block_free, kBase);
  // A is the first entry of the region and its previous link is 0, so the walk ends with no entry
  // left and the region is reset.
  EXPECT_EQ(store.header().block_last, 0);
  ASSERT_EQ(store.leave_block(), kOk);  // nothing left to release
  EXPECT_EQ(store.header().block_level, 0);
}

TEST_F(BlocksTest, LevelsStopAtTheDeepestTheLevelByteHolds) {
  for (int level = 1; level <= kMaxBlockLevel; ++level) ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(store.enter_block(), kBlocksTooDeep);
  EXPECT_EQ(store.header().block_level, kMaxBlockLevel);
  const std::int32_t deep = scalar("DEEP");
  Entry entry;
  std::int32_t slot = 0;
  ASSERT_EQ(store.find_entry(Name::from("DEEP"), entry, slot), kOk);
  // The level fills the entry's whole byte, so it must be read back unsigned.
  EXPECT_EQ(entry.level(), kMaxBlockLevel);
  EXPECT_EQ(slot, deep);
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(find("DEEP"), kNotFound);
}

TEST_F(BlocksTest, AnUnreadableNewestEntryEndsTheLeaveWithItsStatus) {
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  scalar("A");
  ASSERT_EQ(store.detach(kUnit, 3), kOk);  // the entry never reaches the file
  StoreHeader h;
  h.block_level = 2;
  h.block_free = kBase + 1;
  h.block_last = kBase;
  h.highest_record = record_of_slot(kBase);
  write_file(dir.file("s"), header_bytes(h) + std::string(7 * kSlotSize, ' '));
  // Extends the file to 16385 records, 4194560 bytes, so that it reaches the block entry that the
  // header claims; otherwise the attach would refuse the header.
  std::filesystem::resize_file(dir.file("s"), std::uintmax_t(h.highest_record) * kRecordSize);
  open_store_file(kUnit, "s");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);
  // Set after the attach, which has to read the header. Leaving the block must then read the entry
  // at kBase to learn its level, and that read fails.
  fs.fail_reads(EIO);
  EXPECT_EQ(store.leave_block(), kNotFound);
  EXPECT_EQ(store.header().block_level, 2);  // the block stays open, nothing released
  EXPECT_EQ(store.header().block_free, kBase + 1);
}

TEST_F(BlocksTest, ABadPreviousLinkEndsTheLeaveWithOne) {
  // The links lead to C itself, past the free slot, below the region, and to nothing. A link of 0
  // is right for an entry at kBase but not for one two slots further on.
  for (std::int32_t bad : {kBase + 2, kBase + 5, kBase - 1, 0}) {  // C lies at kBase + 2
    ASSERT_EQ(store.detach(kUnit, 3), kOk);
    open_store_file(kUnit, "s");
    ASSERT_EQ(store.attach(kUnit, 1), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    scalar("A");
    ASSERT_EQ(store.enter_block(), kOk);
    scalar("B");
    Entry entry;
    std::int32_t slot = 0;
    ASSERT_EQ(store.create_scalar_entry(Name::from("C"), entry, 13, slot), kOk);
    store_i32(entry.slot.data() + entry_field::kPrevious, bad);
    ASSERT_EQ(store.write_slot(entry.slot, slot), kOk);
    EXPECT_EQ(store.leave_block(), kNotFound) << bad;
    EXPECT_EQ(store.header().block_level, 2);  // the block stays open
    // C is the newest entry, so the walk meets the bad link at its first step and B, though of the
    // same level, is not released either.
    EXPECT_EQ(store.header().block_last, slot) << bad;
  }
}

}  // namespace
}  // namespace qv::store
