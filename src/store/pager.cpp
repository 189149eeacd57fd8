// The pager: slots mapped onto records, the pages of changed records of
// every attached store, the read buffer, gap records, the highest-record
// counter, spills and commits through the journal, and recovery.
#include "store/pager.h"

#include <algorithm>
#include <cerrno>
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
Pager::Pager(channels::UnitTable& units, std::int32_t& highest_record)
    : units_(units), highest_record_(highest_record) {}

// The unit's pages are made on its first selection.
void Pager::set_unit(std::int32_t unit) {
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

// A journal still open is closed; an unsealed one is removed (P5).
void Pager::release(std::int32_t unit) {
  ++changes_;
  forget_last_page();
  const auto it = stores_.find(unit);
  if (it == stores_.end()) return;
  StorePages* const current = pages_;
  const std::int32_t current_unit = unit_;
  pages_ = &it->second;
  unit_ = unit;
  close_journal(pages_->journal.started());
  pages_ = current == &it->second ? nullptr : current;
  unit_ = current_unit;
  stores_.erase(it);
  note_writable();
}

void Pager::set_committed(std::int32_t highest, const Slot& header) {
  if (pages_ == nullptr) return;
  pages_->committed = highest;
  pages_->committed_header = header;
}

void Pager::set_read_only(bool on) {
  if (pages_ != nullptr) pages_->read_only = on;
  note_writable();
  ++changes_;
}

// Serves the newest copy of the slot's record: its page, then a valid read
// buffer, then its spilled image, then the file. Slot 0 is always looked
// for in the file, since attaching an existing store reads it before the
// highest record is known. Every way out either copies the whole slot or
// blanks it.
Status Pager::read_slot(Slot& out, std::int32_t slot) {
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
  Status read = kOk;
  if (const std::uint64_t* at = spilled_at(r)) {
    read = read_spilled(*at, read_buffer_.data());
  } else {
    if (slot != kHeaderSlot && r > highest_record_) return kNotFound;
    read = units_.read_record(unit_, r, read_buffer_.data(), read_buffer_.size());
  }
  if (read != kOk) {
    // The buffer's old contents are no longer trusted for any record.
    read_record_ = read_valid_ = 0;
    return kNotFound;
  }
  read_record_ = read_valid_ = r;
  if (read_buffer_.is_blank()) return r == kFirstRecordOfSlots ? kNotFound : kOk;
  std::memcpy(out.data(), read_buffer_.data() + o, kSlotSize);
  return kOk;
}

// The journal being written keeps its last entries in memory until they
// are flushed; a served journal is read as it stands.
Status Pager::read_spilled(std::uint64_t at, std::uint8_t* data) {
  if (at == kBlankImage) {
    std::memcpy(data, kBlankRecord.data(), kRecordSize);
    return kOk;
  }
  channels::File* file = pages_->served != nullptr ? pages_->served.get() : pages_->journal.file();
  if (file == nullptr) return kWriteFailed;
  if (pages_->served == nullptr && pages_->journal.flush() != kOk) return fail();
  std::size_t done = 0;
  if (file->read_at(at, data, kRecordSize, &done) != kOk || done != static_cast<std::size_t>(kRecordSize)) {
    return kWriteFailed;
  }
  return kOk;
}

Status Pager::fail() {
  ++changes_;
  if (pages_ != nullptr) pages_->failed = true;
  note_writable();
  return kWriteFailed;
}

// A record that exists but cannot be read is not taken as blank: its other
// seven slots would be lost when the page goes out. A record beyond the
// file, or further beyond it than any page, may need blank gap records
// before it, at most kLongestGap of them.
Status Pager::make_page(std::int32_t r, Record*& made) {
  if (r > highest_record_ && r - std::max(highest_record_, pages_->top) - 1 > kLongestGap) return kRecordTooFar;
  if (pages_->table.size() >= (write_back_ ? kPendingRecords : 1)) {
    if (Status s = send_pages(pages_->committed, false); s != kOk) return s;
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
  if (const std::uint64_t* at = spilled_at(r)) {
    if (read_spilled(*at, p->data()) != kOk) return kWriteFailed;
  } else if (r <= highest_record_) {
    if (units_.read_record(unit_, r, p->data(), p->size()) != kOk) return kWriteFailed;
  }
  if (p->is_blank()) *p = kBlankRecord;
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
Status Pager::write_slot(const Slot& in, std::int32_t slot) {
  if (slot == kBufferSlot) return commit();
  if (slot < 0) return kNotFound;
  if (pages_ == nullptr) return kWriteFailed;
  if (pages_->read_only) return kReadOnlyStore;
  if (forked()) return kForkedStore;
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
Status Pager::write_run(std::int32_t first, const std::uint8_t* data, std::size_t count) {
  if (units_.write_records(unit_, first, data, count, true) != kOk) return fail();
  const auto last = static_cast<std::int32_t>(first + static_cast<std::int32_t>(count) - 1);
  if (read_valid_ >= first && read_valid_ <= last) read_valid_ = 0;
  highest_record_ = std::max(highest_record_, last);
  return kOk;
}

// A file of the journal's name that is no journal is left alone, and the
// store takes no journal (P7).
Status Pager::start_journal() {
  if (pages_->journal.started()) return kOk;
  std::unique_ptr<channels::File> file;
  if (units_.open_beside(unit_, kJournalSuffix, channels::Disposition::kMustExist, true, file) == kOk) {
    const bool ours = may_be_journal(*file);
    file->close();
    if (!ours) return fail();
  }
  if (units_.open_beside(unit_, kJournalSuffix, channels::Disposition::kReplace, false, file) != kOk) return fail();
  pages_->journal.start(std::move(file));
  return kOk;
}

void Pager::close_journal(bool remove) {
  if (pages_ == nullptr) return;
  pages_->spilled.clear();
  pages_->served_top = 0;
  if (pages_->served != nullptr) {
    pages_->served->close();
    pages_->served.reset();
  }
  if (!pages_->journal.started()) return;
  std::unique_ptr<channels::File> file = pages_->journal.finish();
  file->close();
  // A forked child never removes what belongs to its parent's store.
  if (remove && !forked()) units_.remove_beside(unit_, kJournalSuffix);
}

// The pages in record order, each run of consecutive records bound for
// the file (pages and the blank gap records between them and the file's
// end) in transfers of at most kLargestWriteRecords; records bound for
// the journal go there one by one, runs of blank gap records as one
// entry. The highest record grows only by records that were sent; on a
// failure the store is marked and keeps all its pages.
Status Pager::send_pages(std::int32_t in_place_above, bool hold_first) {
  if (pages_ == nullptr || pages_->table.empty()) return kOk;
  if (pages_->failed) return kWriteFailed;
  if (forked()) return kForkedStore;
  std::vector<std::int32_t> records;
  try {
    records.reserve(pages_->records.size());
    for (const std::int32_t r : pages_->records) {
      if (!(hold_first && r == kFirstRecordOfSlots)) records.push_back(r);
    }
    std::sort(records.begin(), records.end());
    run_.resize(kLargestWriteRecords * kRecordSize);
    pages_->spilled.reserve(pages_->spilled.size() + records.size());
  } catch (const std::bad_alloc&) {
    return fail();
  }
  read_valid_ = read_record_ = 0;
  std::int32_t run_first = 0;
  std::size_t run_count = 0;
  auto flush = [&]() -> Status {
    if (run_count == 0) return kOk;
    const Status s = write_run(run_first, run_.data(), run_count);
    run_count = 0;
    return s;
  };
  auto append = [&](std::int32_t r, const Record& bytes) -> Status {
    if (r <= in_place_above) {
      if (Status s = start_journal(); s != kOk) return s;
      std::uint64_t at = 0;
      if (pages_->journal.add_image(r, bytes.data(), at) != kOk) return fail();
      pages_->spilled[r] = at;
      return kOk;
    }
    if (run_count != 0 && (r != run_first + static_cast<std::int32_t>(run_count) || run_count == kLargestWriteRecords)) {
      if (Status s = flush(); s != kOk) return s;
    }
    if (run_count == 0) run_first = r;
    std::memcpy(run_.data() + run_count * kRecordSize, bytes.data(), kRecordSize);
    ++run_count;
    return kOk;
  };
  // Blank gap records from first to last, the journal's in one entry.
  auto gap = [&](std::int32_t first, std::int32_t last) -> Status {
    std::int32_t g = first;
    if (g <= std::min(last, in_place_above)) {
      const std::int32_t end = std::min(last, in_place_above);
      if (Status s = start_journal(); s != kOk) return s;
      if (pages_->journal.add_blanks(g, end - g + 1) != kOk) return fail();
      for (; g <= end; ++g) pages_->spilled[g] = kBlankImage;
    }
    for (; g <= last; ++g) {
      if (Status s = append(g, kBlankRecord); s != kOk) return s;
    }
    return kOk;
  };
  // The gap records go out with the run that follows them; where the store
  // ends is known only from the records already sent, so it is tracked
  // here as the highest record a transfer will have reached.
  std::int32_t reached = highest_record_;
  for (const std::int32_t r : records) {
    if (reached + 1 < r) {
      if (Status s = gap(reached + 1, r - 1); s != kOk) return s;
    }
    if (Status s = append(r, *pages_->table[pages_->index.at(r)]); s != kOk) return s;
    reached = std::max(reached, r);
  }
  if (Status s = flush(); s != kOk) return s;
  if (!records.empty() && records.back() > in_place_above) pages_->spilled_in_place = true;
  highest_record_ = std::max(highest_record_, reached);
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
Status Pager::send_first_record(bool to_journal) {
  if (pages_ == nullptr) return kOk;
  const auto it = pages_->index.find(kFirstRecordOfSlots);
  if (it == pages_->index.end()) return kOk;
  if (pages_->failed) return kWriteFailed;
  const std::uint32_t number = it->second;
  Record& bytes = *pages_->table[number];
  store_i32(bytes.data() + header_field::kHighestRecord, std::max(highest_record_, kFirstRecordOfSlots));
  if (to_journal) {
    if (Status s = start_journal(); s != kOk) return s;
    std::uint64_t at = 0;
    if (pages_->journal.add_image(kFirstRecordOfSlots, bytes.data(), at) != kOk) return fail();
    try {
      pages_->spilled[kFirstRecordOfSlots] = at;
    } catch (const std::bad_alloc&) {
      return fail();
    }
    highest_record_ = std::max(highest_record_, kFirstRecordOfSlots);
  } else if (Status s = write_run(kFirstRecordOfSlots, bytes.data(), 1); s != kOk) {
    return s;
  }
  ++changes_;
  forget_last_page();
  // The last page (none is left after send_pages) takes the number of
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

// The short commit when nothing committed but record 1 changes and
// nothing was journalled (P3), else the journalled one (P4).
Status Pager::commit() {
  if (pages_ == nullptr) return kOk;
  if (pages_->read_only) return kReadOnlyStore;
  if (forked()) return kForkedStore;
  if (pages_->failed) return kWriteFailed;
  bool journalled = pages_->journal.started();
  // The records a commit sends: the pages, and the gap records between
  // the store's end and the pages beyond it.
  for (const std::int32_t r : pages_->records) {
    if (r != kFirstRecordOfSlots && r <= pages_->committed) journalled = true;
  }
  if (pages_->top > highest_record_ + 1 && highest_record_ + 1 <= pages_->committed) journalled = true;
  const Status s = journalled ? commit_journalled() : commit_short();
  if (s == kOk) {
    pages_->committed = highest_record_;
    pages_->spilled_in_place = false;
  }
  return s;
}

// Should writing record 1 or the sync after it fail, the committed record
// 1 is written back, so that the file reads as the committed state.
Status Pager::commit_short() {
  if (Status s = send_pages(pages_->committed, true); s != kOk) return s;
  if (Status s = sync(); s != kOk) return s;
  Record old_first = kBlankRecord;
  const bool had_first = pages_->committed >= kFirstRecordOfSlots &&
                         units_.read_record(unit_, kFirstRecordOfSlots, old_first.data(), old_first.size()) == kOk;
  Status s = send_first_record(false);
  if (s == kOk) s = sync();
  if (s != kOk) {
    if (had_first && units_.write_records(unit_, kFirstRecordOfSlots, old_first.data(), 1) == kOk) {
      units_.sync(unit_);
    }
    return fail();
  }
  Slot header = Slot::blank();
  Record first = kBlankRecord;
  if (units_.read_record(unit_, kFirstRecordOfSlots, first.data(), first.size()) == kOk) {
    std::memcpy(header.data(), first.data(), kSlotSize);
  }
  pages_->committed_header = header;
  return kOk;
}

// Until the seal is durable a failure leaves the committed state and the
// journal is removed; after it the commit stands (P4, P7).
Status Pager::commit_journalled() {
  const bool in_place = pages_->spilled_in_place;
  Status s = send_pages(in_place ? pages_->committed : kMaxSlot, true);
  if (s == kOk && in_place) s = sync();
  if (s == kOk) s = send_first_record(true);
  // The new header: record 1's in the journal, else the committed one.
  Slot header = pages_->committed_header;
  if (const std::uint64_t* at = spilled_at(kFirstRecordOfSlots); s == kOk && at != nullptr) {
    Record first = kBlankRecord;
    s = read_spilled(*at, first.data());
    std::memcpy(header.data(), first.data(), kSlotSize);
  }
  SealedJournal sealed;
  if (s == kOk) {
    sealed.entries = pages_->journal.entries();
    s = pages_->journal.seal(pages_->committed_header, header);
  }
  channels::File* file = pages_->journal.file();
  if (s == kOk) s = file->sync();
  if (s == kOk) s = units_.sync_folder(unit_);
  if (s != kOk) {
    close_journal(true);
    return fail();
  }
  // Committed: what follows only brings the file up to the journal.
  pages_->committed_header = header;
  std::uint64_t size = 0;
  bool applied = file->size(&size) == kOk && size >= kJournalHeaderBytes;
  sealed.body_bytes = size - kJournalHeaderBytes;
  applied = applied && apply_journal(*file, sealed) == kOk && sync() == kOk;
  close_journal(applied);
  // The file is behind the journal until an attach completes it.
  if (!applied) fail();
  return kOk;
}

// Runs of consecutive images in one transfer each, blank runs in pieces of
// kLargestWriteRecords.
Status Pager::apply_journal(channels::File& file, const SealedJournal& journal) {
  try {
    run_.resize(kLargestWriteRecords * kRecordSize);
  } catch (const std::bad_alloc&) {
    return kWriteFailed;
  }
  read_valid_ = read_record_ = 0;
  std::int32_t run_first = 0;
  std::size_t run_count = 0;
  auto flush = [&]() -> Status {
    if (run_count == 0) return kOk;
    const Status s = units_.write_records(unit_, run_first, run_.data(), run_count, true);
    if (s == kOk) highest_record_ = std::max(highest_record_, run_first + static_cast<std::int32_t>(run_count) - 1);
    run_count = 0;
    return s;
  };
  const Status walked = for_each_journal_entry(file, journal, [&](const JournalEntry& entry) -> Status {
    const std::int32_t count = entry.image != nullptr ? 1 : entry.blanks;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t r = entry.record + i;
      if (run_count != 0 && (r != run_first + static_cast<std::int32_t>(run_count) || run_count == kLargestWriteRecords)) {
        if (Status s = flush(); s != kOk) return s;
      }
      if (run_count == 0) run_first = r;
      std::memcpy(run_.data() + run_count * kRecordSize, entry.image != nullptr ? entry.image : kBlankRecord.data(),
                  kRecordSize);
      ++run_count;
    }
    return kOk;
  });
  if (walked != kOk) return walked;
  return flush();
}

// P6: a sealed journal that belongs to the store's slot 0 is finished (or
// served); any other is removed (or ignored).
Status Pager::recover(bool read_only) {
  if (pages_ == nullptr) return kOk;
  std::unique_ptr<channels::File> file;
  const Status opened = units_.open_beside(unit_, kJournalSuffix, channels::Disposition::kMustExist, read_only, file);
  if (opened == ENOENT) return kOk;
  if (opened != kOk) return kWriteFailed;
  if (!may_be_journal(*file)) {
    file->close();
    return kOk;
  }
  SealedJournal journal;
  bool sealed = false;
  if (read_sealed_journal(*file, journal, sealed) != kOk) {
    file->close();
    return kWriteFailed;
  }
  Record first = kBlankRecord;
  std::uint64_t bytes = 0;
  if (sealed && units_.file_size(unit_, bytes) == kOk && bytes >= static_cast<std::uint64_t>(kRecordSize) &&
      units_.read_record(unit_, kFirstRecordOfSlots, first.data(), first.size()) != kOk) {
    file->close();
    return kWriteFailed;
  }
  Slot now = Slot::blank();
  std::memcpy(now.data(), first.data(), kSlotSize);
  const bool belongs = sealed && (now == journal.old_header || now == journal.new_header);
  if (!belongs) {
    file->close();
    if (!read_only) units_.remove_beside(unit_, kJournalSuffix);
    return kOk;
  }
  if (read_only) {
    // Served: every record of the journal is read from it.
    const Status walked = for_each_journal_entry(*file, journal, [&](const JournalEntry& entry) -> Status {
      try {
        if (entry.image != nullptr) {
          pages_->spilled[entry.record] = entry.at;
          pages_->served_top = std::max(pages_->served_top, entry.record);
        } else {
          for (std::int32_t i = 0; i < entry.blanks; ++i) pages_->spilled[entry.record + i] = kBlankImage;
          pages_->served_top = std::max(pages_->served_top, entry.record + entry.blanks - 1);
        }
      } catch (const std::bad_alloc&) {
        return kWriteFailed;
      }
      return kOk;
    });
    if (walked != kOk) {
      pages_->spilled.clear();
      pages_->served_top = 0;
      file->close();
      return kWriteFailed;
    }
    pages_->served = std::move(file);
    return kOk;
  }
  const std::int32_t highest = highest_record_;
  if (apply_journal(*file, journal) != kOk || sync() != kOk) {
    highest_record_ = highest;
    file->close();
    return kWriteFailed;
  }
  highest_record_ = highest;
  file->close();
  units_.remove_beside(unit_, kJournalSuffix);
  return kOk;
}

void Pager::drop_pages() {
  ++changes_;
  forget_last_page();
  if (pages_ == nullptr) return;
  pages_->clear();
  close_journal(pages_->journal.started());
  note_writable();
}

// Syncs the current unit's file.
Status Pager::sync() { return units_.sync(unit_) == kOk ? kOk : fail(); }

}  // namespace qv::store
