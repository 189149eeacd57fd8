// The table of open units: every file the library works on is opened on a
// unit that the host chose and is afterwards addressed only by that unit.
// Direct-access files are read and written in whole fixed-length records
// numbered from 1 (record n at byte offset (n-1) x length); a source file is
// read line by line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channels/file_interface.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "common/system_errors.h"

namespace qv::channels {

// Record lengths that files are opened with.
inline constexpr std::int32_t kStoreRecordLength = limits::kStoreRecordLength;
inline constexpr std::int32_t kProgramRecordLength = limits::kProgramRecordLength;
inline constexpr std::int32_t kSequential = -1;  // a source text, read by lines

// Columns of a source line that count; the rest of a longer line is ignored.
inline constexpr std::size_t kSourceColumns = limits::kSourceColumns;
using SourceLine = FixedText<kSourceColumns>;

// Statuses of the unit table.
inline constexpr Status kUnitRejected = statuses::kUnitRejected;  // unit check: not 1..2^31-1 or in use
inline constexpr Status kInvalidOpen = statuses::kInvalidOpen;    // bad option, blank name, NUL in name
inline constexpr Status kEndOfFile = -1;                          // read_line: no more lines
inline constexpr Status kNoSuchUnit = system_error::kBadHandle;  // no file is open on the unit
inline constexpr Status kBadRecord = system_error::kIo;            // record outside the file or wrong length

// How many bytes a record read that misses the record cache reads from
// the file at once, so that attaching a store and reading it back takes a
// few large reads rather than one per record.
inline constexpr std::size_t kReadAheadBytes = limits::kReadAheadBytes;

// Told of every buffer of bytes that read_line fetches from a sequential
// unit's file while it is tapped (see start_tap).
class FetchObserver {
 public:
  virtual void fetched(const char* bytes, std::size_t n) noexcept = 0;
  // A line read was longer than the columns that count (a CR right before
  // its LF not counted).
  virtual void long_line() noexcept = 0;

 protected:
  ~FetchObserver() = default;
};

class UnitTable {
 public:
  explicit UnitTable(FileSystem& fs = platform_file_system());
  ~UnitTable();
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // 0 when a file can be opened on the unit.
  Status check_unit(std::int32_t unit) const;

  // Opens name (up to its last non-blank character) on the unit with the
  // given record length (256, 800 or kSequential) and the host's two open
  // options. Returns 0 or the open status.
  Status open(std::int32_t unit, std::string_view name, std::int32_t record_length,
              std::int32_t opt1, std::int32_t opt2);

  bool is_open(std::int32_t unit) const;

  // The record length the unit was opened with (kSequential for a source),
  // 0 when no file is open on it.
  std::int32_t record_length(std::int32_t unit) const;

  // Whole-record access on a direct-access unit. A record read or written
  // once is read again from memory (see record_cache.h) as long as the
  // file is only changed through this table; a record read from the file
  // brings the records after it into that memory with it, up to
  // kReadAheadBytes in one transfer. A read of a record that
  // does not lie wholly inside the file fails (kBadRecord, data untouched);
  // so does a record number below 1, a length other than the unit's record
  // length, or a sequential unit. Otherwise the status is 0 or the system's
  // error number (ENOSPC, EFBIG, EBADF on a read-only unit, ...).
  Status read_record(std::int32_t unit, std::int32_t record, std::uint8_t* data, std::size_t length);
  Status write_record(std::int32_t unit, std::int32_t record, const std::uint8_t* data, std::size_t length);
  Status sync(std::int32_t unit);

  // Writes count consecutive records from record first in one transfer:
  // the file ends up as after count write_record calls in record order
  // that all succeeded, and every unit on it reads what the file then
  // holds. A record a cache holds is replaced there; one it does not hold
  // is not taken in (a program compiled is mostly never read back whole),
  // so it is read from the file when it is first needed. On a failure the
  // status is that of the transfer and none of the records is read from
  // memory again. count 0 writes nothing and returns 0. With take_in, the
  // unit's cache takes every record in (a store's records written back are
  // soon read again).
  Status write_records(std::int32_t unit, std::int32_t first, const std::uint8_t* data,
                       std::size_t count, bool take_in = false);

  // Whether direct-access files opened from now on keep their records in
  // memory (the default, for files that tell their identity); switching
  // it off drops what every unit keeps.
  void set_record_cache(bool on);

  // True when the unit's file was opened read-only (a source always is).
  bool read_only(std::int32_t unit) const;

  // True when both units are open on files that tell their identity and
  // these differ: a write on one then never changes what the other reads.
  bool distinct_files(std::int32_t unit, std::int32_t other) const;
  // True when both are open units, not one, on files that tell their
  // identity and it is the same.
  bool same_file(std::int32_t unit, std::int32_t other) const;

  // The length in bytes of the unit's file as the system sees it now.
  Status file_size(std::int32_t unit, std::uint64_t& bytes) const;

  // Takes the exclusive lock on the unit's file for as long as the unit
  // stays open (or until unlock): kOk, also on a file system that keeps
  // no locks; kAttachedElsewhere when another unit of this table is open
  // on the same file and holds its lock, or another handle holds it (in
  // another table of this process or in another process); otherwise the
  // system's error number. A unit that holds the lock may ask again; a
  // unit without a file has nothing to lock (kOk), so that whoever uses
  // it meets its own status for that.
  Status lock(std::int32_t unit);
  // Releases the unit's lock; nothing when it holds none.
  void unlock(std::int32_t unit);

  // False when the name the unit's file was opened by leads to another
  // file now, or to none (the file was renamed, removed or replaced since
  // the open); true when it leads to the same file or that cannot be told.
  bool name_leads_to_file(std::int32_t unit) const;

  // A file beside the unit's: its name is the unit's file name with the
  // suffix appended, and it is reached through the same file system, never
  // through a unit. 0 or the system's error number (kNoSuchUnit when no
  // file is open on the unit).
  Status open_beside(std::int32_t unit, std::string_view suffix, Disposition disposition, bool read_only,
                     std::unique_ptr<File>& file);
  Status remove_beside(std::int32_t unit, std::string_view suffix);
  // Makes the names in the unit's file's folder durable (a file beside it
  // created or removed).
  Status sync_folder(std::int32_t unit);

  // A number that changes whenever the unit's file may have changed
  // through this table: at every open and at every record write on that
  // file (through any unit). 0 when no file is open on the unit, or when
  // its file cannot tell its identity (and so gets no record cache either).
  // A reader that keeps what it read from the unit may keep it as long as
  // this number stays the same and is not 0.
  std::uint64_t generation(std::int32_t unit) const;
  // Drops what the table keeps of its files (record caches, generations)
  // when another table on the same file system has opened or written a
  // file since this one last looked; nothing otherwise. A reader that
  // promises to see every change made through the library, such as the
  // interpreter at each call, asks it first.
  void catch_up() {
    if (fs_.change_count() != seen_changes_) [[unlikely]] forget_every_file();
  }
  // A number that moves on whenever any unit's generation does (a file
  // opened, written or closed), so that a reader can tell at a glance that
  // the generations it checked still hold.
  std::uint64_t last_generation() const { return last_generation_; }
  // A number given to the file when it was opened on the unit, unique
  // among the opens of this table and kept while the file stays open
  // (writes do not move it); 0 when no file is open on the unit. What was
  // learnt about the file on a unit holds as long as this stays the same.
  std::uint64_t opening(std::int32_t unit) const;

  // Next line of a sequential unit, blank-padded to 80 columns; kEndOfFile
  // after the last line, kBadRecord on a direct-access unit, or the
  // system's error number of a failed read.
  Status read_line(std::int32_t unit, SourceLine& line);

  // From now on the observer is told of the bytes that read_line takes
  // from the sequential unit's file, whole buffers as they are fetched
  // (first what was fetched before and is not read yet), so that watching
  // them costs nothing per line. end_tap ends it and gives how many of the
  // bytes told are not read yet. What a reader of the whole source needs
  // to tell warnings at their places. Nothing on a unit that is not open or
  // not sequential (end_tap then gives 0).
  void start_tap(std::int32_t unit, FetchObserver& observer);
  std::size_t end_tap(std::int32_t unit);
  // Reads the bytes from offset on of the file the tapped unit reads, the
  // first told to the observer being at offset 0, up to length of them;
  // out receives what could be read. kOk, or the system's error number (a
  // file that cannot be read again, as a pipe).
  Status read_tapped(std::int32_t unit, std::uint64_t offset, std::size_t length, std::string& out);

  // The name the unit's file was opened by; empty when none is open there.
  std::string file_name(std::int32_t unit) const;
  // The whole content of the file of that name, opened read-only through
  // this table's file system and closed again: kOk, or the open's or the
  // read's error number.
  Status read_whole_file(const std::string& name, std::string& bytes);

  // Closes the unit, removing the file when asked. Fails with kNoSuchUnit
  // when no file is open on it, or with the system's error number when the
  // close or the removal fails (the unit is free afterwards in every case).
  Status close(std::int32_t unit, bool remove_file);

 private:
  struct OpenUnit;
  OpenUnit* find(std::int32_t unit) const;
  // Whether two units are open on one file, when that can be told.
  std::optional<bool> one_file(std::int32_t unit, std::int32_t other) const;
  // After a write of count records from first through unit u, with status
  // s: every unit on the same file takes u's new generation, and its cache
  // replaces the records (taking in those it did not hold only when
  // take_new), forgets them when the write failed, or is emptied when its
  // record length differs, as its records then lie elsewhere.
  void follow_write(const OpenUnit& u, std::int32_t first, const std::uint8_t* data, std::size_t count,
                    Status s, bool take_new);

  // Reads the records from record on into the unit's cache in one
  // transfer, record itself into data; false when the transfer failed or
  // did not bring record whole (status s then says why).
  bool read_ahead(OpenUnit& u, std::int32_t record, std::uint8_t* data, Status& s);

  // catch_up's work, and the count of the file system's changes this
  // table has seen: its own, and the others' up to its last catch_up.
  void forget_every_file();
  void count_change() {
    if (fs_.count_change() == seen_changes_) ++seen_changes_;
  }
  FileSystem& fs_;
  std::uint64_t seen_changes_ = 0;
  std::vector<std::unique_ptr<OpenUnit>> units_;
  std::vector<std::uint8_t> read_ahead_;  // the bytes of one read-ahead
  bool record_cache_ = true;
  std::uint64_t last_generation_ = 0;
};

// The companion text search: the 1-based position of the first (or, when
// backwards, the last) occurrence of c in text, 0 when there is none.
std::int32_t find_character(std::string_view text, char c, bool backwards);

}  // namespace qv::channels
