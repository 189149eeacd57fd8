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
  Slot read;
  while (free != base) {
    const std::uint8_t* bytes = last > 0 ? cache_.buffered_slot(last) : nullptr;
    if (bytes == nullptr) {
      if (Status s = cache_.read_slot(read, last); s != kOk) return s;
      bytes = read.data();
    }
    if (bytes[entry_field::kLevel] <= level) break;
    if (last == base) {
      last = 0;
      free = base;
      break;
    }
    const std::int32_t previous = load_i32(bytes + entry_field::kPrevious);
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
