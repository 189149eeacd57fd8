// Attached stores: the table of four, the switch that makes a store
// current, attaching a new or existing store and detaching one.
#include "store/attached_stores.h"

#include <algorithm>

#include "store/store.h"
#include "store/store_header.h"

namespace qv::store {
namespace {

constexpr std::int32_t kAttachNew = 1;
constexpr std::int32_t kAttachExisting = 2;

constexpr std::int32_t kDetachKeep = 1;     // write header and pending data, keep the file
constexpr std::int32_t kDetachDelete = 2;   // delete the file
constexpr std::int32_t kDetachAbandon = 3;  // keep the file, write nothing

}  // namespace

// The first position holding the unit.
int AttachedStores::find(std::int32_t unit) const {
  for (int p = 1; p <= kMaxAttachedStores; ++p) {
    if (at(p).unit == unit) return p;
  }
  return kNoPosition;
}

// Drops the current store's pages unwritten and forgets the read buffer.
void Store::leave_no_store_current() {
  Slot ignored = Slot::blank();
  cache_.drop_pages();
  cache_.read_slot(ignored, kBufferSlot);
  stores_.set_current(kNoPosition);
  index_.forget();
  cache_.count_change();
}

// Saves the current store's header, forgets the read buffer and names the
// new unit. Nothing is written: each store's changed records stay in its
// own pages until its mode-1 detach.
Status Store::save_current_store(std::int32_t unit) {
  if (const int p = stores_.current(); p != kNoPosition) {
    Slot ignored = Slot::blank();
    cache_.read_slot(ignored, kBufferSlot);
    stores_.at(p).saved_header = header_image(header_);
  }
  // The index follows the current store only.
  index_.forget();
  cache_.count_change();
  cache_.set_unit(unit);
  return kOk;
}

// 84 when the unit is not attached.
Status Store::switch_current_store(std::int32_t unit) {
  const int current = stores_.current();
  if (current != kNoPosition && stores_.at(current).unit == unit) return kOk;
  const int p = unit == 0 ? kNoPosition : stores_.find(unit);
  if (p == kNoPosition) return kNotAttached;
  if (Status s = save_current_store(unit); s != kOk) return s;
  header_ = parse_header(stores_.at(p).saved_header);
  stores_.set_current(p);
  cache_.count_change();
  return kOk;
}

// Mode 1 starts an empty store over whatever the file holds (its records
// count as absent); mode 2 takes the header from slot 0 and attaches
// nothing when it is missing, blank, inconsistent or claims more of the
// file than there is. Either mode first takes the file's lock, and a file
// attached elsewhere (kAttachedElsewhere) is left as it is; then it makes
// sure the file's name still leads to it (kStoreMoved), and finishes the
// journal of an earlier detach (the pager's P6) before anything is read.
// After a failed attach no store is current, so the next operation
// reloads its own header and points record I/O back at its own unit. A
// store whose file is open read-only is attached read-only: it is read as
// ever, and every write is refused. What the file holds as committed, a
// consistent header that fits it or nothing, is what the pager keeps from
// being overwritten until the next commit (P2); in mode 1 too, so that a
// new store over an old one replaces it whole or not at all.
Status Store::attach(std::int32_t unit, std::int32_t mode) {
  if (mode != kAttachNew && mode != kAttachExisting) return kBadAttachMode;
  if (stores_.find(unit) != kNoPosition) return kAlreadyAttached;
  const int p = stores_.free_position();
  if (p == kNoPosition) return kNoFreePosition;
  // One writer per store file: its lock is held for as long as the store
  // stays attached, and goes when the unit is closed at the detach.
  if (Status s = units_.lock(unit); s != kOk) return s;
  if (!units_.name_leads_to_file(unit)) {
    units_.unlock(unit);
    return kStoreMoved;
  }
  if (Status s = save_current_store(unit); s != kOk) {
    units_.unlock(unit);
    return s;
  }
  // Pages left by an earlier store on the unit are not this store's.
  cache_.release(unit);
  cache_.set_unit(unit);
  auto refuse = [&](Status s) {
    leave_no_store_current();
    cache_.release(unit);
    units_.unlock(unit);
    return s;
  };
  if (Status s = cache_.recover(units_.read_only(unit)); s != kOk) return refuse(s);
  Slot image = Slot::blank();
  const bool readable = cache_.read_slot(image, kHeaderSlot) == kOk;
  const StoreHeader header = parse_header(image);
  std::uint64_t bytes = 0;
  const bool sized = units_.file_size(unit, bytes) == kOk;
  const std::uint64_t records = std::max<std::uint64_t>(bytes / kRecordSize, cache_.served_top());
  const bool valid = readable && header_is_consistent(header) && sized && header_fits_file(header, records);
  if (mode == kAttachNew) {
    header_ = StoreHeader{};
    // A file that cannot be told is kept whole as committed.
    cache_.set_committed(valid ? header.highest_record
                               : static_cast<std::int32_t>(std::min<std::uint64_t>(records, kMaxSlot)),
                         image);
    image = Slot::blank();
    // The file's records count as absent: the one read is forgotten.
    Slot ignored = Slot::blank();
    cache_.read_slot(ignored, kBufferSlot);
  } else {
    if (!valid) return refuse(kNoStoreHeader);
    header_ = header;
    cache_.set_committed(header.highest_record, image);
  }
  stores_.occupy(p, unit, image);
  stores_.set_current(p);
  cache_.set_read_only(units_.read_only(unit));
  lookup_.clear();
  cache_.count_change();
  return kOk;
}

// Commits the header image with all pending data through the pager (its
// P3 and P4): after kOk the file holds the new state, after any failure
// the committed one. A store marked failed by an earlier write commits
// nothing. A read-only store writes nothing and succeeds only when its
// header is the one its attach read; a store inherited across a fork
// commits nothing (kForkedStore).
Status Store::write_header_durably(const Slot& image, const Slot& attached) {
  if (cache_.read_only()) return image == attached ? kOk : kReadOnlyStore;
  if (cache_.forked()) return kForkedStore;
  if (cache_.failed()) return kWriteFailed;
  if (Status s = write_slot(image, kHeaderSlot); s != kOk) return s;
  return cache_.commit();
}

// Detaches by where the unit is attached, then closes the unit (keeping
// the file in modes 1 and 3, deleting it in mode 2). A record write or sync
// that fails in mode 1, or an earlier failed write of this store's pages,
// gives kWriteFailed, which outranks a failing close (81); the store is
// detached in every case, and its pages go with it. In a process forked
// after the attach, modes 1 and 2 leave the file as it is (kForkedStore),
// and the lock stays with the parent: the unit is closed, never unlocked.
Status Store::detach(std::int32_t unit, std::int32_t mode) {
  if (unit == 0) return kOk;
  if (mode != kDetachKeep && mode != kDetachDelete && mode != kDetachAbandon) return kBadDetachMode;
  Status status = kOk;
  const int p = stores_.find(unit);
  if (p != kNoPosition && mode == kDetachDelete && cache_.forked(unit)) {
    mode = kDetachAbandon;
    status = kForkedStore;
  }
  if (p != kNoPosition && p == stores_.current()) {
    // Mode 2 deletes the file and mode 3 drops the pages: neither writes.
    if (mode == kDetachKeep) status = write_header_durably(header_image(header_), stores_.at(p).attached_header);
    leave_no_store_current();
    cache_.release(unit);
    stores_.release(p);
    lookup_.clear();
  } else if (p != kNoPosition && mode == kDetachDelete) {
    cache_.release(unit);
    stores_.release(p);
    lookup_.clear();
  } else if (p != kNoPosition) {
    save_current_store(unit);
    header_ = parse_header(stores_.at(p).saved_header);
    if (mode == kDetachKeep) status = write_header_durably(stores_.at(p).saved_header, stores_.at(p).attached_header);
    leave_no_store_current();
    cache_.release(unit);
    stores_.release(p);
    lookup_.clear();
  }
  if (units_.close(unit, mode == kDetachDelete) != kOk && status == kOk) status = kCloseFailed;
  return status;
}

}  // namespace qv::store
