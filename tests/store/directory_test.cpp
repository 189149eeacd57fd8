// The name directory: entry layout on disk, allocation in the two regions,
// counts, lookups with their cache, and walks over corrupt chains.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <string>

#include "store_fixture.h"

namespace qv::store {
namespace {

using testing::bytes_of;
using testing::header_bytes;
using testing::i32_at;
using testing::i32_bytes;
using testing::slot_bytes;
using testing::StoreTest;
using testing::write_file;

constexpr int kIntegerScalar = 13;
constexpr int kCharacterScalarKind = 18;
constexpr std::int32_t kBase = 131072;
const std::string kBlankSlot(kSlotSize, ' ');

// An entry image as it lies in a file.
std::string entry_bytes(int kind, std::int32_t count, int level, const std::string& name,
                        std::int32_t previous, std::int32_t next) {
  Entry e;
  e.slot[0] = static_cast<std::uint8_t>(kind);
  put_entry_count(e, count);
  e.slot[3] = static_cast<std::uint8_t>(level);
  const Name n = Name::from(name);
  for (int i = 0; i < 12; ++i) e.slot[4 + i] = static_cast<std::uint8_t>(n[i]);
  store_i32(e.slot.data() + 24, previous);
  store_i32(e.slot.data() + 28, next);
  return bytes_of(e.slot);
}

std::string real_bytes(float v) { return i32_bytes(std::bit_cast<std::int32_t>(v)); }

std::string double_bytes(double v) {
  const values::ValueBytes b = values::TypedValue::dbl(v).bytes;
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

class DirectoryTest : public StoreTest {
 protected:
  void SetUp() override { attach(kUnit, "s"); }

  Status find(const std::string& name, std::int32_t* slot_out = nullptr) {
    Entry entry;
    std::int32_t slot = -7;
    const Status s = store.find_entry(Name::from(name), entry, slot);
    if (slot_out != nullptr) *slot_out = slot;
    return s;
  }
  std::int32_t scalar(const std::string& name) {
    Entry entry;
    std::int32_t slot = 0;
    EXPECT_EQ(store.create_scalar_entry(Name::from(name), entry, kIntegerScalar, slot), kOk) << name;
    return slot;
  }
  std::int32_t data(const std::string& name, int kind, std::int32_t count) {
    std::int32_t slot = 0;
    EXPECT_EQ(store.create_data_entry(Name::from(name), kind, count, slot), kOk) << name;
    return slot;
  }
  // The name index and the remembered answers on or off.
  void use_caches(bool on) {
    CacheOptions options;
    options.name_index = options.remembered_answers = on;
    store.set_cache_options(options);
  }
  // The header of a store at block level 2 whose block region, from slot
  // 8, holds three entries, the last at slot 10.
  static StoreHeader three_block_entries() {
    StoreHeader h;
    h.block_level = 2;
    h.block_base = 8;
    h.global_free = 1;
    h.block_free = 11;
    h.block_last = 10;
    h.highest_record = 2;
    return h;
  }
  // The store file after writing the header and pending data.
  std::string detached() {
    EXPECT_EQ(store.detach(kUnit, 1), kOk);
    return file("s");
  }
  // Replaces the store by a file of the given slots (slot 0 its header),
  // attached in mode 2.
  void reattach(std::string slots) {
    ASSERT_EQ(store.detach(kUnit, 3), kOk);
    slots.resize((slots.size() + kRecordSize - 1) / kRecordSize * kRecordSize, ' ');
    write_file(dir.file("s"), slots);
    open_store_file(kUnit, "s");
    ASSERT_EQ(store.attach(kUnit, 2), kOk);
  }
};

TEST_F(DirectoryTest, EntriesLieOneAfterAnotherWithTheirLinksAndLevel) {
  EXPECT_EQ(scalar("FIRST"), 1);
  EXPECT_EQ(data("TEXT", kCharacterScalarKind, 1), 2);
  EXPECT_EQ(scalar("THIRD"), 7);
  EXPECT_EQ(store.header().global_free, 8);
  EXPECT_EQ(store.header().global_last, 7);
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(scalar("INNER"), kBase);
  EXPECT_EQ(scalar("INNER2"), kBase + 1);
  const std::string disk = detached();
  EXPECT_EQ(slot_bytes(disk, 1), entry_bytes(13, 1, 0, "FIRST", 0, 2));  // the value still blank
  EXPECT_EQ(slot_bytes(disk, 2), entry_bytes(18, 1, 0, "TEXT", 1, 7));
  for (std::int32_t s = 3; s <= 6; ++s) EXPECT_EQ(slot_bytes(disk, s), kBlankSlot);
  EXPECT_EQ(slot_bytes(disk, 7), entry_bytes(13, 1, 0, "THIRD", 2, 8));
  EXPECT_EQ(slot_bytes(disk, kBase), entry_bytes(13, 1, 2, "INNER", 0, kBase + 1));
  EXPECT_EQ(slot_bytes(disk, kBase + 1), entry_bytes(13, 1, 2, "INNER2", kBase, kBase + 2));
}

TEST_F(DirectoryTest, StoringAScalarValuePutsItsBytesIntoTheEntry) {
  Entry entry;
  std::int32_t slot = 0;
  ASSERT_EQ(store.create_scalar_entry(Name::from("D"), entry, 16, slot), kOk);
  ASSERT_EQ(store.store_scalar_value(entry, values::TypedValue::dbl(2.5).bytes, slot), kOk);
  EXPECT_EQ(slot_bytes(detached(), slot).substr(16, 8), double_bytes(2.5));
}

// A handle on a numeric scalar in a page reads and writes its value bytes
// while it stands, and the file gets the bytes written through it; once
// the clock moves on it no longer stands and takes no write.
TEST_F(DirectoryTest, AHandleWritesTheValueBytesWhileItStands) {
  const std::int32_t slot = scalar("N");
  ScalarHandle handle;
  ASSERT_TRUE(store.hold_scalar(slot, nullptr, handle));
  ASSERT_TRUE(store.stands(handle));
  store.set_standing_value_word(handle, values::load_value_word(values::TypedValue::integer(7).bytes.data()));
  std::uint64_t word = 0;
  ASSERT_TRUE(store.value_word(handle, word));
  EXPECT_EQ(word, values::load_value_word(values::TypedValue::integer(7).bytes.data()));
  EXPECT_TRUE(store.set_value_word(handle, values::load_value_word(values::TypedValue::integer(9).bytes.data())));
  scalar("OTHER");  // a slot written in other bytes moves the clock on
  EXPECT_FALSE(store.stands(handle));
  EXPECT_FALSE(store.set_value_word(handle, 0));
  EXPECT_EQ(slot_bytes(detached(), slot).substr(16, 8),
            std::string(reinterpret_cast<const char*>(values::TypedValue::integer(9).bytes.data()), 8));
}

TEST_F(DirectoryTest, ArraysTakeTheirSlotsAndEveryElementStartsUndefined) {
  struct Case {
    int kind;
    std::int32_t count;
    std::int32_t slots;
    std::string element;  // the bytes of every element
  };
  const Case cases[] = {
      {23, 10, 3, i32_bytes(-2000000)},
      {24, 9, 3, real_bytes(-1e30f)},
      {25, 0, 2, ""},
      {26, 10, 4, double_bytes(9e29)},
      {27, 5, 3, real_bytes(-1e30f) + real_bytes(-1e30f)},
      {28, 3, 13, std::string(128, ' ')},
      {18, 1, 5, std::string(128, ' ')},
  };
  std::int32_t slot = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(data("A" + std::to_string(c.kind), c.kind, c.count), slot) << c.kind;
    slot += c.slots;
    EXPECT_EQ(store.header().global_free, slot) << c.kind;
  }
  const std::string disk = detached();
  slot = 1;
  std::int32_t previous = 0;
  for (const Case& c : cases) {
    const std::string name = "A" + std::to_string(c.kind);
    EXPECT_EQ(slot_bytes(disk, slot), entry_bytes(c.kind, c.count, 0, name, previous, slot + c.slots));
    const std::string elements = disk.substr(std::size_t(slot + 1) * kSlotSize, c.element.size() * c.count);
    for (std::int32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(elements.substr(i * c.element.size(), c.element.size()), c.element) << c.kind << " " << i + 1;
    }
    previous = slot;
    slot += c.slots;
  }
}

TEST_F(DirectoryTest, ElementNineOfAnIntegerArrayIsInTheSecondDataSlot) {
  const std::int32_t d = data("A", 23, 10) + 1;
  FixedBytes<4> v;
  store_i32(v.data(), 99);
  ASSERT_EQ(store.write_element4(d, 9, v), kOk);
  const std::string disk = detached();
  EXPECT_EQ(slot_bytes(disk, d + 1).substr(0, 8), i32_bytes(99) + i32_bytes(-2000000));
  EXPECT_EQ(slot_bytes(disk, d).substr(28, 4), i32_bytes(-2000000));
}

TEST_F(DirectoryTest, TheGlobalRegionEndsBelowTheBlockBaseWhileBlocksGrowPastIt) {
  EXPECT_EQ(data("BIG", 28, 32767), 1);
  EXPECT_EQ(store.header().global_free, 131070);
  const StoreHeader full = store.header();
  const int writes = fs.writes();
  std::int32_t slot = 0;
  EXPECT_EQ(store.create_data_entry(Name::from("C"), kCharacterScalarKind, 1, slot), kGlobalRegionFull);
  EXPECT_EQ(store.create_data_entry(Name::from("I9"), 23, 9, slot), kGlobalRegionFull);
  EXPECT_EQ(store.header().global_free, full.global_free);
  EXPECT_EQ(store.header().global_last, full.global_last);
  EXPECT_EQ(fs.writes(), writes);
  EXPECT_EQ(data("I8", 23, 8), 131070);  // ends at slot 131071, just below the base
  Entry entry;
  EXPECT_EQ(store.create_scalar_entry(Name::from("S"), entry, kIntegerScalar, slot), kGlobalRegionFull);
  ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(scalar("S"), kBase);
  EXPECT_EQ(find("I8"), kOk);
  Entry big;
  ASSERT_EQ(store.find_entry(Name::from("BIG"), big, slot), kOk);
  EXPECT_EQ(entry_count(big), 32767);
}

TEST_F(DirectoryTest, CountsThatWouldNotReadBackAreRefusedAndNothingIsCreated) {
  const StoreHeader before = store.header();
  for (std::int32_t count : {8192, 8300, 8447, 32768, INT32_MAX, -1, INT32_MIN}) {
    for (int kind : {23, 26, 28}) {
      std::int32_t slot = 0;
      EXPECT_EQ(store.create_data_entry(Name::from("A"), kind, count, slot), kBadCount) << count;
    }
  }
  EXPECT_EQ(store.header().global_free, before.global_free);
  EXPECT_EQ(find("A"), kNotFound);
  EXPECT_EQ(data("A", 23, 8448), 1);
  Entry entry;
  std::int32_t slot = 0;
  ASSERT_EQ(store.find_entry(Name::from("A"), entry, slot), kOk);
  EXPECT_EQ(entry_count(entry), 8448);
}

TEST_F(DirectoryTest, KindsOutsideTheirRangeAreRefused) {
  Entry entry;
  std::int32_t slot = 0;
  for (int kind : {12, 18, 23, 0}) {
    EXPECT_EQ(store.create_scalar_entry(Name::from("X"), entry, kind, slot), kBadScalarKind) << kind;
  }
  for (int kind : {13, 17, 22, 29}) {
    EXPECT_EQ(store.create_data_entry(Name::from("X"), kind, 1, slot), kBadScalarKind) << kind;
  }
  EXPECT_EQ(store.header().global_free, 1);
}

TEST_F(DirectoryTest, TheGlobalRegionIsSearchedFirstAndHidesABlockEntry) {
  scalar("G");
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t inner = scalar("B");
  scalar("G");  // a block entry of the global name
  std::int32_t slot = 0;
  EXPECT_EQ(find("G", &slot), kOk);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(find("B", &slot), kOk);
  EXPECT_EQ(slot, inner);
  EXPECT_EQ(find("g"), kNotFound);  // names differ by case
}

// At level 0 (an assignment at level 0 while a block is open) a block
// entry is out of sight, also right after the lookup cache found it.
TEST_F(DirectoryTest, ABlockEntryIsNotFoundAtLevelZeroEvenFromTheLastSearch) {
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t inner = scalar("L");
  ASSERT_EQ(find("L"), kOk);  // now in the lookup cache
  store.set_block_level(0);
  EXPECT_EQ(find("L"), kNotFound);
  store.set_block_level(1);
  std::int32_t slot = 0;
  EXPECT_EQ(find("L", &slot), kOk);
  EXPECT_EQ(slot, inner);
}

TEST_F(DirectoryTest, LeavingTheOuterBlockReleasesItsEntriesForGood) {
  scalar("G");
  ASSERT_EQ(store.enter_block(), kOk);
  const std::int32_t old_slot = scalar("OLD");
  ASSERT_EQ(find("OLD"), kOk);  // now in the lookup cache
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(store.header().block_free, kBase);
  EXPECT_EQ(store.header().block_last, 0);
  EXPECT_EQ(find("OLD"), kNotFound);
  ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(find("OLD"), kNotFound);
  ASSERT_EQ(find("OLD"), kNotFound);
  EXPECT_EQ(scalar("NEW"), old_slot);
  EXPECT_EQ(find("OLD"), kNotFound);
  std::int32_t slot = 0;
  EXPECT_EQ(find("NEW", &slot), kOk);
  EXPECT_EQ(slot, old_slot);
}

TEST_F(DirectoryTest, TheLastSearchNeverGivesAnEntryOfAnotherName) {
  ASSERT_EQ(store.enter_block(), kOk);
  scalar("X");
  const std::int32_t y = scalar("Y");
  ASSERT_EQ(find("Y"), kOk);
  ASSERT_EQ(store.leave_block(), kOk);
  ASSERT_EQ(store.enter_block(), kOk);
  scalar("X");
  EXPECT_EQ(scalar("Z"), y);
  EXPECT_EQ(find("Y"), kNotFound);
}

// A name not found is kept as not found, and found again after each event
// that could make a search find it: an entry of the name made in either
// region, and the level letting the search see the block region again.
// Each case runs with the caches on and off.
TEST_F(DirectoryTest, ANameNotFoundIsFoundOnceAnythingCouldMakeItFound) {
  enum class Event { kMade, kMadeAtLevelZero, kMadeInANewBlock, kMadeAsAnArray, kLevelRestored };
  struct Case {
    const char* what;
    int level;  // blocks entered before the first search
    Event event;
  };
  const Case cases[] = {
      {"made in the block region", 1, Event::kMade},
      {"made in the global region", 0, Event::kMade},
      {"made by a level-0 assignment in a block", 1, Event::kMadeAtLevelZero},
      {"made in a block entered after the search", 0, Event::kMadeInANewBlock},
      {"made as a block's character scalar", 2, Event::kMadeAsAnArray},
      {"a block's, seen again once the level is restored", 1, Event::kLevelRestored},
  };
  for (const bool cached : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (cached ? "" : ", caches off"));
      ASSERT_EQ(store.detach(kUnit, 2), kOk);
      attach(kUnit, "s");
      use_caches(cached);
      for (int i = 0; i < c.level; ++i) ASSERT_EQ(store.enter_block(), kOk);
      if (c.event == Event::kLevelRestored) {
        scalar("X");
        store.set_block_level(0);
      }
      ASSERT_EQ(find("X"), kNotFound);
      EXPECT_EQ(find("X"), kNotFound);
      switch (c.event) {
        case Event::kMade: scalar("X"); break;
        case Event::kMadeAtLevelZero:
          store.set_block_level(0);
          scalar("X");
          store.set_block_level(c.level);
          break;
        case Event::kMadeInANewBlock:
          ASSERT_EQ(store.enter_block(), kOk);
          scalar("X");
          break;
        case Event::kMadeAsAnArray: data("X", kCharacterScalarKind, 1); break;
        case Event::kLevelRestored: store.set_block_level(c.level); break;
      }
      EXPECT_EQ(find("X"), kOk);
    }
  }
}

// A block's temporary released at the block's end and made again in the
// same slot with the same bytes, as a loop's next pass does: the name kept
// as not found between is not found, and found once made.
TEST_F(DirectoryTest, ATemporaryReleasedAndMadeAgainIsNotFoundBetween) {
  scalar("G");
  ASSERT_EQ(store.enter_block(), kOk);
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(store.enter_block(), kOk);
    EXPECT_EQ(find("K"), kNotFound) << pass;
    const std::int32_t k = scalar("K");
    std::int32_t slot = 0;
    EXPECT_EQ(find("K", &slot), kOk) << pass;
    EXPECT_EQ(slot, k);
    ASSERT_EQ(store.leave_block(), kOk);
    EXPECT_EQ(find("K"), kNotFound) << pass;
  }
}

// An answer in the block region, kept when it was found, stands exactly
// while the region ends past its slot at a level above 0, the clock stays
// and no global entry was made: after the block's end it stands again
// once the entries before it and its own are made again in their bytes
// (values aside), and not when anything else lies there.
TEST_F(DirectoryTest, ABlockAnswerStandsAgainOnlyWhenItsChainIsMadeAgainAlike) {
  enum class After { kNothing, kBothAlike, kOtherValueFirst, kFirstOnly, kOtherNameFirst, kArrayFirst, kGlobalOfTheName, kLevelZero };
  struct Case {
    const char* what;
    After after;
    bool stands;
  };
  const Case cases[] = {
      {"released", After::kNothing, false},
      {"both made again alike", After::kBothAlike, true},
      {"the first made again with a value", After::kOtherValueFirst, true},
      {"only the first made again", After::kFirstOnly, false},
      {"another name where the first lay", After::kOtherNameFirst, false},
      {"an array over both slots", After::kArrayFirst, false},
      {"a global of the name", After::kGlobalOfTheName, false},
      {"at level 0", After::kLevelZero, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(store.detach(kUnit, 3), kOk);
    open_store_file(kUnit, "s" + std::to_string(static_cast<int>(c.after)));
    ASSERT_EQ(store.attach(kUnit, 1), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    scalar("A");
    const std::int32_t b = scalar("B");
    std::int32_t found = 0;
    ASSERT_EQ(find("B", &found), kOk);
    const FoundSlot answer = store.answer_at(found);
    ASSERT_TRUE(store.stands(answer));
    ASSERT_EQ(store.leave_block(), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    std::int32_t slot = 0;
    switch (c.after) {
      case After::kNothing: break;
      case After::kBothAlike: scalar("A"); scalar("B"); break;
      case After::kOtherValueFirst:
        ASSERT_EQ(store.create_scalar_with_value(Name::from("A"), kIntegerScalar, values::TypedValue::integer(5).bytes, slot), kOk);
        scalar("B");
        break;
      case After::kFirstOnly: scalar("A"); break;
      case After::kOtherNameFirst: scalar("Z"); scalar("B"); break;
      case After::kArrayFirst: data("A", 23, 40); break;
      case After::kGlobalOfTheName:
        scalar("A");
        scalar("B");
        store.set_block_level(0);
        scalar("B");
        store.set_block_level(2);
        break;
      case After::kLevelZero: scalar("A"); scalar("B"); store.set_block_level(0); break;
    }
    EXPECT_EQ(store.stands(answer), c.stands);
    // Where it stands, the search gives its slot.
    if (c.stands) {
      EXPECT_EQ(find("B", &found), kOk);
      EXPECT_EQ(found, b);
    }
  }
}

// A block's scalar made where a block's end released an entry: the slot
// holds the new entry whatever the released one was, and only when the
// released one differs in its value bytes alone does the clock stay.
TEST_F(DirectoryTest, AScalarMadeWhereABlockReleasedAnEntryHoldsTheNewEntry) {
  enum class Before { kSame, kOtherKind, kOtherLevel, kOtherName, kOtherPrevious, kArrayOfTheName };
  struct Case {
    const char* what;
    Before before;
  };
  const Case cases[] = {
      {"the same entry", Before::kSame},
      {"a real of the name", Before::kOtherKind},
      {"the name a level deeper", Before::kOtherLevel},
      {"another name", Before::kOtherName},
      {"the name after another entry", Before::kOtherPrevious},
      {"an array of the name", Before::kArrayOfTheName},
  };
  const values::ValueBytes seven = values::TypedValue::integer(7).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(store.detach(kUnit, 2), kOk);
    attach(kUnit, "s");
    std::int32_t slot = 0;
    // The first pass: what the block leaves at the slot where K is made.
    ASSERT_EQ(store.enter_block(), kOk);
    if (c.before == Before::kOtherLevel) {
      ASSERT_EQ(store.enter_block(), kOk);
    }
    if (c.before == Before::kOtherPrevious) {
      scalar("U");
      scalar("T");
    }
    if (c.before == Before::kArrayOfTheName) {
      data("K", kFirstNumericArray, 1);
    } else {
      const int kind = c.before == Before::kOtherKind ? kIntegerScalar + 1 : kIntegerScalar;
      ASSERT_EQ(store.create_scalar_with_value(Name::from(c.before == Before::kOtherName ? "L" : "K"), kind,
                                               values::TypedValue::integer(1).bytes, slot), kOk);
    }
    if (c.before == Before::kOtherLevel) {
      ASSERT_EQ(store.leave_block(), kOk);
    }
    ASSERT_EQ(store.leave_block(), kOk);
    // The second pass: K made again; U an array of two slots before it.
    ASSERT_EQ(store.enter_block(), kOk);
    std::int32_t previous = 0;
    if (c.before == Before::kOtherPrevious) previous = data("U", kFirstNumericArray, 1);
    const std::uint64_t clock = store.clock();
    ASSERT_EQ(store.create_scalar_with_value(Name::from("K"), kIntegerScalar, seven, slot), kOk);
    EXPECT_EQ(store.clock() == clock, c.before == Before::kSame);
    EXPECT_EQ(slot, kBase + (c.before == Before::kOtherPrevious ? 2 : 0));
    EXPECT_EQ(store.header().block_last, slot);
    EXPECT_EQ(store.header().block_free, slot + 1);
    std::int32_t found = 0;
    EXPECT_EQ(find("K", &found), kOk);
    EXPECT_EQ(found, slot);
    std::string expected = entry_bytes(kIntegerScalar, 1, 1, "K", previous, slot + 1);
    expected.replace(entry_field::kValue, seven.size(), reinterpret_cast<const char*>(seven.data()), seven.size());
    EXPECT_EQ(slot_bytes(detached(), slot), expected);
    open_store_file(kUnit, "s");
    ASSERT_EQ(store.attach(kUnit, 2), kOk);
  }
}

// remake_scalar makes a block's temporary again in one call where the
// search would find nothing and the write would change value bytes alone,
// as find_entry and create_scalar_with_value would make it; otherwise it
// changes nothing and leaves the two calls to the caller.
TEST_F(DirectoryTest, ATemporaryIsMadeAgainInOneCallOnlyWhereTheTwoCallsWouldMakeIt) {
  enum class Between { kNothing, kNoSearch, kWrittenOut, kOtherKind, kOtherHandle, kGlobalOfTheName, kAnswersOff };
  struct Case {
    const char* what;
    Between between;
    bool remade;
  };
  const Case cases[] = {
      {"the next pass", Between::kNothing, true},
      {"no search since the block's end", Between::kNoSearch, true},
      {"the record written out", Between::kWrittenOut, false},
      {"a real this time", Between::kOtherKind, false},
      {"a handle on another slot", Between::kOtherHandle, false},
      {"a global of the name made meanwhile", Between::kGlobalOfTheName, false},
      {"answers not remembered", Between::kAnswersOff, false},
  };
  const values::ValueBytes one = values::TypedValue::integer(1).bytes;
  const values::ValueBytes seven = values::TypedValue::integer(7).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(store.detach(kUnit, 2), kOk);
    attach(kUnit, "s");
    CacheOptions options;
    options.remembered_answers = c.between != Between::kAnswersOff;
    store.set_cache_options(options);
    // A pass that leaves K's page, then one that finds no K, makes it,
    // holds it and releases it.
    ASSERT_EQ(store.enter_block(), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    scalar("K");
    ASSERT_EQ(store.leave_block(), kOk);
    ASSERT_EQ(store.enter_block(), kOk);
    ASSERT_EQ(find("K"), kNotFound);
    std::int32_t slot = 0;
    ASSERT_EQ(store.create_scalar_with_value(Name::from("K"), kIntegerScalar, one, slot), kOk);
    ScalarHandle handle;
    ASSERT_TRUE(store.hold_scalar(slot, nullptr, handle));
    ASSERT_EQ(store.leave_block(), kOk);
    if (c.between == Between::kWrittenOut) {
      ASSERT_EQ(store.write_slot(Slot::blank(), kBufferSlot), kOk);
    }
    if (c.between == Between::kGlobalOfTheName) {
      store.set_block_level(0);
      scalar("K");
      store.set_block_level(1);
    }
    // The next pass.
    ASSERT_EQ(store.enter_block(), kOk);
    if (c.between != Between::kNoSearch) {
      ASSERT_EQ(find("K") == kOk, c.between == Between::kGlobalOfTheName);
    }
    const std::uint64_t clock = store.clock();
    if (c.between == Between::kOtherHandle) handle.slot = slot + 1;
    const int kind = c.between == Between::kOtherKind ? kIntegerScalar + 1 : kIntegerScalar;
    const ScalarHandle before = handle;
    const StoreHeader header = store.header();
    ASSERT_EQ(store.remake_scalar(Name::from("K"), static_cast<std::uint8_t>(kind - values::scalar_kind(0)),
                                  values::load_value_word(seven.data()), handle),
              c.remade);
    EXPECT_EQ(store.clock(), clock);
    if (!c.remade) {
      EXPECT_EQ(store.header().block_free, header.block_free);
      EXPECT_EQ(store.header().block_last, header.block_last);
      EXPECT_EQ(handle.slot, before.slot);
      EXPECT_EQ(handle.clock, before.clock);
      continue;
    }
    EXPECT_TRUE(store.stands(handle));
    EXPECT_EQ(handle.slot, slot);
    EXPECT_EQ(store.header().block_last, slot);
    EXPECT_EQ(store.header().block_free, slot + 1);
    std::int32_t found = 0;
    EXPECT_EQ(find("K", &found), kOk);
    EXPECT_EQ(found, slot);
    std::string expected = entry_bytes(kIntegerScalar, 1, 2, "K", 0, slot + 1);
    expected.replace(entry_field::kValue, seven.size(), reinterpret_cast<const char*>(seven.data()), seven.size());
    EXPECT_EQ(slot_bytes(detached(), slot), expected);
    open_store_file(kUnit, "s");
    ASSERT_EQ(store.attach(kUnit, 2), kOk);
  }
}

// A block's end that leaves a chain whose last link leads past the new end
// (a damaged file: ONE's link skips TWO, which only THREE's link back
// names): the name not found before the block was left is now a search
// that cannot finish, whether answers are kept or not.
TEST_F(DirectoryTest, ANameNotFoundBeforeABlockEndIsSearchedForAgainAfterIt) {
  for (const bool cached : {true, false}) {
    use_caches(cached);
    const StoreHeader h = three_block_entries();
    reattach(header_bytes(h) + std::string(7 * kSlotSize, ' ') + entry_bytes(13, 1, 1, "ONE", 0, 10) +
             entry_bytes(13, 1, 2, "TWO", 8, 10) + entry_bytes(13, 1, 2, "THREE", 9, 11));
    ASSERT_EQ(find("NOSUCH"), kNotFound) << cached;
    ASSERT_EQ(store.leave_block(), kOk) << cached;
    ASSERT_EQ(store.header().block_free, 9) << cached;
    EXPECT_EQ(find("NOSUCH"), kSearchIncomplete) << cached;
  }
}

// Global-region chains that a walk must not follow: it stops, still finds
// the names before the bad link, and reports that it could not search the
// rest (85), so that no caller creates a name that may exist behind it.
TEST_F(DirectoryTest, WalksStopAtLinksThatDoNotAdvanceOrLeaveTheRegion) {
  struct Case {
    const char* what;
    std::int32_t bad_link;
  };
  const Case cases[] = {
      {"loops to itself", 2}, {"goes back", 1}, {"goes past the free slot", 9}, {"blank", 0x20202020},
      {"negative", -3},
  };
  for (const Case& c : cases) {
    StoreHeader h;
    h.global_free = 5;
    h.global_last = 4;
    h.block_level = 1;
    h.highest_record = 1;
    std::string slots = header_bytes(h) + entry_bytes(13, 1, 0, "ONE", 0, 2) +
                        entry_bytes(13, 1, 0, "TWO", 1, c.bad_link) + entry_bytes(13, 1, 0, "THREE", 2, 4) +
                        entry_bytes(13, 1, 0, "FOUR", 3, 5);
    reattach(slots);
    EXPECT_EQ(find("TWO"), kOk) << c.what;
    EXPECT_EQ(find("FOUR"), kSearchIncomplete) << c.what;
    EXPECT_EQ(find("NONE"), kSearchIncomplete) << c.what;
  }
}

// A link rewritten to lead nowhere after a name was found: the next search
// for the name reports what the walk now finds (85), whether answers are
// remembered and indexed or not; the last search's own cache does not
// outlive the rewrite.
TEST_F(DirectoryTest, ASearchAfterALinkIsBrokenReportsTheBrokenChain) {
  for (const bool cached : {false, true}) {
    use_caches(cached);
    StoreHeader h;
    h.global_free = 4;
    h.global_last = 3;
    h.highest_record = 1;
    reattach(header_bytes(h) + entry_bytes(13, 1, 0, "ONE", 0, 2) + entry_bytes(13, 1, 0, "TWO", 1, 3) +
             entry_bytes(13, 1, 0, "THREE", 2, 4));
    ASSERT_EQ(find("THREE"), kOk) << cached;
    Slot two;
    ASSERT_EQ(store.read_slot(two, 2), kOk);
    store_i32(two.data() + entry_field::kNext, 1);  // back to ONE
    ASSERT_EQ(store.write_slot(two, 2), kOk);
    EXPECT_EQ(find("THREE"), kSearchIncomplete) << cached;
    EXPECT_EQ(find("TWO"), kOk) << cached;
  }
}

TEST_F(DirectoryTest, BlockWalksStopAtBadLinksToo) {
  for (std::int32_t bad_link : {kBase, kBase - 1, kBase + 9, 1}) {
    const StoreHeader h = three_block_entries();
    std::string slots = header_bytes(h) + std::string(7 * kSlotSize, ' ') +
                        entry_bytes(13, 1, 1, "ONE", 0, 9) + entry_bytes(13, 1, 2, "TWO", 8, bad_link == kBase ? 9 : bad_link) +
                        entry_bytes(13, 1, 2, "THREE", 9, 11);
    reattach(slots);
    EXPECT_EQ(find("TWO"), kOk) << bad_link;
    EXPECT_EQ(find("THREE"), kSearchIncomplete) << bad_link;
  }
}

// A session that failed after writing an entry into the first slot, but
// before any header recorded it, leaves that entry outside the region.
// Made there again, the entry is found, also when its record is a page
// already, so that its write, of the same bytes, leaves the clock as it
// was since the name was not found.
TEST_F(DirectoryTest, AnEntryInTheFirstSlotOfAnEmptyGlobalRegionIsNeverFound) {
  for (const bool paged : {false, true}) {
    StoreHeader h;
    h.highest_record = 1;
    reattach(header_bytes(h) + entry_bytes(13, 1, 0, "LEFT", 0, 2));
    if (paged) {
      Slot header;
      ASSERT_EQ(store.read_slot(header, kHeaderSlot), kOk);
      ASSERT_EQ(store.write_slot(header, kHeaderSlot), kOk);
    }
    EXPECT_EQ(find("LEFT"), kNotFound) << paged;
    EXPECT_EQ(scalar("LEFT"), 1) << paged;
    std::int32_t slot = 0;
    EXPECT_EQ(find("LEFT", &slot), kOk) << paged;
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(store.header().global_free, 2);
  }
}

// A creation refused because the store is marked after a failed write of
// its records leaves the region as it was.
TEST_F(DirectoryTest, ACreationWhoseWriteFailsLeavesTheRegionAsItWas) {
  for (int i = 1; i <= 7; ++i) scalar("S" + std::to_string(i));  // record 1 is full and pending
  fs.fail_writes(ENOSPC);
  Slot ignored;
  EXPECT_EQ(store.write_slot(ignored, kBufferSlot), kWriteFailed);
  fs.clear_faults();
  Entry entry;
  std::int32_t slot = 0;
  EXPECT_EQ(store.create_scalar_entry(Name::from("S8"), entry, kIntegerScalar, slot), kWriteFailed);
  EXPECT_EQ(store.create_data_entry(Name::from("T"), 28, 3, slot), kWriteFailed);
  EXPECT_EQ(store.header().global_free, 8);
  EXPECT_EQ(store.header().global_last, 7);
  EXPECT_EQ(find("S7"), kOk);  // still in its page
  EXPECT_EQ(find("S8"), kNotFound);
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
}

// Headers that claim a free slot or block base far beyond the file, as a
// damaged or crafted file may: the new entry there would need gigabytes of
// blank gap records. The attach refuses such a header before any write can
// be sent there, and the file stays as small as it was. (The write path
// bounds its gap records too, kRecordTooFar, for a header no attach lets
// through.)
TEST_F(DirectoryTest, AFreeSlotFarBeyondTheFileNeverFillsTheDisk) {
  struct Case {
    const char* what;
    std::int32_t global_free, block_base;
  };
  const Case cases[] = {
      {"global free slot", 2147480000, 2147480100},
      {"block base", 2, 2147480000},
      {"block base just past the longest gap", 2, (kLongestGap + 3) * kSlotsPerRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreHeader h;
    h.global_free = c.global_free;
    h.global_last = 1;
    h.block_base = h.block_free = c.block_base;
    h.highest_record = 1;
    ASSERT_EQ(store.detach(kUnit, 3), kOk);
    std::string slots = header_bytes(h) + entry_bytes(13, 1, 0, "FIRST", 0, c.global_free);
    slots.resize(kRecordSize, ' ');
    write_file(dir.file("s"), slots);
    open_store_file(kUnit, "s");
    EXPECT_EQ(store.attach(kUnit, 2), kNoStoreHeader);
    EXPECT_EQ(file("s"), slots);
    ASSERT_EQ(store.attach(kUnit, 1), kOk);
  }
}

// The block region of a new store lies as far from its first record as a
// store's layout lets it: its first entry is written, gap and all.
TEST_F(DirectoryTest, TheBlockRegionOfANewStoreIsWithinTheLongestGap) {
  ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(scalar("INNER"), kNewStoreBlockBase);
  EXPECT_EQ(detached().size(), std::size_t(record_of_slot(kNewStoreBlockBase)) * kRecordSize);
}

}  // namespace
}  // namespace qv::store
