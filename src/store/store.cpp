// The Store object and the slots of the current store.
#include "store/store.h"

namespace qv::store {

// No store attached and none current; the buffers are empty.
Store::Store(channels::UnitTable& units) : units_(units) {}

Status Store::read_slot(Slot& out, std::int32_t slot) { return cache_.read_slot(out, slot); }

// The name index sees every slot written through here: a write that
// failed forgets it, and one that changed more than value bytes is shown
// to it. Most writes change value bytes alone in a page (a value, or a
// block's temporary made again where the last pass left it), and go
// straight into it.
Status Store::write_slot(const Slot& in, std::int32_t slot) {
  if (cache_.write_value_bytes(in, slot)) return kOk;
  const std::uint64_t before = cache_.changes();
  const Status s = cache_.write_slot(in, slot);
  if (s != kOk) {
    index_.forget();
  } else if (cache_.changes() != before && slot >= 0) {
    index_.slot_written(slot, in);
  }
  return s;
}

}  // namespace qv::store
