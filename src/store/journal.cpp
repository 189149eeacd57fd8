// Writing a store's journal, and reading back a sealed one.
#include "store/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/fixed_text.h"
#include "common/limits.h"

namespace qv::store {
namespace {

constexpr std::size_t kImageBytes = limits::kStoreRecordLength;
// The journal is written and read in pieces of this size.
constexpr std::size_t kPieceBytes = limits::kLargestWriteBytes;

// Little-endian whatever the host: the loop runs from the last byte down, so p[0] ends in the low
// bits. Bytes 01 02 followed by six zeros give 0x0201, which is 513.
std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void store_u64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads exactly size bytes at offset; kBadRecord (EIO) when fewer arrive.
Status read_exactly(channels::File& file, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  if (const int s = file.read_at(offset, data, size, &done); s != 0) return s;
  // A read that succeeds but comes up short would leave stale bytes in data, so it counts as a
  // failure.
  return done == size ? kOk : EIO;
}

}  // namespace

// Takes whole 8-byte words; up to 7 bytes left at the end do not enter the sum. Passing one call's
// result as the next call's sum gives the same value as one call over all the bytes only if every
// split falls on a multiple of 8. That matters because the writer sums by head and image, and the
// reader by piece.
std::uint64_t journal_checksum(std::uint64_t sum, const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    sum = (sum ^ load_u64(bytes + i)) * 0xff51afd7ed558ccdull;
    sum = (sum << 31 | sum >> 33) + 0xc4ceb9fe1a85ec53ull;
  }
  return sum;
}

void JournalWriter::start(std::unique_ptr<channels::File> file) {
  file_ = std::move(file);
  buffer_.clear();
  // The body starts after the header's space, which stays unwritten until seal.
  end_ = kJournalHeaderBytes;
  sum_ = kJournalChecksumStart;
  entries_ = 0;
}

// The buffer goes out when a piece is full; the checksum follows the
// bytes in their order in the file.
Status JournalWriter::add(const std::uint8_t* bytes, std::size_t size) {
  try {
    if (buffer_.size() + size > kPieceBytes) {
      if (Status s = flush(); s != kOk) return s;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  // Reached only once the buffer holds the bytes, so a failed add moves neither the sum nor the
  // end.
  sum_ = journal_checksum(sum_, bytes, size);
  end_ += size;
  return kOk;
}

Status JournalWriter::add_image(std::int32_t record, const std::uint8_t* image, std::uint64_t& at) {
  std::uint8_t head[kJournalEntryHead];
  store_i32(head, record);
  // A blank count of 0 marks an entry whose image follows its head.
  store_i32(head + 4, 0);
  if (Status s = add(head, sizeof head); s != kOk) return s;
  // Taken between head and image, so it is the file offset of the image itself. The bytes may
  // still be in the buffer; the file has them only after a flush.
  at = end_;
  if (Status s = add(image, kImageBytes); s != kOk) return s;
  ++entries_;
  return kOk;
}

// One head stands for the whole run, with no image: first 10 and count 3 cover records 10, 11 and
// 12. The count must be above 0, since the reader takes 0 to mean that an image follows.
Status JournalWriter::add_blanks(std::int32_t first, std::int32_t count) {
  std::uint8_t head[kJournalEntryHead];
  store_i32(head, first);
  store_i32(head + 4, count);
  if (Status s = add(head, sizeof head); s != kOk) return s;
  ++entries_;
  return kOk;
}

Status JournalWriter::flush() {
  if (buffer_.empty()) return kOk;
  // end_ already counts the buffered bytes. With end_ at 1000 and 200 bytes buffered, the piece
  // goes to offset 800.
  const std::uint64_t at = end_ - buffer_.size();
  const Status s = file_->write_at(at, buffer_.data(), buffer_.size());
  buffer_.clear();
  return s;
}

Status JournalWriter::seal(const Slot& old_header, const Slot& new_header) {
  // The body goes out before the header, and a failure here leaves the header unwritten.
  if (Status s = flush(); s != kOk) return s;
  std::uint8_t header[kJournalHeaderBytes] = {};
  std::memcpy(header + journal_field::kMagic, kJournalMagic, sizeof kJournalMagic);
  store_i32(header + journal_field::kEntries, static_cast<std::int32_t>(entries_));
  store_i32(header + journal_field::kRecordLength, static_cast<std::int32_t>(kImageBytes));
  store_u64(header + journal_field::kBodyBytes, end_ - kJournalHeaderBytes);
  store_u64(header + journal_field::kBodySum, sum_);
  std::memcpy(header + journal_field::kOldHeader, old_header.data(), kSlotSize);
  std::memcpy(header + journal_field::kNewHeader, new_header.data(), kSlotSize);
  // Covers every header byte before this field, so it must be computed after the other fields are
  // in place.
  store_u64(header + journal_field::kHeaderSum,
            journal_checksum(kJournalChecksumStart, header, journal_field::kHeaderSum));
  return file_->write_at(0, header, sizeof header);
}

// Hands the file to the caller and drops bytes not yet flushed. The writer then has no file until
// start is called again.
std::unique_ptr<channels::File> JournalWriter::finish() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  return std::move(file_);
}

bool may_be_journal(channels::File& file) {
  std::uint8_t head[kJournalHeaderBytes];
  std::size_t done = 0;
  if (file.read_at(0, head, sizeof head, &done) != 0) return false;
  if (done == 0) return true;
  if (done >= sizeof kJournalMagic && std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0) return true;
  // A header that is still all zeros also counts, as seal may not have run yet. This test is
  // looser than read_sealed_journal, which verifies the checksums.
  return std::all_of(head, head + done, [](std::uint8_t b) { return b == 0; });
}

// The header first, then the whole body through the checksum.
Status read_sealed_journal(channels::File& file, SealedJournal& journal, bool& sealed) {
  // Returning kOk with sealed false means the file is no complete journal; other statuses report a
  // failed read or lack of memory. The journal's fields may be partly filled by then, so they
  // count only when sealed is true.
  sealed = false;
  std::uint8_t header[kJournalHeaderBytes];
  std::size_t done = 0;
  if (const int s = file.read_at(0, header, sizeof header, &done); s != 0) return s;
  if (done < sizeof header) return kOk;
  if (std::memcmp(header + journal_field::kMagic, kJournalMagic, sizeof kJournalMagic) != 0) return kOk;
  if (load_u64(header + journal_field::kHeaderSum) !=
      journal_checksum(kJournalChecksumStart, header, journal_field::kHeaderSum)) {
    return kOk;
  }
  if (load_i32(header + journal_field::kRecordLength) != static_cast<std::int32_t>(kImageBytes)) return kOk;
  journal.entries = static_cast<std::uint32_t>(load_i32(header + journal_field::kEntries));
  journal.body_bytes = load_u64(header + journal_field::kBodyBytes);
  std::memcpy(journal.old_header.data(), header + journal_field::kOldHeader, kSlotSize);
  std::memcpy(journal.new_header.data(), header + journal_field::kNewHeader, kSlotSize);
  std::uint64_t size = 0;
  if (const int s = file.size(&size); s != 0) return s;
  // The first test keeps the unsigned subtraction from wrapping. Bytes beyond the body are
  // allowed.
  if (size < kJournalHeaderBytes || size - kJournalHeaderBytes < journal.body_bytes) return kOk;
  std::vector<std::uint8_t> piece;
  try {
    piece.resize(kPieceBytes);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::uint64_t sum = kJournalChecksumStart;
  for (std::uint64_t at = 0; at < journal.body_bytes;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, journal.body_bytes - at));
    if (Status s = read_exactly(file, kJournalHeaderBytes + at, piece.data(), n); s != kOk) return s;
    sum = journal_checksum(sum, piece.data(), n);
    at += n;
  }
  if (sum != load_u64(header + journal_field::kBodySum)) return kOk;
  // The entries must fill the body exactly, as the writer lays them out.
  std::uint32_t counted = 0;
  const Status walked = for_each_journal_entry(file, journal, [&](const JournalEntry&) {
    ++counted;
    return kOk;
  });
  // A body that breaks the layout makes the journal unsealed, not unreadable.
  if (walked == kMalformedJournal) return kOk;
  if (walked != kOk) return walked;
  sealed = counted == journal.entries;
  return kOk;
}

// The body read in pieces; an entry that would run past the body, or a
// record number or blank count that no store has, ends the walk.
Status for_each_journal_entry(channels::File& file, const SealedJournal& journal,
                              const std::function<Status(const JournalEntry&)>& visit) {
  constexpr std::size_t kEntryBytes = kJournalEntryHead + kImageBytes;
  std::vector<std::uint8_t> piece;
  try {
    piece.resize(kPieceBytes);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::uint64_t piece_at = 0;  // body offset of piece[0]
  std::size_t piece_size = 0;
  // Makes the body's bytes [at, at + n) lie in the piece.
  auto have = [&](std::uint64_t at, std::size_t n, const std::uint8_t*& bytes) -> Status {
    if (at + n > journal.body_bytes) return kMalformedJournal;
    // A range not wholly in the piece is read afresh from its own start, so an entry straddling
    // two pieces ends up contiguous. This relies on an entry fitting in one piece. Each refill
    // overwrites what earlier pointers referred to.
    if (at < piece_at || at + n > piece_at + piece_size) {
      piece_at = at;
      piece_size = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, journal.body_bytes - at));
      if (Status s = read_exactly(file, kJournalHeaderBytes + at, piece.data(), piece_size); s != kOk) return s;
    }
    bytes = piece.data() + (at - piece_at);
    return kOk;
  };
  static_assert(kEntryBytes <= kPieceBytes);
  for (std::uint64_t at = 0; at < journal.body_bytes;) {
    const std::uint8_t* head = nullptr;
    if (Status s = have(at, kJournalEntryHead, head); s != kOk) return s;
    JournalEntry entry;
    entry.record = load_i32(head);
    entry.blanks = load_i32(head + 4);
    // The run's last record, record + blanks - 1, must fit 32 bits; the subtraction avoids
    // overflowing in the test. For record INT32_MAX, 1 blank passes and 2 do not.
    if (entry.record < 1 || entry.blanks < 0 || entry.blanks - 1 > INT32_MAX - entry.record) {
      return kMalformedJournal;
    }
    if (entry.blanks == 0) {
      // May refill the piece, so head is set again before the image is taken from it.
      if (Status s = have(at, kEntryBytes, head); s != kOk) return s;
      // Points into the piece, so a visitor must copy the image if it needs it after returning.
      entry.image = head + kJournalEntryHead;
      entry.at = kJournalHeaderBytes + at + kJournalEntryHead;
      at += kEntryBytes;
    } else {
      at += kJournalEntryHead;
    }
    if (Status s = visit(entry); s != kOk) return s;
  }
  return kOk;
}

}  // namespace qv::store
