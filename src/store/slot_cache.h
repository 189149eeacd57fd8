// The slot cache of the current store: the store file seen as numbered
// 32-byte slots, eight to a 256-byte record, with one record buffered for
// reading and one for writing, and the highest-record counter that keeps
// the file free of holes.
#pragma once

#include <cstdint>

#include "channels/unit_table.h"
#include "common/fixed_text.h"
#include "common/status.h"
#include "store/entry.h"
#include "store/name_index.h"

namespace qv::store {

inline constexpr std::int32_t kRecordSize = channels::kStoreRecordLength;
inline constexpr std::int32_t kSlotsPerRecord = kRecordSize / kSlotSize;
static_assert(kSlotsPerRecord * kSlotSize == kRecordSize);
using Record = FixedBytes<kRecordSize>;

// The slot number that forgets the read buffer or flushes the write buffer.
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

class SlotCache {
 public:
  // highest_record is the current header's field, which the cache keeps up
  // to date as records are added to the file.
  SlotCache(channels::UnitTable& units, std::int32_t& highest_record);

  // Points record I/O at another unit; the buffers are not touched.
  void set_unit(std::int32_t unit) { unit_ = unit; }
  std::int32_t unit() const { return unit_; }

  // Reads the slot (blank on failure; 1 for a record above the highest, an
  // unreadable record, or a blank record 1), or forgets the read buffer for
  // slot -1.
  Status read_slot(Slot& out, std::int32_t slot);

  // Writes the slot through the write buffer, or flushes the write buffer
  // for slot -1. kWriteFailed when a record write failed; the record that
  // failed stays in the write buffer (nothing of it is lost while the store
  // stays current) and the slot asked for is then not written. So is a slot
  // of a record that exists in the file but cannot be read (kWriteFailed).
  Status write_slot(const Slot& in, std::int32_t slot);

  // True when the slot's record is in the write buffer or in the file, so
  // that a failed read of it is a failure and not a slot never written.
  bool holds(std::int32_t slot) const {
    const std::int32_t r = record_of_slot(slot);
    return r == write_record_ || r <= highest_record_;
  }

  // Forgets the write buffer without writing it (a record of a store that
  // is detached without its pending data, or one that could not be written).
  void drop_write_buffer() {
    write_record_ = 0;
    ++changes_;
    if (index_ != nullptr) index_->forget();
  }
  bool write_pending() const { return write_record_ != 0; }

  // The name index to tell of every slot written, and to forget when a
  // write fails (nullptr: none).
  void set_name_index(NameIndex* index) { index_ = index; }

  // Makes the records written so far durable; kWriteFailed when it fails.
  Status sync();

  // A count that moves on whenever a slot could read back other than it
  // did, leaving aside the value bytes of an entry: a slot image changed
  // in any other byte, a record written out or exchanged in the write
  // buffer, pending data dropped, a write that failed. While it stays the
  // same, every slot reads back as before but for those value bytes.
  std::uint64_t changes() const { return changes_; }
  // Moves the count on for a change above the slots that a lookup depends
  // on: the current store, the block level, a region's end, the index.
  void count_change() { ++changes_; }

  // The slot's 32 bytes as read_slot gives them, where one of the buffers
  // holds them; nullptr when read_slot has to be asked (the record is in
  // neither buffer, or it is record 1 in the read buffer, whose blank form
  // reads as absent). slot >= 0; the bytes stay valid until the next call.
  const std::uint8_t* buffered_slot(std::int32_t slot) const {
    const std::int32_t r = record_of_slot(slot);
    const std::int32_t o = offset_of_slot(slot);
    if (r == write_record_) return write_buffer_.data() + o;
    if (r == read_record_ && read_valid_ != 0 && r != kFirstRecordOfSlots) return read_buffer_.data() + o;
    return nullptr;
  }

  // The slot's 32 bytes in the write buffer, when it holds the slot's
  // record; nullptr otherwise. They stay where they are for as long as
  // changes() stays the same, since exchanging the buffered record moves it
  // on. Only an entry's value bytes may be written through them, which is
  // what write_slot of the entry image with a new value does there.
  std::uint8_t* pending_slot(std::int32_t slot) {
    return slot >= 0 && record_of_slot(slot) == write_record_ ? write_buffer_.data() + offset_of_slot(slot) : nullptr;
  }

 private:
  // Writes the write buffer as its record, after the blank gap records
  // below it; with store_highest, record 1 first receives the highest
  // record in its header field. The buffer is left as it is.
  Status write_out(bool store_highest);
  // write_slot without telling the name index.
  Status put_slot(const Slot& in, std::int32_t slot);
  Status write_record(std::int32_t record, const Record& data);
  // Reads a record into data; data is unchanged when the read fails.
  Status read_record(std::int32_t record, Record& data);

  channels::UnitTable& units_;
  std::int32_t& highest_record_;
  std::int32_t unit_ = 0;
  Record read_buffer_ = Record::blank();
  std::int32_t read_record_ = 0;
  std::int32_t read_valid_ = 0;
  Record write_buffer_ = Record::blank();
  std::int32_t write_record_ = 0;
  NameIndex* index_ = nullptr;
  // Starts above 0, so that a remembered lookup of epoch 0 is never current.
  std::uint64_t changes_ = 1;
};

}  // namespace qv::store
