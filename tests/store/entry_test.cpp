/*
 * Checks the byte layout of an entry's slot, above all the 16-bit count kept low byte first in
 * bytes 1 and 2. A blank high byte reads as zero, which leaves a gap in the counts that can be
 * stored.
 */
#include "store/entry.h"

#include <gtest/gtest.h>

namespace qv::store {
namespace {

TEST(EntryCount, CountsReadBackAsWrittenExactlyWhenTheyFit) {
  struct Case {
    std::int32_t count;
    bool fits;
    std::int16_t read_back;
  };
  // 8192 to 8447 have the high byte 32, a blank: 8200 is 32 * 256 + 8 and reads back as 8. At 8448
  // the high byte is 33 and counts fit again. -1 reads back unchanged but is still refused.
  const Case cases[] = {
      {0, true, 0},          {1, true, 1},           {255, true, 255},       {256, true, 256},
      {8191, true, 8191},    {8192, false, 0},       {8200, false, 8},       {8447, false, 255},
      {8448, true, 8448},    {32767, true, 32767},   {32768, false, -32768}, {-1, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_fits(c.count), c.fits) << c.count;
    Entry entry;
    put_entry_count(entry, c.count);
    EXPECT_EQ(entry.slot[1], static_cast<std::uint8_t>(c.count & 0xff)) << c.count;
    EXPECT_EQ(entry_count(entry), c.read_back) << c.count;
  }
}

TEST(EntryCount, ABlankSecondByteReadsAsZero) {
  Entry entry;  // all blanks
  entry.slot[1] = 12;
  EXPECT_EQ(entry_count(entry), 12);
  entry.slot[2] = 0x80;
  EXPECT_EQ(entry_count(entry), -32768 + 12);
}

TEST(Entry, FieldsAtTheirOffsets) {
  Entry entry;
  entry.slot[0] = 27;
  // Above 127, so a level read as a signed byte would come out negative.
  entry.slot[3] = 200;
  for (int i = 0; i < 12; ++i) entry.slot[4 + i] = static_cast<std::uint8_t>('A' + i);
  store_i32(entry.slot.data() + 24, 131072);
  store_i32(entry.slot.data() + 28, -5);
  EXPECT_EQ(entry.kind(), 27);
  EXPECT_EQ(entry.type_code(), 7);
  EXPECT_TRUE(entry.is_array());
  EXPECT_EQ(entry.level(), 200);
  EXPECT_EQ(entry.name(), Name::from("ABCDEFGHIJKL"));
  EXPECT_EQ(entry.value(), values::ValueBytes::blank());
  EXPECT_EQ(entry.previous(), 131072);
  EXPECT_EQ(entry.next(), -5);
}

}  // namespace
}  // namespace qv::store
