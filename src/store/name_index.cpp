// The name index: the chains of both regions as the walk reads them.
#include "store/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv::store {
namespace {

// Smallest table, and the load above which it doubles (used * 2 > cells):
// at most half full, a probe rarely passes two cells.
constexpr std::size_t kFirstCells = 64;
constexpr std::size_t kLoadNumerator = 1;
constexpr std::size_t kLoadDenominator = 2;

// A tag: the top kHashBits bits of the hash, then the last character's code.
constexpr unsigned kCodeBits = 8;
constexpr std::uint32_t kCodeMask = (1u << kCodeBits) - 1;
constexpr unsigned kHashBits = 32 - kCodeBits;
constexpr unsigned kHashShift = 64 - kHashBits;

// The 12 bytes folded into one word and multiplied: the product's top
// bits depend on every bit of the bytes hashed.
std::uint64_t hash_of(std::uint64_t head, std::uint32_t tail) {
  return (head ^ (std::uint64_t{tail} << 32 | tail)) * 0x9E3779B97F4A7C15ull;
}

// Blanks the last character other than a blank of a name held as its
// first 8 bytes (head) and last 4 (tail), as they lie in memory, and gives
// that character's code (a blank for an all-blank name).
std::uint8_t take_last_character(std::uint64_t& head, std::uint32_t& tail) {
  constexpr std::uint32_t kBlankTail = 0x20202020u;
  constexpr std::uint64_t kBlankHead = 0x2020202020202020ull;
  if constexpr (std::endian::native == std::endian::little) {
    // The byte at the highest address is the most significant one.
    if (const std::uint32_t x = tail ^ kBlankTail; x != 0) {
      const int shift = (31 - std::countl_zero(x)) & ~7;
      const auto code = static_cast<std::uint8_t>(tail >> shift);
      tail ^= static_cast<std::uint32_t>(code ^ ' ') << shift;
      return code;
    }
    if (const std::uint64_t x = head ^ kBlankHead; x != 0) {
      const int shift = (63 - std::countl_zero(x)) & ~7;
      const auto code = static_cast<std::uint8_t>(head >> shift);
      head ^= static_cast<std::uint64_t>(code ^ ' ') << shift;
      return code;
    }
    return ' ';
  } else {
    // Elsewhere the last byte of the tail stands for the last character:
    // a family of names shorter than 12 characters then shares no home
    // run, which costs only what an ordinary hash costs.
    const auto code = static_cast<std::uint8_t>(tail);
    tail = (tail & ~0xFFu) | ' ';
    return code;
  }
}

}  // namespace

// A name's home is the hash of the name with its last character blanked,
// moved on by that character's code: the names of one family, that differ
// only in their last character (V0000001, V0000002, ...), have homes side
// by side, so a host that goes through such a family in order reads the
// table in order, several names to a cache line, rather than a line (most
// often one far from any cache) per name. Names of different families
// still have homes from every bit of their other characters.
std::uint32_t NameTable::tag_of(const Name& name) {
  std::uint64_t head = 0;
  std::uint32_t tail = 0;
  static_assert(sizeof head + sizeof tail == Name::size());
  std::memcpy(&head, name.chars.data(), sizeof head);
  std::memcpy(&tail, name.chars.data() + sizeof head, sizeof tail);
  const std::uint8_t code = take_last_character(head, tail);
  return static_cast<std::uint32_t>(hash_of(head, tail) >> kHashShift) << kCodeBits | code;
}

// The hash part, put at the top of a word, numbers the cells from its top
// bits; a table of more than 2^24 cells spreads the homes over it.
std::size_t NameTable::home(std::uint32_t tag) const {
  const std::uint64_t hashed = std::uint64_t{tag >> kCodeBits} << (64 - kHashBits);
  return (static_cast<std::size_t>(hashed >> (64 - bits_)) + (tag & kCodeMask)) & (cells_.size() - 1);
}

NameTable::Probe::Probe(const NameTable& table, std::uint32_t tag)
    : table_(&table), tag_(tag), cell_(table.cells_.empty() ? 0 : table.home(tag)) {}

// Moving a cell needs only its tag, never its name.
void NameTable::make_room() {
  if ((used_ + 1) * kLoadDenominator <= cells_.size() * kLoadNumerator) return;
  std::vector<Cell> old = std::move(cells_);
  cells_.assign(old.empty() ? kFirstCells : old.size() * 2, Cell{});
  bits_ = static_cast<unsigned>(std::countr_zero(cells_.size()));
  ++version_;
  const std::size_t mask = cells_.size() - 1;
  for (const Cell& c : old) {
    if (c.slot == 0) continue;
    std::size_t i = home(c.tag);
    while (cells_[i].slot != 0) i = (i + 1) & mask;
    cells_[i] = c;
  }
}

void NameTable::place(std::size_t cell, std::uint32_t tag, std::int32_t slot) {
  cells_[cell] = Cell{tag, slot};
  ++used_;
  ++version_;
}

// Backward-shift deletion keeps every probe sequence unbroken.
void NameTable::erase(const Name& name, std::int32_t slot) {
  if (cells_.empty()) return;
  const std::uint32_t tag = tag_of(name);
  const std::size_t mask = cells_.size() - 1;
  std::size_t i = home(tag);
  for (;; i = (i + 1) & mask) {
    if (cells_[i].slot == 0) return;
    if (cells_[i].tag == tag && cells_[i].slot == slot) break;
  }
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & mask; cells_[j].slot != 0; j = (j + 1) & mask) {
    const std::size_t h = home(cells_[j].tag);
    // The cell at j may move into the hole when its home does not lie
    // cyclically in (hole, j].
    const bool stays = hole <= j ? (h > hole && h <= j) : (h > hole || h <= j);
    if (!stays) {
      cells_[hole] = cells_[j];
      hole = j;
    }
  }
  cells_[hole] = Cell{};
  --used_;
  ++version_;
}

void NameTable::clear() {
  cells_.clear();
  used_ = 0;
  bits_ = 0;
  ++version_;
}

void RegionIndex::clear() {
  built_ = false;
  chain_.clear();
  names_.clear();
  next_expected_ = kNoSlot;
}

void RegionIndex::begin(std::int32_t first) {
  clear();
  first_ = first;
}

// Slots come in ascending order: the walk follows only upward links, and
// an appended entry lies at the end of the region.
void RegionIndex::add(std::int32_t slot, const Name& name, std::int32_t next) {
  chain_.push_back({slot, next, name});
  names_.insert_first(name, slot, [&](std::int32_t s) { return bears(s, name); });
}

void RegionIndex::finish(std::int32_t next_expected) {
  next_expected_ = next_expected;
  built_ = true;
}

// The walk goes on from the last entry to the new one exactly when the
// last entry's link is the old region end, which is the new entry's slot.
void RegionIndex::appended(std::int32_t slot, const Name& name, std::int32_t next) {
  if (!built_ || slot != next_expected_) return;
  add(slot, name, next);
  next_expected_ = next;
}

// A binary search of the chain, which is in ascending slot order.
std::int32_t RegionIndex::position_of(std::int32_t slot) const {
  if (chain_.empty() || slot < chain_.front().slot || slot > chain_.back().slot) return -1;
  const auto it = std::lower_bound(chain_.begin(), chain_.end(), slot,
                                   [](const Link& link, std::int32_t s) { return link.slot < s; });
  return it != chain_.end() && it->slot == slot ? static_cast<std::int32_t>(it - chain_.begin()) : -1;
}

bool RegionIndex::bears(std::int32_t slot, const Name& name) const {
  const std::int32_t p = position_of(slot);
  return p >= 0 && chain_[static_cast<std::size_t>(p)].name == name;
}

void RegionIndex::slot_written(std::int32_t slot, const Slot& image) {
  if (!built_) return;
  const std::int32_t p = position_of(slot);
  if (p < 0) return;
  const Link& link = chain_[static_cast<std::size_t>(p)];
  if (!store::same_name(image.data() + entry_field::kName, link.name.chars.data()) || load_i32(image.data() + entry_field::kNext) != link.next) clear();
}

// The walk now ends where the new last entry's link meets the new region
// end; a link that passes it would make the walk fail, which the index
// does not keep.
void RegionIndex::truncate(std::int32_t first, std::int32_t region_free) {
  if (!built_ || first != first_) return clear();
  while (!chain_.empty() && chain_.back().slot >= region_free) {
    const Link& last = chain_.back();
    names_.erase(last.name, last.slot);
    chain_.pop_back();
  }
  if (chain_.empty()) {
    if (region_free != first) return clear();
    next_expected_ = first;
    return;
  }
  const std::int32_t link = chain_.back().next;
  if (link == region_free) {
    next_expected_ = region_free;
  } else if (link == 0) {
    next_expected_ = kNoSlot;
  } else {
    clear();
  }
}

}  // namespace qv::store
