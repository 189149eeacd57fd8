// The pager of the attached stores: each store file seen as numbered
// 32-byte slots, eight to a 256-byte record, changed only from one
// committed state to the next.
//
// Design, as numbered invariants (docs/file-formats.md tells the same to
// users, with the journal's format):
//  P1. Pages. A changed record stays in memory as a page of its store,
//      whichever store is current, until the store's mode-1 detach
//      commits it, or until the store holds kPendingRecords pages and the
//      next page first spills them all. A mode-2 or mode-3 detach drops
//      the pages. A record that is only read is served from its page, then
//      from the spilled records, then from the one-record read buffer,
//      then from the file.
//  P2. The committed state. The file holds the state of the last mode-1
//      detach that returned 0: its header in slot 0 and the records up to
//      the header's highest record as they were then (committed_). A
//      record beyond that highest record belongs to no committed state and
//      may be written in place at any time; a record up to it, and the
//      header's record 1, are never written in place before the journal
//      holding their new images is sealed and durable (P4), with one
//      exception: record 1 alone, written last and whole (P3).
//  P3. The short commit. When no record up to the committed highest other
//      than record 1 changes and nothing was journalled, the commit writes
//      the new records (and the blank gap records before them) in place,
//      syncs, writes record 1, syncs: two syncs. Until record 1 is on disk
//      the old header names none of the new records; a 256-byte write at
//      offset 0 lies in one sector, so record 1 is old or new, never part.
//  P4. The journal. Otherwise the records go to NAME-journal (journal.h):
//      the spilled ones as they spill, the rest and record 1 with the new
//      header at the commit, then the seal; the journal is synced, and so
//      is its folder (its name must survive a power loss): from then on
//      the new state is committed. Then every record of the journal is
//      written in place in journal order (a later image of a record over
//      an earlier one), the store is synced and the journal removed. Two
//      syncs of files and one of the folder; one more sync of the store
//      before the seal when a spill wrote records in place (P5).
//  P5. Spills. A spill writes a record beyond the committed highest in
//      place and every other to the journal (unsealed), where later reads
//      and pages of it find it. Nothing committed is overwritten, so a
//      mode-3 detach, a crash or a failure after a spill leaves the
//      committed state; the mode-3 and mode-2 detach remove the unsealed
//      journal.
//  P6. Recovery. Before an attach reads the header, a journal beside the
//      store is read: a sealed one whose old or new header is the store's
//      slot 0 is written in place, synced and removed (a writable store) or
//      served as if it were (a read-only one: its records are read from
//      it); any other is removed (a writable store) or ignored. A journal
//      that cannot be read, or written in place, fails the attach and is
//      kept: the committed state is the journal's, and the next attach
//      tries again.
//  P7. Failures. A write of the store's records or journal that fails
//      before the seal is durable marks the store failed: it takes no more
//      writes (150), its pages stay readable, its commit writes nothing and
//      removes the journal, and the file holds the committed state. Once
//      the seal is durable the commit returns 0 whatever follows: a failed
//      write in place or sync leaves the journal, which the next attach
//      completes. A store on a read-only file takes no writes (153). A
//      record of the file that cannot be read is never taken as blank. No
//      write needs more than kLongestGap blank gap records (154).
//  P8. Forks. A store attached before the process forked takes no writes
//      and no commit in the child (163): the parent holds its lock.
//  P9. No holes. The highest-record counter keeps the file free of holes:
//      before a record beyond it is written, every record between is
//      written blank, in place or in the journal as P2 says.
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

#include "channels/file_interface.h"
#include "channels/unit_table.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "store/entry.h"
#include "store/journal.h"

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

class Pager {
 public:
  // highest_record is the current header's field, which the pager keeps up
  // to date as records reach the file.
  Pager(channels::UnitTable& units, std::int32_t& highest_record);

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

  // The state the current store's file holds as committed (P2): the
  // header's highest record and the slot-0 image, as its attach read them.
  void set_committed(std::int32_t highest, const Slot& header);

  // Reads a journal beside the current store and finishes, serves or
  // removes it as P6 says; kWriteFailed when it can be neither read nor
  // finished. read_only: the store's file is open read-only.
  Status recover(bool read_only);
  // The highest record a served journal holds, 0 when none is served: the
  // store reaches that far although its file may not.
  std::int32_t served_top() const { return pages_ != nullptr ? pages_->served_top : 0; }

  // Commits the pages of the current store, the header's page among them
  // (P3, P4): kOk once the new state is committed; kWriteFailed (the file
  // holds the committed state), kForkedStore.
  Status commit();

  // Takes the current store as read-only: every write is then refused with
  // kReadOnlyStore.
  void set_read_only(bool on);
  bool read_only() const { return pages_ != nullptr && pages_->read_only; }
  // True once a write of the current store's records to its file failed:
  // from then on every write of the store is refused with kWriteFailed, and
  // its mode-1 detach writes nothing and reports the failure.
  bool failed() const { return pages_ != nullptr && pages_->failed; }
  // True when the current store was attached before this process forked
  // from the one that attached it (P8).
  bool forked() const { return pages_ != nullptr && pages_->fork != channels::fork_generation(); }
  bool forked(std::int32_t unit) const {
    const auto it = stores_.find(unit);
    return it != stores_.end() && it->second.fork != channels::fork_generation();
  }

  // Reads the slot (blank on failure; 1 for a record above the highest, an
  // unreadable record, or a blank record 1 that has no page), or forgets
  // the read buffer for slot -1.
  Status read_slot(Slot& out, std::int32_t slot);

  // Writes the slot into its record's page, or commits the current
  // store's pages for slot -1. kWriteFailed when a record of the file that
  // the page needs first cannot be read (nothing changes), or when pages
  // that had to spill could not be written (the store is marked failed,
  // the pages stay in memory); kReadOnlyStore, kRecordTooFar, kForkedStore
  // (see status.h).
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


  // True when the slot's record is a page or in the file, so that a failed
  // read of it is a failure and not a slot never written.
  bool holds(std::int32_t slot) const { return page(record_of_slot(slot)) != nullptr || record_of_slot(slot) <= highest_record_; }

  // Drops the current store's pages without writing them, and removes an
  // unsealed journal (a store detached without its pending data, P5).
  void drop_pages();
  bool write_pending() const { return pages_ != nullptr && !pages_->table.empty(); }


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
    if (slot < 0 || !writable_ || page(record_of_slot(slot)) == nullptr || forked()) return false;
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
    // The committed state (P2).
    std::int32_t committed = 0;
    Slot committed_header = Slot::blank();
    // The journal being written (P4, P5), or the sealed one served (P6).
    JournalWriter journal;
    std::unique_ptr<channels::File> served;
    std::int32_t served_top = 0;
    // Records whose newest image lies in the journal: the offset of the
    // image, or kBlankImage for a blank record.
    std::unordered_map<std::int32_t, std::uint64_t> spilled;
    // A spill wrote records in place since the last commit.
    bool spilled_in_place = false;
    // The fork generation of the process that attached the store.
    std::uint64_t fork = channels::watch_forks();

    void clear() {
      table.clear();
      records.clear();
      index.clear();
      top = 0;
    }
  };
  static constexpr std::uint64_t kBlankImage = 0;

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
  // Makes record r's page: its spilled image, the file's record when it
  // lies in the file, else blanks. Spills the pages first when they are
  // at their bound.
  Status make_page(std::int32_t r, Record*& made);
  // Where record r's newest image lies in the journal, nullptr when it
  // lies in none.
  const std::uint64_t* spilled_at(std::int32_t r) const {
    if (pages_ == nullptr || pages_->spilled.empty()) return nullptr;
    const auto it = pages_->spilled.find(r);
    return it == pages_->spilled.end() ? nullptr : &it->second;
  }
  // Reads a record's newest image from the journal into data.
  Status read_spilled(std::uint64_t at, std::uint8_t* data);
  // Writes the records from first, count of them, from data, in place;
  // the highest record grows by those that reached the file.
  Status write_run(std::int32_t first, const std::uint8_t* data, std::size_t count);
  // Sends every page out in record order, after the blank gap records
  // each needs: a record above in_place_above in place, any other to the
  // journal (started when needed). With hold_first the page of record 1
  // stays in memory and no blank record 1 is sent unless a later record
  // needs it as a gap. The sent pages are dropped; the highest record
  // grows by every record sent.
  Status send_pages(std::int32_t in_place_above, bool hold_first);
  // Sends the page of record 1 (in place, or to the journal when the
  // committed state has a record 1) with the highest record in its header
  // field, and drops it; kOk when there is none.
  Status send_first_record(bool to_journal);
  // The journal of the current store, started (emptied) when it is not.
  Status start_journal();
  // Closes the journal, removing it when remove is set.
  void close_journal(bool remove);
  // Commit steps after the pages are sent (P3, P4).
  Status commit_short();
  Status commit_journalled();
  // Writes the entries of the journal's file in place, in order.
  Status apply_journal(channels::File& file, const SealedJournal& journal);
  // Makes the records written in place durable; kWriteFailed when it fails.
  Status sync();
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
