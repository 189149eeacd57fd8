/*
 * Checks how elements of 4, 8 and 128 bytes are placed in 32-byte slots, counted from a data slot
 * and a one-based index. SetUp attaches store "s" before each test, and the tests then write and
 * read elements through the store. Where the bytes on disk or the state of the read buffer matter,
 * a test detaches the store first, then reads the file or attaches it again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "store_fixture.h"

namespace qv::store {
namespace {

using testing::i32_bytes;
using testing::slot_bytes;
using testing::StoreTest;

class ElementsTest : public StoreTest {
 protected:
  void SetUp() override { attach(kUnit, "s"); }
};

TEST_F(ElementsTest, IndexesBelowOneAreRefusedBeforeAnySlotIsTouched) {
  std::int32_t slot = 0;
  ASSERT_EQ(store.create_data_entry(Name::from("A"), 26, 4, slot), kOk);
  const std::int32_t d = slot + 1;
  // Counted after create_data_entry, so that its own file access is not held against the refused
  // calls.
  const int writes = fs.writes();
  const int reads = fs.reads();
  // INT32_MIN is the index for which i - 1 would overflow, so the bound has to hold before any
  // offset is worked out.
  for (std::int32_t i : {0, -1, INT32_MIN}) {
    FixedBytes<4> v4 = FixedBytes<4>::blank();
    FixedBytes<8> v8 = FixedBytes<8>::blank();
    Text128 text = Text128::blank();
    EXPECT_EQ(store.read_element4(d, i, v4), kBadElementIndex) << i;
    EXPECT_EQ(store.read_element8(d, i, v8), kBadElementIndex) << i;
    EXPECT_EQ(store.read_text_element(d, i, text), kBadElementIndex) << i;
    EXPECT_EQ(store.write_element4(d, i, v4), kBadElementIndex) << i;
    EXPECT_EQ(store.write_element8(d, i, v8), kBadElementIndex) << i;
    EXPECT_EQ(store.write_text_element(d, i, text), kBadElementIndex) << i;
  }
  EXPECT_EQ(fs.writes(), writes);
  EXPECT_EQ(fs.reads(), reads);
  FixedBytes<8> v8;
  ASSERT_EQ(store.read_element8(d, 1, v8), kOk);
  EXPECT_EQ(v8, values::TypedValue::dbl(9e29).bytes);  // the first element is untouched
}

TEST_F(ElementsTest, IndexesWhoseSlotLiesBeyondTheLastSlotAreRefused) {
  FixedBytes<4> v4 = FixedBytes<4>::blank();
  Text128 text = Text128::blank();
  // Eight 4-byte elements fill a slot, so element 9 would lie in kMaxSlot + 1.
  EXPECT_EQ(store.write_element4(kMaxSlot, 9, v4), kBadElementIndex);
  // A text element spans four slots: this one starts in range, but its last slot would be kMaxSlot
  // + 1.
  EXPECT_EQ(store.write_text_element(kMaxSlot - 2, 1, text), kBadElementIndex);
  // The slot offset, 4 * (INT32_MAX - 1), does not fit in 32 bits and must not wrap round to a
  // valid slot.
  EXPECT_EQ(store.read_text_element(2, INT32_MAX, text), kBadElementIndex);
}

TEST_F(ElementsTest, ElementsLieAtTheirSlotsAndOffsets) {
  // d = 2 for each kind in turn, written into a fresh store file
  FixedBytes<4> four;
  store_i32(four.data(), 0x01020304);
  FixedBytes<8> eight;
  for (int i = 0; i < 8; ++i) eight[i] = static_cast<std::uint8_t>('a' + i);
  Text128 text = Text128::from(std::string(32, 'p') + std::string(32, 'q') + std::string(32, 'r') + "s");
  // Counted from zero this is element 10: 10 / 8 = 1 slot past 2, and 10 % 8 = 2 elements, or 8
  // bytes, into it.
  ASSERT_EQ(store.write_element4(2, 11, four), kOk);    // slot 3, bytes 8..11
  ASSERT_EQ(store.write_element8(10, 7, eight), kOk);   // slot 11, bytes 16..23
  ASSERT_EQ(store.write_text_element(20, 2, text), kOk);  // slots 24..27
  FixedBytes<4> four_back;
  FixedBytes<8> eight_back;
  Text128 text_back;
  EXPECT_EQ(store.read_element4(2, 11, four_back), kOk);
  EXPECT_EQ(store.read_element8(10, 7, eight_back), kOk);
  EXPECT_EQ(store.read_text_element(20, 2, text_back), kOk);
  EXPECT_EQ(four_back, four);
  EXPECT_EQ(eight_back, eight);
  EXPECT_EQ(text_back, text);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  const std::string disk = file("s");
  EXPECT_EQ(slot_bytes(disk, 3), std::string(8, ' ') + i32_bytes(0x01020304) + std::string(20, ' '));
  EXPECT_EQ(slot_bytes(disk, 11), std::string(16, ' ') + "abcdefgh" + std::string(8, ' '));
  EXPECT_EQ(disk.substr(24 * kSlotSize, 128), std::string(text.view()));
}

TEST_F(ElementsTest, AReadAboveTheHighestRecordGivesOneAndBlanks) {
  // Starts as non-blank text, so the blanks expected below must come from the failed read itself.
  Text128 text = Text128::from("x");
  EXPECT_EQ(store.read_text_element(40, 1, text), kNotFound);
  EXPECT_EQ(text, Text128::blank());
  FixedBytes<4> v;
  EXPECT_EQ(store.read_element4(40, 1, v), kNotFound);
  EXPECT_EQ(v, FixedBytes<4>::blank());
}

TEST_F(ElementsTest, AnElementWhoseSlotCannotBeReadIsNotWrittenOverItsNeighbours) {
  std::int32_t slot = 0;
  ASSERT_EQ(store.create_data_entry(Name::from("A"), 23, 100, slot), kOk);
  const std::int32_t d = slot + 1;  // elements 57 to 64 share slot d + 7, in record 2
  FixedBytes<4> kept;
  store_i32(kept.data(), 58);
  ASSERT_EQ(store.write_element4(d, 58, kept), kOk);
  ASSERT_EQ(store.detach(kUnit, 1), kOk);
  open_store_file(kUnit, "s");
  ASSERT_EQ(store.attach(kUnit, 2), kOk);  // record 1 is in the read buffer now

  fs.fail_reads(EIO, 0, true);  // the element's slot read fails, the next read would not
  FixedBytes<4> v;
  store_i32(v.data(), 57);
  // The write must merge four bytes into a slot shared with seven other elements, so without the
  // old slot it has to give up.
  EXPECT_EQ(store.write_element4(d, 57, v), kWriteFailed);
  FixedBytes<4> back;
  ASSERT_EQ(store.read_element4(d, 58, back), kOk);
  EXPECT_EQ(back, kept);
  // Element 57 still holds the undefined value it got when the entry was created.
  ASSERT_EQ(store.read_element4(d, 57, back), kOk);
  EXPECT_EQ(load_i32(back.data()), values::kUndefinedInteger);
}

}  // namespace
}  // namespace qv::store
