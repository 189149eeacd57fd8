// Store files that no library wrote: chains that loop, point backwards,
// past the end or into the other region; impossible headers; entries of
// unknown kinds, with negative or huge counts, or with levels above the
// current level; files cut short. Attaching such a file either fails with
// a status or gives a store on which every host call ends with a status,
// and the library touches no file but the store's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"
#include "reliability/store_image.h"

namespace qv::reliability {
namespace {

constexpr std::int32_t kUnit = 7;
constexpr const char* kFile = "hostile.qvs";

using store::StoreHeader;

// Header of a store whose global region holds `free - 1` slots, the newest
// entry at `last`, and `highest` records.
StoreHeader global_header(std::int32_t free, std::int32_t last, std::int32_t highest) {
  StoreHeader h;
  h.global_free = free;
  h.global_last = last;
  h.highest_record = highest;
  return h;
}

std::string int_value(std::int32_t v) { return le32(v) + "    "; }

EntrySpec scalar(const char* name, std::int32_t previous, std::int32_t next, std::int32_t value = 5) {
  EntrySpec e;
  e.name = name;
  e.value = int_value(value);
  e.previous = previous;
  e.next = next;
  return e;
}

struct HostileStore {
  const char* what;
  std::string image;
  bool may_attach;  // false: attaching in mode 2 must fail
};

std::vector<HostileStore> hostile_stores() {
  std::vector<HostileStore> cases;
  // The file holds the records the header counts, and no more unless the
  // entries need them.
  auto with_entries = [](StoreHeader h, std::vector<EntrySpec> entries, bool fill_highest = true) {
    std::vector<std::string> slots = {header_slot(h)};
    for (const EntrySpec& e : entries) slots.push_back(entry_slot(e));
    std::string image = records_from(0, slots);
    const std::size_t highest = static_cast<std::size_t>(h.highest_record) * kRecordBytes;
    if (fill_highest && image.size() < highest) image.resize(highest, ' ');
    return image;
  };
  // Chains.
  cases.push_back({"a link to itself", with_entries(global_header(10, 2, 2), {scalar("A", 0, 1), scalar("B", 1, 3)}), true});
  cases.push_back({"a link backwards", with_entries(global_header(10, 3, 2),
                                                    {scalar("A", 0, 2), scalar("B", 1, 1), scalar("C", 2, 10)}), true});
  cases.push_back({"a link past the end of the file", with_entries(global_header(10, 1, 2), {scalar("A", 0, 5000)}), true});
  cases.push_back({"a link past the region's free slot", with_entries(global_header(3, 1, 1), {scalar("A", 0, 9)}), true});
  cases.push_back({"a link into the block region",
                   with_entries(global_header(10, 1, 2), {scalar("A", 0, kNewBlockBase + 1)}), true});
  cases.push_back({"a negative link", with_entries(global_header(10, 1, 2), {scalar("A", 0, -8)}), true});
  {
    // Block region entries whose previous links loop, at a level above
    // the header's.
    StoreHeader h;
    h.block_level = 2;
    h.block_free = kNewBlockBase + 3;
    h.block_last = kNewBlockBase + 2;
    h.highest_record = kNewBlockBase / 8 + 1;
    EntrySpec a = scalar("IN1", kNewBlockBase + 2, kNewBlockBase + 1);
    a.level = 9;
    EntrySpec b = scalar("IN2", kNewBlockBase + 2, kNewBlockBase + 2);
    b.level = 200;
    EntrySpec c = scalar("IN3", kNewBlockBase + 5, kNewBlockBase + 3);
    c.level = 3;
    std::string image = records_from(0, {header_slot(h)});
    image.resize(static_cast<std::size_t>(kNewBlockBase / 8) * kRecordBytes, ' ');
    image += records_from(0, {entry_slot(a), entry_slot(b), entry_slot(c)});
    cases.push_back({"block entries with looping links and levels above the current", image, true});
  }
  // Impossible headers.
  auto bad_header = [&](const char* what, StoreHeader h) { cases.push_back({what, records_from(0, {header_slot(h)}), false}); };
  StoreHeader h;
  h.block_level = -1;
  bad_header("a negative block level", h);
  h = {};
  h.block_level = 256;
  bad_header("a block level above 255", h);
  h = {};
  h.block_base = 0;
  bad_header("a block base of 0", h);
  h = {};
  h.global_free = h.block_base + 1;
  bad_header("a global free slot above the block base", h);
  h = {};
  h.global_free = 0;
  bad_header("a global free slot of 0", h);
  h = {};
  h.block_free = h.block_base - 1;
  bad_header("a block free slot below the block base", h);
  h = {};
  h.global_last = 5;
  bad_header("a newest entry in an empty region", h);
  h = global_header(4, 4, 1);
  bad_header("a newest entry at the free slot", h);
  h = {};
  h.highest_record = -3;
  bad_header("a negative highest record", h);
  cases.push_back({"a header of zero bytes", std::string(kRecordBytes, '\0'), false});
  cases.push_back({"a record 1 of blanks", std::string(kRecordBytes, ' '), false});
  cases.push_back({"an empty file", std::string(), false});
  cases.push_back({"a file shorter than one record", header_slot(StoreHeader{}), false});
  // Entries.
  for (int kind : {0, 1, 12, 19, 22, 29, 99, 255}) {
    EntrySpec e = scalar("A", 0, 2);
    e.kind = kind;
    cases.push_back({"an entry of an unknown kind", with_entries(global_header(2, 1, 1), {e}), true});
  }
  for (auto [low, high] : std::vector<std::pair<int, int>>{{0xff, 0xff}, {0x00, 0x80}, {0xff, 0x7f}, {0, 0}}) {
    EntrySpec arr;
    arr.kind = 23;
    arr.count_low = static_cast<std::uint8_t>(low);
    arr.count_high = static_cast<std::uint8_t>(high);
    arr.name = "ARR";
    arr.next = 3;
    EntrySpec chars = arr;
    chars.kind = 28;
    chars.name = "TXT";
    chars.previous = 1;
    chars.next = 5;
    cases.push_back({"arrays with negative, zero or huge counts",
                     with_entries(global_header(5, 3, 1), {arr, EntrySpec{}, chars}), true});
  }
  {
    EntrySpec e = scalar("A", 0, 2);
    e.level = 7;
    cases.push_back({"a global entry with a level above the current", with_entries(global_header(2, 1, 1), {e}), true});
  }
  // Headers that claim more of the file than it holds.
  cases.push_back({"a highest record beyond the file's end",
                   with_entries(global_header(2, 1, 40), {scalar("A", 0, 2)}, false), false});
  cases.push_back({"a region that runs past the file's end",
                   with_entries(global_header(9, 8, 2), {scalar("A", 0, 2)}, false), false});
  cases.push_back({"a global free slot far past the file's end",
                   with_entries(global_header(2147480000, 1, 1), {scalar("A", 0, 2)}), false});
  h = {};
  h.block_level = 1;
  h.block_free = h.block_base + 40;
  h.block_last = h.block_base;
  h.highest_record = 1;
  cases.push_back({"a block free slot past the file's end", with_entries(h, {}), false});
  h = {};
  h.block_level = 1;
  h.block_base = h.block_free = 2147483000;
  h.highest_record = 1;
  cases.push_back({"a block base past the file's end and a new store's", with_entries(h, {}), false});
  h.block_base = h.block_free = 64;
  cases.push_back({"a block base moved down, past the file's end", with_entries(h, {}), true});
  return cases;
}

class CorruptStoreTest : public ::testing::TestWithParam<HostileStore> {};

// The names the workload asks for: those of the hand-made files, and more.
const std::vector<std::string> kNames = {"A", "B", "C", "IN1", "IN2", "IN3", "ARR(1)", "ARR(40000)", "TXT(1)", "TXT(2)", "NONE"};

TEST_P(CorruptStoreTest, EveryCallEndsWithAStatus) {
  const HostileStore& c = GetParam();
  MemoryHost host;
  host.fs.put(kFile, c.image);
  Runtime& rt = host.runtime;
  ASSERT_EQ(rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0), kOk);
  const Status attached = rt.store.attach(kUnit, 2);
  if (!c.may_attach) {
    EXPECT_NE(attached, kOk) << "an impossible store was attached";
  }
  if (attached != kOk) {
    EXPECT_FALSE(rt.store.make_store_current(kUnit) == kOk) << "a refused store is attached";
    return;
  }

  // Every kind of host call on every name; each must come back.
  for (const std::string& name : kNames) {
    std::int32_t dimension = 0, type = 0, value = 0;
    variables::describe_variable(rt.store, kUnit, name, dimension, type);
    variables::read_as_integer(rt.store, kUnit, name, value, type);
    char text[64];
    variables::read_as_text(rt.store, kUnit, name, text, type);
    variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(11));
    variables::set_characters(rt.store, kUnit, name, "text");
    double wide = 0;
    variables::HostComplex pair;
    variables::read_as_double(rt.store, kUnit, name, wide, type);
    variables::read_as_complex(rt.store, kUnit, name, pair, type);
    variables::set_complex(rt.store, kUnit, name, 1.5, -2);
  }
  // The listing ends, with 172 or a damaged store's status, before it
  // could run round a chain for ever.
  Status listed = kOk;
  for (std::int32_t position = 1; position <= 64 && listed == kOk; ++position) {
    char name[12];
    std::int32_t dimension = 0, type = 0;
    listed = variables::list_variable(rt.store, kUnit, position, name, dimension, type);
  }
  EXPECT_NE(listed, kOk) << "more than 64 variables listed";
  // A global variable outlives the blocks left below.
  const bool global = rt.store.header().block_level == 0;
  const Status set_new = variables::set_number(rt.store, kUnit, "NEWONE", values::TypedValue::integer(42));
  variables::declare_array(rt.store, kUnit, "FRESH(3)", 3);
  if (rt.store.enter_block() == kOk) {
    variables::set_number(rt.store, kUnit, "INNER", values::TypedValue::integer(1));
    for (int i = 0; i < 3; ++i) rt.store.leave_block();
  }

  // Kept and attached again, it is still a store, with what was set.
  const Status detached = rt.store.detach(kUnit, 1);
  if (detached != kOk) return;
  ASSERT_EQ(rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk) << "a store the library kept cannot be attached";
  if (set_new == kOk && global) {
    std::int32_t value = 0, type = 0;
    EXPECT_EQ(variables::read_as_integer(rt.store, kUnit, "NEWONE", value, type), kOk);
    EXPECT_EQ(value, 42);
  }
  EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
  // No file but the store's own was made.
  EXPECT_FALSE(host.fs.exists(""));
  EXPECT_EQ(host.fs.paths(), std::vector<std::string>{kFile});
}

INSTANTIATE_TEST_SUITE_P(Hostile, CorruptStoreTest, ::testing::ValuesIn(hostile_stores()));

// An entry whose elements would run into the next entry, or past the end
// of its region, is refused (85) at its first use, before any byte is
// written: the file and the entry after it stay as they were.
TEST(CraftedEntries, AnEntryOverlappingTheNextOrRunningPastTheFileIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    int kind;
    std::int32_t count;
    const char* element;
    bool text;
  };
  const Case cases[] = {
      {"a character array claiming 32767 elements", 28, 32767, "X(1)", true},
      {"a character array claiming two elements where one lies", 28, 2, "X(2)", true},
      {"an integer array claiming more than its slot", 23, 9, "X(9)", false},
      {"a double array claiming 32767 elements", 26, 32767, "X(1)", false},
      {"a character scalar claiming two texts", 18, 2, "X", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // X's entry at slot 1 and the slots its one element needs, then Y.
    const std::int32_t x_slots = c.kind == 23 ? 2 : c.kind == 26 ? 2 : 5;
    EntrySpec x;
    x.kind = c.kind;
    x.count_low = static_cast<std::uint8_t>(c.count % 256);
    x.count_high = static_cast<std::uint8_t>(c.count / 256);
    x.name = "X";
    x.next = 1 + x_slots;
    std::vector<std::string> slots = {header_slot(global_header(x.next + 1, x.next, 1)), entry_slot(x)};
    for (std::int32_t i = 1; i < x_slots; ++i) slots.push_back(std::string(32, ' '));
    slots.push_back(entry_slot(scalar("Y", 1, x.next + 1, 77)));
    const std::string image = records_from(0, slots);
    MemoryHost host;
    host.fs.put(kFile, image);
    Runtime& rt = host.runtime;
    ASSERT_EQ(rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0), kOk);
    ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
    const Status set = c.text ? variables::set_characters(rt.store, kUnit, c.element, "overwrites Y")
                              : variables::set_number(rt.store, kUnit, c.element, values::TypedValue::integer(1));
    EXPECT_EQ(set, statuses::kStoreDamaged);
    std::int32_t value = 0, type = 0;
    EXPECT_EQ(variables::read_as_integer(rt.store, kUnit, "Y", value, type), kOk);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(rt.store.detach(kUnit, 1), kOk);
    const auto after = host.fs.contents(kFile);
    EXPECT_EQ(std::string(after.begin() + kSlotBytes, after.end()), image.substr(kSlotBytes))
        << "a slot past the header was written";
  }
}

}  // namespace
}  // namespace qv::reliability
