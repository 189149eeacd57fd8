// Attached stores: the table of four, the switch that makes a store
// current, attaching a new or existing store and detaching one.
#include "store/attached_stores.h"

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
// attached elsewhere (kAttachedElsewhere) is left as it is. After a failed mode-2
// attach no store is current, so the next operation reloads its own header
// and points record I/O back at its own unit. A store whose file is open
// read-only is attached read-only: it is read as ever, and every write is
// refused.
Status Store::attach(std::int32_t unit, std::int32_t mode) {
  if (mode != kAttachNew && mode != kAttachExisting) return kBadAttachMode;
  if (stores_.find(unit) != kNoPosition) return kAlreadyAttached;
  const int p = stores_.free_position();
  if (p == kNoPosition) return kNoFreePosition;
  // One writer per store file: its lock is held for as long as the store
  // stays attached, and goes when the unit is closed at the detach.
  if (Status s = units_.lock(unit); s != kOk) return s;
  if (Status s = save_current_store(unit); s != kOk) {
    units_.unlock(unit);
    return s;
  }
  // Pages left by an earlier store on the unit are not this store's.
  cache_.release(unit);
  cache_.set_unit(unit);
  Slot image = Slot::blank();
  if (mode == kAttachNew) {
    header_ = StoreHeader{};
  } else {
    const bool readable = cache_.read_slot(image, kHeaderSlot) == kOk;
    const StoreHeader header = parse_header(image);
    std::uint64_t bytes = 0;
    if (!readable || !header_is_consistent(header) || units_.file_size(unit, bytes) != kOk ||
        !header_fits_file(header, bytes / kRecordSize)) {
      leave_no_store_current();
      cache_.release(unit);
      units_.unlock(unit);
      return kNoStoreHeader;
    }
    header_ = header;
  }
  stores_.occupy(p, unit, image);
  stores_.set_current(p);
  cache_.set_read_only(units_.read_only(unit));
  lookup_.clear();
  cache_.count_change();
  return kOk;
}

// Writes the header into slot 0 behind all other pending data: every page
// but record 1's goes out in record order, a sync makes the data durable,
// then record 1 is written and synced. Stops at the first failure, leaving
// the header on disk as it was. A store marked failed by an earlier write
// does not write its header. After any failure every page is written once
// more under the old header (the one the attach read), so that a record
// whose write broke off part-way is whole again where the disk allows:
// the file then holds the old header over records of this session, which
// can only give the old variables values they were given later. A
// read-only store writes nothing and succeeds only when its header is the
// one its attach read.
Status Store::write_header_durably(const Slot& image, const Slot& attached) {
  if (cache_.read_only()) return image == attached ? kOk : kReadOnlyStore;
  const Status s = cache_.failed() ? kWriteFailed : write_new_header(image);
  if (s == kWriteFailed) cache_.write_pages_again(attached);
  return s;
}

// The writes of write_header_durably in their order.
Status Store::write_new_header(const Slot& image) {
  if (Status s = write_slot(image, kHeaderSlot); s != kOk) return s;
  if (Status s = cache_.write_pages(true); s != kOk) return s;
  if (Status s = cache_.sync(); s != kOk) return s;
  if (Status s = cache_.write_first_record(); s != kOk) return s;
  return cache_.sync();
}

// Detaches by where the unit is attached, then closes the unit (keeping
// the file in modes 1 and 3, deleting it in mode 2). A record write or sync
// that fails in mode 1, or an earlier failed write of this store's pages,
// gives kWriteFailed, which outranks a failing close (81); the store is
// detached in every case, and its pages go with it.
Status Store::detach(std::int32_t unit, std::int32_t mode) {
  if (unit == 0) return kOk;
  if (mode != kDetachKeep && mode != kDetachDelete && mode != kDetachAbandon) return kBadDetachMode;
  Status status = kOk;
  const int p = stores_.find(unit);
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
