// The pager of the attached stores: each store file seen as numbered
// 32-byte slots, eight to a 256-byte record. Records changed since they
// were last written stay in memory as pages of their store, whichever
// store is current, and go to the file together, in record order and in
// as few large writes as possible: when the store is detached in mode 1,
// when its pages pass kPendingBytes, or when slot -1 is written. A record
// that is only read is served from the pages, then from a one-record read
// buffer, then from the file. The highest-record counter keeps the file
// free of holes: before a record beyond it reaches the file, every record
// between is written blank.
//
// The pager knows nothing of names; what it tells its caller is a status
// and the count of changes() that decides whether a remembered answer
// still stands (see store.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "channels/unit_table.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "store/entry.h"

namespace qv::store {

inline constexpr std::int32_t kRecordSize = channels::kStoreRecordLength;
inline constexpr std::int32_t kSlotsPerRecord = kRecordSize / kSlotSize;
static_assert(kSlotsPerRecord * kSlotSize == kRecordSize);
using Record = FixedBytes<kRecordSize>;

// The slot number that forgets the read buffer or writes the pages out.
inline constexpr std::int32_t kBufferSlot = -1;

// The highest slot number: every slot up to it lies in a record whose
// number and byte offset fit the file interface, and region arithmetic is
// done in 64 bits against it so that it never overflows.
inline constexpr std::int32_t kMaxSlot = INT32_MAX;

// The record holding a slot (records from 1) and the slot's byte offset in it.
inline constexpr std::int32_t record_of_slot(std::int32_t slot) { return slot / kSlotsPerRecord + 1; }
inline constexpr std::int32_t offset_of_slot(std::int32_t slot) {
  return (slot % kSlotsPerRecord) * kSlotSize;
}
// The record of slot 0 (the header's) and the global region's first slots.
inline constexpr std::int32_t kFirstRecordOfSlots = record_of_slot(0);

// The most bytes of changed records one store keeps in memory: a write
// that needs one more page first writes them all to the file.
inline constexpr std::size_t kPendingBytes = limits::kPendingBytes;
inline constexpr std::size_t kPendingRecords = kPendingBytes / kRecordSize;

// The longest run of blank gap records a write may put before a record:
// the gap from the first record of a new store to its block region's
// first record (the block base of a new store is slot 131072), the longest
// a store laid out by this library can need. A write that would need a
// longer gap, as a header claiming a far-away free slot or block base
// would make it, is refused with kRecordTooFar before anything is written.
inline constexpr std::int32_t kNewStoreBlockBase = limits::kNewStoreBlockBase;
inline constexpr std::int32_t kLongestGap = record_of_slot(kNewStoreBlockBase) - 1;

// The largest transfer of one file call when pages go out.
inline constexpr std::size_t kLargestWriteRecords = limits::kLargestWriteBytes / kRecordSize;

class SlotCache {
 public:
  // highest_record is the current header's field, which the pager keeps up
  // to date as records reach the file.
  SlotCache(channels::UnitTable& units, std::int32_t& highest_record);

  // Points record I/O at the unit's store and its pages; the pages of the
  // store that was current stay as they are.
  void set_unit(std::int32_t unit);
  std::int32_t unit() const { return unit_; }
  // Drops the pages and marks of the unit's store (its detach, or an
  // attach that failed); the current unit stays.
  void release(std::int32_t unit);
  // With write-back (the default) a store keeps up to kPendingRecords
  // pages; without, one, which goes out as soon as another record changes.
  void set_write_back(bool on) { write_back_ = on; }

  // Takes the current store as read-only: every write is then refused with
  // kReadOnlyStore.
  void set_read_only(bool on);
  bool read_only() const { return pages_ != nullptr && pages_->read_only; }
  // True once a write of the current store's records to its file failed:
  // from then on every write of the store is refused with kWriteFailed, and
  // its mode-1 detach writes nothing and reports the failure.
  bool failed() const { return pages_ != nullptr && pages_->failed; }

  // Reads the slot (blank on failure; 1 for a record above the highest, an
  // unreadable record, or a blank record 1 that has no page), or forgets
  // the read buffer for slot -1.
  Status read_slot(Slot& out, std::int32_t slot);

  // Writes the slot into its record's page, or writes every page of the
  // current store out for slot -1 (record 1 last, with the highest record
  // in its header field). kWriteFailed when a record of the file that the
  // page needs first cannot be read (nothing changes), or when pages that
  // had to go out could not be written (the store is marked failed, the
  // pages stay in memory); kReadOnlyStore, kRecordTooFar (see status.h).
  Status write_slot(const Slot& in, std::int32_t slot);

  // write_slot when the slot's record is a page that takes writes and in
  // differs from the slot's bytes in the value bytes alone, the write that
  // moves no clock; false, with nothing written, otherwise.
  bool write_value_bytes(const Slot& in, std::int32_t slot) {
    std::uint32_t number = 0;
    if (!page_number(slot, number)) return false;
    std::uint8_t* bytes = table_[number]->data() + offset_of_slot(slot);
    if (changes_more_than_value(bytes, in.data())) return false;
    std::memcpy(bytes + entry_field::kValue, in.data() + entry_field::kValue, values::ValueBytes::size());
    return true;
  }

  // Writes every page out in record order, after the blank gap records
  // each needs; with hold_first, the page of record 1 stays in memory and
  // no blank record 1 is written in its place unless a later record needs
  // it as a gap. The written pages are dropped.
  Status write_pages(bool hold_first);
  // Writes the page of record 1 with the highest record in its header
  // field, and drops it; kOk when there is none.
  Status write_first_record();
  // After a failed write of the store's pages: the header slot of the page
  // of record 1 (if any) takes the image given, and every page is written
  // once more, so that no record is left part new, part old where a write
  // broke off. The store stays marked failed whatever the outcome.
  void write_pages_again(const Slot& header);

  // True when the slot's record is a page or in the file, so that a failed
  // read of it is a failure and not a slot never written.
  bool holds(std::int32_t slot) const { return page(record_of_slot(slot)) != nullptr || record_of_slot(slot) <= highest_record_; }

  // Drops the current store's pages without writing them (a store
  // detached without its pending data).
  void drop_pages();
  bool write_pending() const { return pages_ != nullptr && !pages_->table.empty(); }

  // Makes the records written so far durable; kWriteFailed when it fails.
  Status sync();

  // The store's clock (store.h, invariant 3): the pager moves it on for
  // every change of its own that it names.
  std::uint64_t changes() const { return changes_; }
  // Moves the count on for a change above the slots that a lookup depends
  // on: another store made current, a stale index, a cache switched.
  void count_change() { ++changes_; }

  // The slot's 32 bytes as read_slot gives them, where a page or the read
  // buffer holds them; nullptr when read_slot has to be asked (the record
  // is in neither, or it is record 1 in the read buffer, whose blank form
  // reads as absent). slot >= 0; the bytes stay valid until the next call.
  const std::uint8_t* buffered_slot(std::int32_t slot) const {
    const std::int32_t r = record_of_slot(slot);
    const std::int32_t o = offset_of_slot(slot);
    if (const Record* p = page(r)) return p->data() + o;
    if (r == read_record_ && read_valid_ != 0 && r != kFirstRecordOfSlots) return read_buffer_.data() + o;
    return nullptr;
  }

  // The number of the page that holds the slot's record, when there is one
  // and the store takes writes; false otherwise. The number names the same
  // page for as long as changes() stays the same.
  bool page_number(std::int32_t slot, std::uint32_t& number) const {
    if (slot < 0 || !writable_ || page(record_of_slot(slot)) == nullptr) return false;
    number = last_number_;
    return true;
  }
  // The page of a number page_number gave while changes() stands.
  Record& page_of_number(std::uint32_t number) { return *table_[number]; }
  const Record& page_of_number(std::uint32_t number) const { return *table_[number]; }

 private:
  // One attached store's pages and marks. Pages are numbered in the order
  // they were made; a number names its page until the pages are written
  // out or dropped, which moves changes() on.
  struct StorePages {
    std::vector<std::unique_ptr<Record>> table;  // by page number
    std::vector<std::int32_t> records;           // each page's record
    std::unordered_map<std::int32_t, std::uint32_t> index;  // record to page number
    std::int32_t top = 0;  // the highest record that has a page, 0 for none
    bool failed = false;
    bool read_only = false;

    void clear() {
      table.clear();
      records.clear();
      index.clear();
      top = 0;
    }
  };

  // The page of record r of the current store, nullptr when it has none.
  Record* page(std::int32_t r) const {
    if (r == last_record_) return last_page_;
    if (pages_ == nullptr) return nullptr;
    const auto it = pages_->index.find(r);
    if (it == pages_->index.end()) return nullptr;
    last_record_ = r;
    last_number_ = it->second;
    last_page_ = pages_->table[it->second].get();
    return last_page_;
  }
  // Makes record r's page: the file's record when it lies in the file,
  // else blanks. Writes the pages out first when they are at their bound.
  Status make_page(std::int32_t r, Record*& made);
  // Writes the records from first, count of them, from data; the highest
  // record grows by those that reached the file.
  Status write_run(std::int32_t first, const std::uint8_t* data, std::size_t count);
  // Marks the current store failed after a write of its records failed.
  Status fail();
  void forget_last_page() { last_record_ = 0; last_page_ = nullptr; }
  // Sets writable_ from the current store's marks.
  void note_writable() {
    writable_ = pages_ != nullptr && !pages_->failed && !pages_->read_only;
    table_ = pages_ != nullptr ? pages_->table.data() : nullptr;
  }

  channels::UnitTable& units_;
  std::int32_t& highest_record_;
  std::int32_t unit_ = 0;
  std::unordered_map<std::int32_t, StorePages> stores_;
  StorePages* pages_ = nullptr;  // the current unit's, nullptr before the first set_unit
  bool writable_ = false;        // pages_ takes writes: it is neither failed nor read-only
  // pages_->table's first element, kept by note_writable whenever the
  // table changes (which moves changes() on).
  const std::unique_ptr<Record>* table_ = nullptr;
  mutable std::int32_t last_record_ = 0;  // a one-entry memo of page(): the record,
  mutable Record* last_page_ = nullptr;    // its page
  mutable std::uint32_t last_number_ = 0;  // and its page number
  Record read_buffer_ = Record::blank();
  std::int32_t read_record_ = 0;
  std::int32_t read_valid_ = 0;
  std::vector<std::uint8_t> run_;  // the bytes of one large write
  bool write_back_ = true;
  // Starts above 0, so that a remembered lookup of epoch 0 is never current.
  std::uint64_t changes_ = 1;
};

}  // namespace qv::store
