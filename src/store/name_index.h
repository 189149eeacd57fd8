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
#include "store/name_tag.h"

namespace qv::store {

// Names to slots by open addressing over 8-byte cells: a 32-bit tag drawn
// from the name's hash and the slot, slot 0 marking a free cell (no entry
// lies in slot 0, the header's). The table holds no names: the cells of a
// name's tag are its candidates, and the caller tells which of them bears
// the name (a tag shared by two names is rare but possible). Cells half
// the size of a name keep the table of a large store in the cache.
class NameTable {
 public:
  // The candidates of one name, in probe order; when next() gives 0 the
  // probe rests on the free cell where the name would go.
  class Probe {
   public:
    // The next slot whose cell bears the name's tag, 0 when none is left.
    std::int32_t next() {
      const std::vector<Cell>& cells = table_->cells_;
      if (cells.empty()) return 0;
      const std::size_t mask = cells.size() - 1;
      for (;; cell_ = (cell_ + 1) & mask) {
        const Cell& c = cells[cell_];
        if (c.slot == 0) return 0;
        if (c.tag == tag_) {
          cell_ = (cell_ + 1) & mask;
          return c.slot;
        }
      }
    }

   private:
    friend class NameTable;
    Probe(const NameTable& table, std::uint32_t tag)
        : table_(&table), tag_(tag), cell_(table.cells_.empty() ? 0 : table.home(tag)) {}
    const NameTable* table_;
    std::uint32_t tag_;
    std::size_t cell_;
  };

  Probe probe(const Name& name) const { return Probe(*this, tag_of(name)); }

  // The first candidate for which bears(slot) holds, 0 when none does.
  template <class Bears>
  std::int32_t find(const Name& name, Bears bears) const {
    for (Probe p = probe(name);;) {
      const std::int32_t slot = p.next();
      if (slot == 0 || bears(slot)) return slot;
    }
  }

  // Keeps where a probe for the name that found nothing came to rest, for
  // as long as the table stays as it is: a name is most often inserted
  // right after a search for it failed, and then takes that cell without
  // a second probe.
  void note_miss(const Name& name, const Probe& p) { miss_ = Miss{name, p.tag_, p.cell_, version_}; }

  // Keeps the name's first slot: a candidate that bears the name stays.
  template <class Bears>
  void insert_first(const Name& name, std::int32_t slot, Bears bears) {
    make_room();
    if (miss_.version == version_ && miss_.name == name) return place(miss_.cell, miss_.tag, slot);
    Probe p = probe(name);
    for (std::int32_t s = p.next(); s != 0; s = p.next()) {
      if (bears(s)) return;
    }
    place(p.cell_, p.tag_, slot);
  }

  // Removes the cell of the name's tag that holds this slot, if any.
  void erase(const Name& name, std::int32_t slot);
  void clear();

  // The name's tag (see name_tag.h): a cell's home follows from it alone.
  static std::uint32_t tag_of(const Name& name) { return name_tag::tag_of(name); }

 private:
  struct Cell {
    std::uint32_t tag = 0;
    std::int32_t slot = 0;
  };
  static_assert(sizeof(Cell) == 8);
  std::size_t home(std::uint32_t tag) const { return name_tag::home_of(tag, bits_); }
  // Doubles the table when one more cell would make it more than half full.
  void make_room();
  // Takes a free cell where a probe of the tag found nothing.
  void place(std::size_t cell, std::uint32_t tag, std::int32_t slot);

  struct Miss {
    Name name;
    std::uint32_t tag = 0;
    std::size_t cell = 0;
    std::uint64_t version = 0;
  };

  std::vector<Cell> cells_;
  std::size_t used_ = 0;
  // The number of bits that number the cells.
  unsigned bits_ = 0;
  // Moved on by every change of the cells; a kept miss stands only while
  // it has not moved. It starts at 1, so that no miss stands before one
  // is kept.
  std::uint64_t version_ = 1;
  Miss miss_;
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

  // A slot the index keeps for a name that no longer bears it: the index
  // no longer matches the file and the walk must answer.
  static constexpr std::int32_t kStale = -1;

  // The first slot of the chain bearing the name, 0 when none does, by the
  // entries' names as the index holds them.
  std::int32_t find(const Name& name) const {
    return names_.find(name, [&](std::int32_t slot) { return bears(slot, name); });
  }

  // The same answer, each candidate checked by bears_now(slot), which
  // reads the slot as it is now: kStale when the slot the index keeps for
  // the name bears it no more.
  template <class BearsNow>
  std::int32_t find(const Name& name, BearsNow bears_now) {
    NameTable::Probe p = names_.probe(name);
    for (std::int32_t slot = p.next(); slot != 0; slot = p.next()) {
      if (released(slot)) continue;
      if (bears_now(slot)) return slot;
      // Another name of the same tag is a candidate that does not count.
      if (bears(slot, name) || position_of(slot) < 0) return kStale;
    }
    names_.note_miss(name, p);
    return 0;
  }

  // The region took a new entry at slot, the region now ending before
  // next; it joins the chain when the walk would follow to it. The entry
  // kept aside lowest takes its place back when it is the same entry.
  void appended(std::int32_t slot, const Name& name, std::int32_t next) {
    if (!built_ || slot != next_expected_) return;
    if (live_ != chain_.size() && chain_[live_].slot == slot && chain_[live_].next == next &&
        same_name(chain_[live_].name.chars.data(), name.chars.data())) {
      ++live_;
      next_expected_ = next;
      return;
    }
    append_new(slot, name, next);
  }

  // A slot was written: the index is forgotten when the slot is an entry
  // of the chain and its name or next-slot link changed.
  void slot_written(std::int32_t slot, const Slot& image) {
    // Most writes are of values, or of a new entry past the chain's end.
    if (built_ && live_ != 0 && slot >= chain_.front().slot && slot <= chain_[live_ - 1].slot) {
      check_entry_written(slot, image);
    }
  }

  // The region now ends before region_free (blocks were left): entries at
  // or above it leave the chain; first is the region's first slot. They
  // are kept aside, their names still in the table, until an entry is
  // appended: one of the same slot, name and link (a block's temporary
  // made again at the next pass of a loop) takes its place back without
  // touching the table, any other drops them all.
  void truncate(std::int32_t first, std::int32_t region_free);

 private:
  struct Link {
    std::int32_t slot;
    std::int32_t next;
    Name name;
  };
  // appended for an entry that is not the one kept aside lowest.
  void append_new(std::int32_t slot, const Name& name, std::int32_t next);
  // slot_written for a slot within the chain's span.
  void check_entry_written(std::int32_t slot, const Slot& image);
  // Whether a slot of the table is one of the entries kept aside, which
  // all lie above the chain.
  bool released(std::int32_t slot) const { return live_ != chain_.size() && slot >= chain_[live_].slot; }
  // Takes the names of the entries kept aside out of the table.
  void drop_released();
  // The chain position of an entry slot, -1 when the slot is none.
  std::int32_t position_of(std::int32_t slot) const;
  // Whether the chain's entry at slot bears the name.
  bool bears(std::int32_t slot, const Name& name) const;

  bool built_ = false;
  std::int32_t first_ = 0;
  std::int32_t next_expected_ = kNoSlot;
  // In ascending slot order, as every link the walk follows leads upward;
  // kept by entry, never by slot, so that a chain whose links leap far
  // (a damaged file) costs no more memory than its entries. The first
  // live_ are the chain; those after them the entries truncate took off
  // it, kept aside where they lay, so that neither taking them off nor
  // putting one back moves anything.
  std::vector<Link> chain_;
  std::size_t live_ = 0;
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
