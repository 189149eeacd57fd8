// The pager: slots mapped onto records, the pages of changed records of
// every attached store, the read buffer, gap records and the
// highest-record counter.
#include "store/slot_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/store_header.h"

namespace qv::store {
namespace {

const Record kBlankRecord = Record::blank();

// The header's record, whose blank reading and last write are special.
static_assert(kFirstRecordOfSlots == record_of_slot(kHeaderSlot));

}  // namespace

// No store, no pages, no unit.
SlotCache::SlotCache(channels::UnitTable& units, std::int32_t& highest_record)
    : units_(units), highest_record_(highest_record) {}

// The unit's pages are made on its first selection.
void SlotCache::set_unit(std::int32_t unit) {
  ++changes_;
  forget_last_page();
  unit_ = unit;
  try {
    pages_ = &stores_[unit];
  } catch (const std::bad_alloc&) {
    pages_ = nullptr;
  }
  note_writable();
}

void SlotCache::release(std::int32_t unit) {
  ++changes_;
  forget_last_page();
  const auto it = stores_.find(unit);
  if (it == stores_.end()) return;
  if (pages_ == &it->second) pages_ = nullptr;
  stores_.erase(it);
  note_writable();
}

void SlotCache::set_read_only(bool on) {
  if (pages_ != nullptr) pages_->read_only = on;
  note_writable();
  ++changes_;
}

// Serves the newest copy of the slot's record: its page, then a valid read
// buffer, then the file. Slot 0 is always looked for in the file, since
// attaching an existing store reads it before the highest record is
// known. Every way out either copies the whole slot or blanks it.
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
  if (const Record* p = page(r)) {
    // A record with a page is always read there; the read buffer's copy of
    // it is never used until the page has gone out, and that drops it.
    std::memcpy(out.data(), p->data() + o, kSlotSize);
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
  if (units_.read_record(unit_, r, read_buffer_.data(), read_buffer_.size()) != kOk) {
    // The buffer's old contents are no longer trusted for any record.
    read_record_ = read_valid_ = 0;
    return kNotFound;
  }
  read_record_ = read_valid_ = r;
  if (read_buffer_.is_blank()) return r == kFirstRecordOfSlots ? kNotFound : kOk;
  std::memcpy(out.data(), read_buffer_.data() + o, kSlotSize);
  return kOk;
}

Status SlotCache::fail() {
  ++changes_;
  if (pages_ != nullptr) pages_->failed = true;
  note_writable();
  return kWriteFailed;
}

// A record that exists but cannot be read is not taken as blank: its other
// seven slots would be lost when the page goes out. A record beyond the
// file, or further beyond it than any page, may need blank gap records
// before it, at most kLongestGap of them.
Status SlotCache::make_page(std::int32_t r, Record*& made) {
  if (r > highest_record_ && r - std::max(highest_record_, pages_->top) - 1 > kLongestGap) return kRecordTooFar;
  if (pages_->table.size() >= (write_back_ ? kPendingRecords : 1)) {
    if (Status s = write_pages(false); s != kOk) return s;
  }
  // Everything that allocates comes first, so that a failure changes
  // nothing; the vectors grow by doubling.
  std::unique_ptr<Record> p;
  const std::size_t n = pages_->table.size();
  try {
    p = std::make_unique<Record>(kBlankRecord);
    if (n == pages_->table.capacity()) {
      pages_->table.reserve(std::max<std::size_t>(16, 2 * n));
      pages_->records.reserve(std::max<std::size_t>(16, 2 * n));
    }
  } catch (const std::bad_alloc&) {
    return kWriteFailed;
  }
  if (r <= highest_record_) {
    if (units_.read_record(unit_, r, p->data(), p->size()) != kOk) return kWriteFailed;
    if (p->is_blank()) *p = kBlankRecord;
  }
  try {
    pages_->index.emplace(r, static_cast<std::uint32_t>(n));
  } catch (const std::bad_alloc&) {
    return kWriteFailed;
  }
  ++changes_;
  made = p.get();
  pages_->top = std::max(pages_->top, r);
  pages_->table.push_back(std::move(p));
  pages_->records.push_back(r);
  note_writable();
  last_record_ = r;
  last_page_ = made;
  last_number_ = static_cast<std::uint32_t>(n);
  return kOk;
}

// Puts the slot into its record's page, made first when needed.
Status SlotCache::write_slot(const Slot& in, std::int32_t slot) {
  if (slot == kBufferSlot) {
    if (Status s = write_pages(true); s != kOk) return s;
    return write_first_record();
  }
  if (slot < 0) return kNotFound;
  if (pages_ == nullptr) return kWriteFailed;
  if (pages_->read_only) return kReadOnlyStore;
  if (pages_->failed) return kWriteFailed;
  const std::int32_t r = record_of_slot(slot);
  const std::int32_t o = offset_of_slot(slot);
  Record* p = page(r);
  if (p == nullptr) {
    if (Status s = make_page(r, p); s != kOk) {
      ++changes_;
      return s;
    }
  }
  if (changes_more_than_value(p->data() + o, in.data())) ++changes_;
  std::memcpy(p->data() + o, in.data(), kSlotSize);
  return kOk;
}

// One transfer; the read buffer's copy of a record written is dropped.
Status SlotCache::write_run(std::int32_t first, const std::uint8_t* data, std::size_t count) {
  if (units_.write_records(unit_, first, data, count, true) != kOk) return fail();
  const auto last = static_cast<std::int32_t>(first + static_cast<std::int32_t>(count) - 1);
  if (read_valid_ >= first && read_valid_ <= last) read_valid_ = 0;
  highest_record_ = std::max(highest_record_, last);
  return kOk;
}

// The pages in record order, each run of consecutive records (pages and
// the blank gap records between them and the file's end) in transfers of
// at most kLargestWriteRecords. The highest record grows only by records
// that did reach the file; on a failure the store is marked and keeps all
// its pages.
Status SlotCache::write_pages(bool hold_first) {
  if (pages_ == nullptr || pages_->table.empty()) return kOk;
  if (pages_->failed) return kWriteFailed;
  std::vector<std::int32_t> records;
  try {
    records.reserve(pages_->records.size());
    for (const std::int32_t r : pages_->records) {
      if (!(hold_first && r == kFirstRecordOfSlots)) records.push_back(r);
    }
    std::sort(records.begin(), records.end());
    run_.resize(kLargestWriteRecords * kRecordSize);
  } catch (const std::bad_alloc&) {
    return fail();
  }
  std::int32_t run_first = 0;
  std::size_t run_count = 0;
  auto flush = [&]() -> Status {
    if (run_count == 0) return kOk;
    const Status s = write_run(run_first, run_.data(), run_count);
    run_count = 0;
    return s;
  };
  auto append = [&](std::int32_t r, const Record& bytes) -> Status {
    if (run_count != 0 && (r != run_first + static_cast<std::int32_t>(run_count) || run_count == kLargestWriteRecords)) {
      if (Status s = flush(); s != kOk) return s;
    }
    if (run_count == 0) run_first = r;
    std::memcpy(run_.data() + run_count * kRecordSize, bytes.data(), kRecordSize);
    ++run_count;
    return kOk;
  };
  // The gap records go out with the run that follows them; where the file
  // ends is known only from the records already sent, so it is tracked
  // here as the highest record a transfer will have reached.
  std::int32_t reached = highest_record_;
  for (const std::int32_t r : records) {
    for (std::int32_t g = reached + 1; g < r; ++g) {
      if (Status s = append(g, kBlankRecord); s != kOk) return s;
    }
    if (Status s = append(r, *pages_->table[pages_->index.at(r)]); s != kOk) return s;
    reached = std::max(reached, r);
  }
  if (Status s = flush(); s != kOk) return s;
  ++changes_;
  forget_last_page();
  // The page of record 1 is kept without allocating: its index node is
  // taken out and put back, and the vectors keep their room.
  std::unique_ptr<Record> first;
  decltype(pages_->index)::node_type node;
  if (hold_first) {
    node = pages_->index.extract(kFirstRecordOfSlots);
    if (node) first = std::move(pages_->table[node.mapped()]);
  }
  pages_->clear();
  if (first) {
    node.mapped() = 0;
    pages_->index.insert(std::move(node));
    pages_->table.push_back(std::move(first));
    pages_->records.push_back(kFirstRecordOfSlots);
    pages_->top = kFirstRecordOfSlots;
  }
  note_writable();
  return kOk;
}

// The header field receives the highest record as it stands after the
// write, which includes record 1 itself.
Status SlotCache::write_first_record() {
  if (pages_ == nullptr) return kOk;
  const auto it = pages_->index.find(kFirstRecordOfSlots);
  if (it == pages_->index.end()) return kOk;
  if (pages_->failed) return kWriteFailed;
  const std::uint32_t number = it->second;
  Record& bytes = *pages_->table[number];
  store_i32(bytes.data() + header_field::kHighestRecord, std::max(highest_record_, kFirstRecordOfSlots));
  if (Status s = write_run(kFirstRecordOfSlots, bytes.data(), 1); s != kOk) return s;
  ++changes_;
  forget_last_page();
  // The last page (none is left after write_pages) takes the number of
  // record 1's, without allocating.
  pages_->index.erase(it);
  const std::uint32_t last = static_cast<std::uint32_t>(pages_->table.size() - 1);
  if (number != last) {
    pages_->table[number] = std::move(pages_->table[last]);
    pages_->records[number] = pages_->records[last];
    pages_->index.find(pages_->records[number])->second = number;
  }
  pages_->table.pop_back();
  pages_->records.pop_back();
  pages_->top = 0;
  for (const std::int32_t r : pages_->records) pages_->top = std::max(pages_->top, r);
  note_writable();
  return kOk;
}

void SlotCache::write_pages_again(const Slot& header) {
  if (pages_ == nullptr) return;
  if (Record* first = page(kFirstRecordOfSlots)) std::memcpy(first->data() + offset_of_slot(kHeaderSlot), header.data(), kSlotSize);
  pages_->failed = false;
  if (write_pages(false) == kOk) sync();
  pages_->failed = true;
  note_writable();
  ++changes_;
}

void SlotCache::drop_pages() {
  ++changes_;
  forget_last_page();
  if (pages_ == nullptr) return;
  pages_->clear();
  note_writable();
}

// Syncs the current unit's file.
Status SlotCache::sync() { return units_.sync(unit_) == kOk ? kOk : kWriteFailed; }

}  // namespace qv::store
