// The name index against the plain walk: random sequences of declarations,
// assignments, element writes, blocks (entered, left, and left to level 0
// for a global assignment), lookups, corrupted slots, detaching and
// attaching again in mode 2, and switching between two stores, run once on
// a store that answers from the index and once on one that walks every
// time. Both must give every status, every entry and slot found, and every
// byte of their files alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "store/store.h"
#include "store/store_header.h"

namespace qv::store {
namespace {

using channels::testing::ScratchDir;
using channels::testing::write_file;

constexpr std::int32_t kUnits[2] = {21, 22};
constexpr int kIntegerScalar = 13;
constexpr int kIntegerArray = 23;
constexpr int kCharacterScalarKind = 18;

// One store under test: its own unit table on the platform's files (so
// the record cache takes part), with the index on or off.
struct Side {
  std::string paths[2];
  channels::UnitTable units;
  Store store{units};
  std::int32_t current = 0;  // index into kUnits

  Side(const ScratchDir& dir, const std::string& prefix, bool indexed) {
    CacheOptions options;
    options.name_index = options.remembered_answers = indexed;
    store.set_cache_options(options);
    for (int k = 0; k < 2; ++k) paths[k] = dir.file(prefix + std::to_string(k));
  }
};

// What one operation gave on one side, compared between the sides.
struct Outcome {
  std::vector<Status> statuses;
  std::vector<std::int32_t> slots;
  std::vector<std::string> bytes;
  bool operator==(const Outcome&) const = default;
};

// A file's bytes, read in one piece.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string text_of(const Slot& s) { return {reinterpret_cast<const char*>(s.data()), s.size()}; }

class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : random_(seed) {}

  // Draws the next operation; apply() runs the same one on either side.
  void draw() {
    op_ = pick(100);
    // Appended rather than "N" + ...: GCC 12 gives a false -Wrestrict for
    // a literal added to a temporary string.
    name_ = pick(12) == 0 ? Name::blank() : Name::from(std::string("N").append(std::to_string(pick(24))));
    value_ = static_cast<std::int32_t>(random_());
    count_ = 1 + pick(20);
    index_ = pick(22);
    slot_ = static_cast<std::int32_t>(pick(4)) == 0 ? kFirstGlobalSlot + pick(40) : 64 + pick(200);
    for (auto& b : junk_.bytes) b = static_cast<std::uint8_t>(random_());
    junk_kind_ = pick(4);
    link_ = static_cast<std::int32_t>(pick(300));
  }

  // The operation, on one side.
  Outcome apply(Side& side) const {
    Outcome o;
    Store& st = side.store;
    auto find = [&](const Name& n) {
      Entry e;
      std::int32_t slot = -7;
      const Status s = st.find_entry(n, e, slot);
      o.statuses.push_back(s);
      if (s == kOk) {
        o.slots.push_back(slot);
        o.bytes.push_back(text_of(e.slot));
      }
      return std::pair{s, std::pair{e, slot}};
    };
    auto assign = [&] {
      auto [s, found] = find(name_);
      auto [entry, slot] = found;
      if (s == kNotFound) {
        Entry fresh;
        std::int32_t at = 0;
        Status c = st.create_scalar_entry(name_, fresh, kIntegerScalar, at);
        o.statuses.push_back(c);
        if (c == kOk) o.statuses.push_back(st.store_scalar_value(fresh, values::TypedValue::integer(value_).bytes, at));
      } else if (s == kOk && entry.kind() == kIntegerScalar) {
        o.statuses.push_back(st.store_scalar_value(entry, values::TypedValue::integer(value_).bytes, slot));
      }
    };
    if (op_ < 30) {
      find(name_);
    } else if (op_ < 50) {
      assign();
    } else if (op_ < 56) {
      // A global assignment made while blocks are open.
      const std::int32_t level = st.header().block_level;
      st.set_block_level(0);
      assign();
      st.set_block_level(level);
    } else if (op_ < 64) {
      auto [s, found] = find(name_);
      if (s == kNotFound) {
        std::int32_t at = 0;
        const int kind = op_ % 2 == 0 ? kIntegerArray : kCharacterScalarKind;
        o.statuses.push_back(st.create_data_entry(name_, kind, kind == kIntegerArray ? count_ : 1, at));
      }
    } else if (op_ < 70) {
      auto [s, found] = find(name_);
      auto [entry, slot] = found;
      if (s == kOk && entry.kind() == kIntegerArray && index_ >= 1 && index_ <= entry_count(entry)) {
        FixedBytes<4> v;
        store_i32(v.data(), value_);
        o.statuses.push_back(st.write_element4(slot + 1, index_, v));
      }
    } else if (op_ < 80) {
      o.statuses.push_back(st.enter_block());
    } else if (op_ < 89) {
      o.statuses.push_back(st.leave_block());
    } else if (op_ < 93) {
      // A slot overwritten: junk, or an entry whose name or link was changed.
      Slot image = junk_;
      Slot read;
      if (junk_kind_ > 0 && st.read_slot(read, slot_) == kOk) {
        image = read;
        if (junk_kind_ == 1) store_i32(image.data() + entry_field::kNext, link_);
        if (junk_kind_ == 2) image[entry_field::kName] = static_cast<std::uint8_t>('N');
        if (junk_kind_ == 3) image[entry_field::kValue] ^= 1;  // a value only: the walk is the same
      }
      o.statuses.push_back(st.write_slot(image, slot_));
    } else if (op_ < 95) {
      // Detach keeping the store, open and attach it again.
      const std::int32_t unit = kUnits[side.current];
      o.statuses.push_back(st.detach(unit, 1));
      o.bytes.push_back(read_file(side.paths[side.current]));
      o.statuses.push_back(side.units.open(unit, side.paths[side.current], channels::kStoreRecordLength, 0, 0));
      o.statuses.push_back(st.attach(unit, 2));
    } else {
      side.current = 1 - side.current;
      o.statuses.push_back(st.make_store_current(kUnits[side.current]));
    }
    return o;
  }

  std::string describe() const { return "op " + std::to_string(op_) + " name '" + std::string(name_.view()) + "'"; }

 private:
  std::uint32_t pick(std::uint32_t n) { return random_() % n; }

  std::mt19937 random_;
  std::uint32_t op_ = 0;
  Name name_ = Name::blank();
  std::int32_t value_ = 0, count_ = 1, index_ = 1, slot_ = 1, link_ = 0;
  Slot junk_ = Slot::blank();
  std::uint32_t junk_kind_ = 0;
};

// A store file holding only a header whose block region starts at slot 64,
// so that blocks, full global regions and corrupt slots stay in few records.
void write_small_store(const std::string& path) {
  StoreHeader h;
  h.block_base = 64;
  h.block_free = 64;
  h.highest_record = 1;
  std::string record(kRecordSize, ' ');
  const Slot image = header_image(h);
  record.replace(0, kSlotSize, text_of(image));
  write_file(path, record);
}

TEST(NameIndexDifferential, IndexAndWalkAgreeOnEveryStatusAndByte) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchDir dir;
    Side indexed(dir, "indexed", true);
    Side walked(dir, "walked", false);
    for (Side* side : {&indexed, &walked}) {
      for (int k = 0; k < 2; ++k) {
        // Most runs start from a small mode-2 store; some from a new one.
        const bool small = seed % 10 != 0;
        if (small) write_small_store(side->paths[k]);
        ASSERT_EQ(side->units.open(kUnits[k], side->paths[k], channels::kStoreRecordLength, small ? 0 : 3, 0), kOk);
        ASSERT_EQ(side->store.attach(kUnits[k], small ? 2 : 1), kOk);
      }
      ASSERT_EQ(side->store.make_store_current(kUnits[0]), kOk);
    }
    Sequence sequence(seed);
    for (int step = 0; step < 1200; ++step) {
      sequence.draw();
      const Outcome a = sequence.apply(indexed);
      const Outcome b = sequence.apply(walked);
      ASSERT_EQ(a, b) << "step " << step << ", " << sequence.describe();
    }
    for (Side* side : {&indexed, &walked}) {
      for (int k = 0; k < 2; ++k) side->store.detach(kUnits[k], 1);
    }
    for (int k = 0; k < 2; ++k) ASSERT_EQ(read_file(indexed.paths[k]), read_file(walked.paths[k])) << "store " << k;
  }
}

}  // namespace
}  // namespace qv::store
