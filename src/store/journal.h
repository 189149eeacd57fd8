// The journal of a store: the file NAME-journal beside the store file
// NAME, which holds the records a mode-1 detach is about to write, so that
// the store file only ever changes from one committed state to the next
// (the pager's design notes in pager.h, the format in
// docs/file-formats.md).
//
// The file: a 512-byte header, then entries, each an 8-byte head (the
// record number and a blank count, both 32-bit little-endian) followed,
// for a blank count of 0, by the record's 256-byte image; a blank count n
// above 0 stands for n blank records from that record on. The header,
// written after every entry, holds the entries' count and length, a
// checksum of them, the store's header slot before and after, and a
// checksum of itself: a journal is sealed when all of it is there and
// checks, and only a sealed journal is ever applied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "channels/file_interface.h"
#include "common/status.h"
#include "store/entry.h"

namespace qv::store {

inline constexpr std::string_view kJournalSuffix = "-journal";
inline constexpr std::size_t kJournalHeaderBytes = 512;
inline constexpr std::size_t kJournalEntryHead = 8;

// Byte offsets of the journal header's fields.
namespace journal_field {
inline constexpr int kMagic = 0;          // 8 bytes, kJournalMagic
inline constexpr int kEntries = 8;        // 4 bytes
inline constexpr int kRecordLength = 12;  // 4 bytes, 256
inline constexpr int kBodyBytes = 16;     // 8 bytes: the entries' length
inline constexpr int kBodySum = 24;       // 8 bytes: checksum of the entries
inline constexpr int kOldHeader = 32;     // 32 bytes: the store's slot 0 before
inline constexpr int kNewHeader = 64;     // 32 bytes: the store's slot 0 after
inline constexpr int kHeaderSum = 96;     // 8 bytes: checksum of bytes 0 to 95
inline constexpr int kEnd = 104;          // the rest of the 512 bytes is zero
}  // namespace journal_field

inline constexpr char kJournalMagic[8] = {'q', 'v', 'j', 'o', 'u', 'r', 'n', '1'};

// The checksum of the journal: 64 bits over 8-byte little-endian words,
// each mixed in by a multiply and a rotation, so that a word lost, moved
// or changed changes it. size is a multiple of 8.
std::uint64_t journal_checksum(std::uint64_t sum, const std::uint8_t* bytes, std::size_t size);
inline constexpr std::uint64_t kJournalChecksumStart = 0x9e3779b97f4a7c15ull;

// Writes a journal into a file just emptied: entries as they come (kept
// in a buffer and written in large pieces), then the seal.
class JournalWriter {
 public:
  void start(std::unique_ptr<channels::File> file);
  bool started() const { return file_ != nullptr; }
  channels::File* file() const { return file_.get(); }
  std::uint32_t entries() const { return entries_; }

  // Adds a record's image; at receives the offset of the image in the
  // file. Entries are read back only after flush().
  Status add_image(std::int32_t record, const std::uint8_t* image, std::uint64_t& at);
  // Adds count blank records from first on.
  Status add_blanks(std::int32_t first, std::int32_t count);
  // Writes the buffered entries.
  Status flush();
  // Writes the buffered entries and then the header with both slot
  // images: synced, the journal is sealed.
  Status seal(const Slot& old_header, const Slot& new_header);
  // Gives the file back (to close or keep) and forgets the journal.
  std::unique_ptr<channels::File> finish();

 private:
  Status add(const std::uint8_t* bytes, std::size_t size);

  std::unique_ptr<channels::File> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t end_ = kJournalHeaderBytes;  // where the next entry goes
  std::uint64_t sum_ = kJournalChecksumStart;
  std::uint32_t entries_ = 0;
};

// Whether the file can be a journal, sealed or not: empty, or beginning
// with the magic, or with 512 zero bytes (where an unsealed journal's
// header will go). A file of that name that is none (another program's,
// or a store the host named so) is never emptied, applied or removed.
bool may_be_journal(channels::File& file);

// A sealed journal as its header describes it.
struct SealedJournal {
  std::uint32_t entries = 0;
  std::uint64_t body_bytes = 0;
  Slot old_header = Slot::blank();
  Slot new_header = Slot::blank();
};

// Reads the journal's header and checks the whole journal: sealed is true
// when the header checks, every entry is there and their checksum is the
// header's; false for anything else (an empty, torn or foreign file). A
// status other than kOk: the file could not be read.
Status read_sealed_journal(channels::File& file, SealedJournal& journal, bool& sealed);

// What for_each_journal_entry gives for entries that no writer lays out
// (a record below 1, a negative blank count, an entry past the body).
inline constexpr Status kMalformedJournal = -5;

// One entry of a journal: the record, its blank count and, for a count of
// 0, its image and the image's offset in the file.
struct JournalEntry {
  std::int32_t record = 0;
  std::int32_t blanks = 0;
  const std::uint8_t* image = nullptr;
  std::uint64_t at = 0;
};
// Reads the entries of a sealed journal in order and gives each to visit,
// which stops the walk with a status other than kOk; kMalformedJournal,
// or the status of a failed read.
Status for_each_journal_entry(channels::File& file, const SealedJournal& journal,
                              const std::function<Status(const JournalEntry&)>& visit);

}  // namespace qv::store
