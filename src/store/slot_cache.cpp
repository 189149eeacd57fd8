// The slot cache: slots mapped onto records, the read and write buffers,
// gap records and the highest-record counter.
#include "store/slot_cache.h"

#include <cstring>

#include "store/store_header.h"

namespace qv::store {
namespace {

const Record kBlankRecord = Record::blank();

// The header's record, whose blank reading and flush are special.
static_assert(kFirstRecordOfSlots == record_of_slot(kHeaderSlot));

}  // namespace

// Empty buffers, no unit.
SlotCache::SlotCache(channels::UnitTable& units, std::int32_t& highest_record)
    : units_(units), highest_record_(highest_record) {}

// Whole-record I/O on the current unit.
Status SlotCache::read_record(std::int32_t record, Record& data) {
  return units_.read_record(unit_, record, data.data(), data.size());
}

Status SlotCache::write_record(std::int32_t record, const Record& data) {
  return units_.write_record(unit_, record, data.data(), data.size()) == kOk ? kOk : kWriteFailed;
}

// Serves the newest copy of the slot's record: the write buffer, then a
// valid read buffer, then the file. Slot 0 is always looked for in the
// file, since attaching an existing store reads it before the highest
// record is known. Every way out either copies the whole slot or blanks it.
Status SlotCache::read_slot(Slot& out, std::int32_t slot) {
  if (slot == kBufferSlot) {
    out = Slot::blank();
    read_valid_ = 0;
    read_record_ = 0;
    return kOk;
  }
  if (slot < 0) {
    out = Slot::blank();
    return kNotFound;
  }
  const std::int32_t r = record_of_slot(slot);
  const std::int32_t o = offset_of_slot(slot);
  if (r == write_record_) {
    // Served straight from the write buffer. The read buffer keeps the
    // record it holds: a record in the write buffer is always read from
    // there, so the read buffer's copy of it is never used until the write
    // buffer has gone out, and that drops it.
    std::memcpy(out.data(), write_buffer_.data() + o, kSlotSize);
    return kOk;
  }
  if (r == read_record_ && read_valid_ != 0) {
    // A blank record 1 answers 1 for each of its slots, also from the buffer.
    if (r == kFirstRecordOfSlots && read_buffer_.is_blank()) {
      out = Slot::blank();
      return kNotFound;
    }
    std::memcpy(out.data(), read_buffer_.data() + o, kSlotSize);
    return kOk;
  }
  out = Slot::blank();
  if (slot != kHeaderSlot && r > highest_record_) return kNotFound;
  if (read_record(r, read_buffer_) != kOk) {
    // The buffer's old contents are no longer trusted for any record.
    read_record_ = read_valid_ = 0;
    return kNotFound;
  }
  read_record_ = read_valid_ = r;
  if (read_buffer_.is_blank()) return r == kFirstRecordOfSlots ? kNotFound : kOk;
  std::memcpy(out.data(), read_buffer_.data() + o, kSlotSize);
  return kOk;
}

// Fills the gap up to the buffered record with blank records, writes it,
// and drops a read-buffer copy that the write made old. The highest record
// grows only by records that did reach the file.
Status SlotCache::write_out(bool store_highest) {
  ++changes_;
  const std::int32_t w = write_record_;
  while (highest_record_ < w - 1) {
    if (write_record(highest_record_ + 1, kBlankRecord) != kOk) return kWriteFailed;
    ++highest_record_;
  }
  const std::int32_t highest_after = highest_record_ < w ? w : highest_record_;
  if (store_highest && w == kFirstRecordOfSlots) {
    store_i32(write_buffer_.data() + header_field::kHighestRecord, highest_after);
  }
  if (write_record(w, write_buffer_) != kOk) return kWriteFailed;
  highest_record_ = highest_after;
  if (read_valid_ == w) read_valid_ = 0;
  return kOk;
}

// Puts the slot into the write buffer, first exchanging the buffered record
// for the slot's own when they differ.
Status SlotCache::write_slot(const Slot& in, std::int32_t slot) {
  const std::uint64_t before = changes_;
  const Status s = put_slot(in, slot);
  if (s != kOk) {
    ++changes_;
    if (index_ != nullptr) index_->forget();
  } else if (changes_ != before && slot >= 0 && index_ != nullptr) {
    // A write that changed no more than value bytes leaves every name and
    // link of the chain as it was.
    index_->slot_written(slot, in);
  }
  return s;
}

namespace {

// Whether the new image differs from the old one outside the value bytes,
// compared as the three 8-byte words that hold the other fields.
bool changes_more_than_value(const std::uint8_t* old_image, const Slot& in) {
  constexpr std::size_t kValueEnd = entry_field::kValue + values::ValueBytes::size();
  static_assert(entry_field::kValue == 2 * sizeof(std::uint64_t) && kSlotSize - kValueEnd == sizeof(std::uint64_t));
  std::uint64_t a[3], b[3];
  std::memcpy(&a[0], old_image, 2 * sizeof(std::uint64_t));
  std::memcpy(&a[2], old_image + kValueEnd, sizeof(std::uint64_t));
  std::memcpy(&b[0], in.data(), 2 * sizeof(std::uint64_t));
  std::memcpy(&b[2], in.data() + kValueEnd, sizeof(std::uint64_t));
  return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) != 0;
}

}  // namespace

Status SlotCache::put_slot(const Slot& in, std::int32_t slot) {
  if (slot == kBufferSlot) {
    if (write_record_ == 0) return kOk;
    if (Status s = write_out(true); s != kOk) return s;
    write_record_ = 0;
    return kOk;
  }
  if (slot < 0) return kNotFound;
  const std::int32_t r = record_of_slot(slot);
  const std::int32_t o = offset_of_slot(slot);
  if (r != write_record_) {
    ++changes_;
    if (write_record_ != 0) {
      if (Status s = write_out(false); s != kOk) return s;
      write_record_ = 0;
    }
    // A record that exists but cannot be read is not taken as blank: its
    // other seven slots would be lost when the buffer goes out.
    if (r <= highest_record_ && read_record(r, write_buffer_) != kOk) {
      write_buffer_ = kBlankRecord;
      return kWriteFailed;
    }
    if (r > highest_record_ || write_buffer_.is_blank()) write_buffer_ = kBlankRecord;
    write_record_ = r;
  }
  if (changes_more_than_value(write_buffer_.data() + o, in)) ++changes_;
  std::memcpy(write_buffer_.data() + o, in.data(), kSlotSize);
  return kOk;
}

// Syncs the current unit's file.
Status SlotCache::sync() { return units_.sync(unit_) == kOk ? kOk : kWriteFailed; }

}  // namespace qv::store
