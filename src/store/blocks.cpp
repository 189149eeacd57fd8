// Block scopes: the one part of leaving a block that is kept out of the
// way of a loop's passes (the rest is inline in store.h).
#include "store/store.h"

namespace qv::store {

// The level byte and previous-entry link of the entry at slot, read from
// the file; out of the walk's way, which finds its entries in pages.
Status Store::read_level_and_link(std::int32_t slot, std::uint8_t& level, std::int32_t& previous) {
  Slot read;
  if (Status s = cache_.read_slot(read, slot); s != kOk) return s;
  level = read[entry_field::kLevel];
  previous = load_i32(read.data() + entry_field::kPrevious);
  return kOk;
}

}  // namespace qv::store
