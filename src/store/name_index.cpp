// The name index: the chains of both regions as the walk reads them.
#include "store/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/limits.h"

namespace qv::store {
namespace {

// Smallest table, and the load above which it doubles (used * 2 > cells):
// at most half full, a probe rarely passes two cells.
constexpr std::size_t kFirstCells = limits::kNameIndexFirstCells;
constexpr std::size_t kLoadNumerator = 1;
constexpr std::size_t kLoadDenominator = 2;

}  // namespace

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
  live_ = 0;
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
  live_ = chain_.size();
  names_.insert_first(name, slot, [&](std::int32_t s) { return bears(s, name); });
}

void RegionIndex::finish(std::int32_t next_expected) {
  next_expected_ = next_expected;
  built_ = true;
}

// The walk goes on from the last entry to the new one exactly when the
// last entry's link is the old region end, which is the new entry's slot
// (appended tests that); the entries kept aside then go for good.
void RegionIndex::append_new(std::int32_t slot, const Name& name, std::int32_t next) {
  drop_released();
  add(slot, name, next);
  next_expected_ = next;
}

void RegionIndex::drop_released() {
  for (std::size_t i = live_; i < chain_.size(); ++i) names_.erase(chain_[i].name, chain_[i].slot);
  chain_.resize(live_);
}

// A binary search of the chain, which is in ascending slot order.
std::int32_t RegionIndex::position_of(std::int32_t slot) const {
  if (live_ == 0 || slot < chain_.front().slot || slot > chain_[live_ - 1].slot) return -1;
  const auto end = chain_.begin() + static_cast<std::ptrdiff_t>(live_);
  const auto it = std::lower_bound(chain_.begin(), end, slot,
                                   [](const Link& link, std::int32_t s) { return link.slot < s; });
  return it != end && it->slot == slot ? static_cast<std::int32_t>(it - chain_.begin()) : -1;
}

bool RegionIndex::bears(std::int32_t slot, const Name& name) const {
  const std::int32_t p = position_of(slot);
  return p >= 0 && chain_[static_cast<std::size_t>(p)].name == name;
}

void RegionIndex::check_entry_written(std::int32_t slot, const Slot& image) {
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
  while (live_ != 0 && chain_[live_ - 1].slot >= region_free) --live_;
  if (live_ == 0) {
    if (region_free != first) return clear();
    next_expected_ = first;
    return;
  }
  const std::int32_t link = chain_[live_ - 1].next;
  if (link == region_free) {
    next_expected_ = region_free;
  } else if (link == 0) {
    next_expected_ = kNoSlot;
  } else {
    clear();
  }
}

}  // namespace qv::store
