// The Store object and the slots of the current store.
#include "store/store.h"

namespace qv::store {

// No store attached and none current; the buffers are empty.
Store::Store(channels::UnitTable& units) : units_(units) { cache_.set_name_index(&index_); }

Status Store::read_slot(Slot& out, std::int32_t slot) { return cache_.read_slot(out, slot); }

Status Store::write_slot(const Slot& in, std::int32_t slot) { return cache_.write_slot(in, slot); }

}  // namespace qv::store
