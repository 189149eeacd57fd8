// The name index of the directory: for each region, the entries that the
// walk of find_entry reads, in the order it reads them, and the first slot
// that bears each name. It answers a lookup without the walk and gives
// exactly what the walk gives: it is built by the walk itself, grows when
// the region grows the way the walk would follow, shrinks with the block
// region, and is forgotten whenever anything else could change what the
// walk reads (a chain entry's name or link rewritten, pending records lost,
// another store made current).
#pragma once

#include <cstdint>
#include <vector>

#include "common/fixed_text.h"
#include "store/entry.h"

namespace qv::store {

// Names to slots by open addressing; slot 0 marks a free cell (no entry
// lies in slot 0, the header's).
class NameTable {
 public:
  // The slot kept for the name, 0 when none.
  std::int32_t find(const Name& name) const;
  // Keeps the name's first slot: an existing one stays.
  void insert_first(const Name& name, std::int32_t slot);
  // Removes the name when its kept slot is this one.
  void erase(const Name& name, std::int32_t slot);
  void clear();

 private:
  // A name as three 4-character words, compared as integers; words of 4
  // bytes keep a cell at 16 bytes, four to a cache line.
  struct Key {
    std::uint32_t words[3] = {0, 0, 0};
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Cell {
    Key key;
    std::int32_t slot = 0;
  };
  static_assert(sizeof(Cell) == 16);
  static Key key_of(const Name& name);
  std::size_t home(const Key& key) const;
  void insert_key(const Key& key, std::int32_t slot);
  void grow();

  std::vector<Cell> cells_;
  std::size_t used_ = 0;
  // 64 less the bits that number the cells: a hash shifted right by it
  // gives a cell from the hash's top bits.
  unsigned shift_ = 64;
};

// One region's chain as the walk reads it.
class RegionIndex {
 public:
  // No region has this slot: an appended entry can never be the next.
  static constexpr std::int32_t kNoSlot = -1;

  bool built() const { return built_; }
  void clear();

  // A build from the region's first slot: add every entry the walk reads,
  // then finish with the slot an entry appended to the region must have
  // for the walk to reach it (kNoSlot when none would be reached).
  void begin(std::int32_t first);
  void add(std::int32_t slot, const Name& name, std::int32_t next);
  void finish(std::int32_t next_expected);

  // The first slot of the chain bearing the name, 0 when none does.
  std::int32_t find(const Name& name) const { return names_.find(name); }

  // The region took a new entry at slot, the region now ending before
  // next; it joins the chain when the walk would follow to it.
  void appended(std::int32_t slot, const Name& name, std::int32_t next);

  // A slot was written: the index is forgotten when the slot is an entry
  // of the chain and its name or next-slot link changed.
  void slot_written(std::int32_t slot, const Slot& image);

  // The region now ends before region_free (blocks were left): entries at
  // or above it leave the chain; first is the region's first slot.
  void truncate(std::int32_t first, std::int32_t region_free);

 private:
  struct Link {
    std::int32_t slot;
    std::int32_t next;
    Name name;
  };
  // The chain position of an entry slot, -1 when the slot is none.
  std::int32_t position_of(std::int32_t slot) const;

  bool built_ = false;
  std::int32_t first_ = 0;
  std::int32_t next_expected_ = kNoSlot;
  // In ascending slot order, as every link the walk follows leads upward;
  // kept by entry, never by slot, so that a chain whose links leap far
  // (a damaged file) costs no more memory than its entries.
  std::vector<Link> chain_;
  NameTable names_;
};

// Both regions' indexes of the current store.
struct NameIndex {
  RegionIndex global;
  RegionIndex block;

  void slot_written(std::int32_t slot, const Slot& image) {
    global.slot_written(slot, image);
    block.slot_written(slot, image);
  }
  void forget() {
    global.clear();
    block.clear();
  }
};

}  // namespace qv::store
