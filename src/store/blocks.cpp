// Block scopes: entering raises the block level; leaving releases the
// block region's newest entries down to those of the new level.
#include "store/store.h"
#include "store/store_header.h"

namespace qv::store {

// At level 0 there is no block to leave and the store stays as it is.
// Leaving level 1 empties the block region at once; a deeper level walks
// back from the newest entry along the previous-entry links. An entry that
// cannot be read, or a link that does not go back or leaves the region,
// fails the leaving with its status and leaves the block open, its level
// and region as they were: lowering the level while keeping entries that
// the walk could not release would make the closed block's variables
// findable in the block around it.
// Nothing is written, and no kept answer needs to be told: those in the
// block region at or past its new end do not stand while it ends there
// (invariant 5d). A failed leaving changes nothing.
Status Store::leave_block_with_entries() {
  const std::int32_t end = header_.block_free;
  const Status s = release_block_entries();
  if (header_.block_free != end) index_.block.truncate(header_.block_base, header_.block_free);
  return s;
}

// The level byte and previous-entry link of the entry at slot, read from
// the file; out of the walk's way, which finds its entries in pages.
Status Store::read_level_and_link(std::int32_t slot, std::uint8_t& level, std::int32_t& previous) {
  Slot read;
  if (Status s = cache_.read_slot(read, slot); s != kOk) return s;
  level = read[entry_field::kLevel];
  previous = load_i32(read.data() + entry_field::kPrevious);
  return kOk;
}

// The levels and the block region as leaving one block leaves them. The
// walk reads each entry's level byte and previous-entry link where the
// pager holds the record, and asks read_slot only otherwise; the header
// changes only once the walk has succeeded.
Status Store::release_block_entries() {
  if (header_.block_level <= 0) return kOk;
  if (header_.block_level == 1) {
    header_.block_free = header_.block_base;
    header_.block_last = 0;
    header_.block_level = 0;
    return kOk;
  }
  const std::int32_t level = header_.block_level - 1;
  const std::int32_t base = header_.block_base;
  std::int32_t free = header_.block_free;
  std::int32_t last = header_.block_last;
  while (free != base) {
    std::uint8_t entry_level = 0;
    std::int32_t previous = 0;
    if (const std::uint8_t* bytes = last > 0 ? cache_.buffered_slot(last) : nullptr) {
      entry_level = bytes[entry_field::kLevel];
      previous = load_i32(bytes + entry_field::kPrevious);
    } else if (Status s = read_level_and_link(last, entry_level, previous); s != kOk) {
      return s;
    }
    if (entry_level <= level) break;
    if (last == base) {
      last = 0;
      free = base;
      break;
    }
    if (previous < base || previous >= last) return kNotFound;
    free = last;
    last = previous;
  }
  header_.block_free = free;
  header_.block_last = last;
  header_.block_level = level;
  return kOk;
}

}  // namespace qv::store
