// The table of open units: opening with the host's options, whole-record
// access by record number, the line reader of source files, and closing.

#include "channels/unit_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "channels/record_cache.h"

namespace qv::channels {
namespace {

// How many bytes of a source file the line reader fetches at a time.
constexpr std::size_t kLineBufferSize = 4096;

// The longest record of any direct-access file; a read goes through a
// buffer of this size so that a failed read leaves the caller's untouched.
constexpr std::size_t kLongestRecord = kProgramRecordLength;
static_assert(kStoreRecordLength <= kProgramRecordLength);

// The host's first open option: 0 to 3, the file's status.
constexpr std::int32_t kFirstDisposition = 0;
constexpr std::int32_t kLastDisposition = 3;
// The host's second open option: 0 read and write, 1 read only.
constexpr std::int32_t kReadWrite = 0;
constexpr std::int32_t kReadOnly = 1;

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

// The name up to its last non-blank character.
std::string_view trim_trailing_blanks(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == kBlank) --n;
  return name.substr(0, n);
}

// Only the three record lengths of the file kinds can be opened.
bool valid_record_length(std::int32_t length) {
  return length == kStoreRecordLength || length == kProgramRecordLength || length == kSequential;
}

}  // namespace

struct UnitTable::OpenUnit {
  std::int32_t unit = 0;
  std::string path;
  std::int32_t record_length = 0;
  bool read_only = false;
  std::unique_ptr<File> file;

  // Direct-access units whose file can tell its identity keep a cache of
  // their records; units on one file keep each other's caches coherent.
  std::unique_ptr<RecordCache> cache;
  FileIdentity identity;
  std::uint64_t generation = 0;
  std::uint64_t opening = 0;
  // Whether the unit holds its file's lock.
  bool locked = false;

  // Line reader state of a sequential unit: buffer[pos, fill) is still to
  // be read, next_offset is where the next fetch starts.
  std::array<char, kLineBufferSize> buffer{};
  std::size_t pos = 0;
  std::size_t fill = 0;
  std::uint64_t next_offset = 0;
  bool at_end = false;
  FetchObserver* tap = nullptr;  // told of every buffer fetched (start_tap)
  std::uint64_t tap_start = 0;   // the file offset of the first byte told

  bool direct_access() const { return record_length > 0; }
};

// An empty table working through fs.
UnitTable::UnitTable(FileSystem& fs) : fs_(fs), seen_changes_(fs.change_count()) {}

// Closes, and keeps, every file still open.
UnitTable::~UnitTable() {
  for (auto& u : units_) u->file->close();
}

// The open unit, or nullptr.
UnitTable::OpenUnit* UnitTable::find(std::int32_t unit) const {
  for (const auto& u : units_) {
    if (u->unit == unit) return u.get();
  }
  return nullptr;
}

// Units 1 to 2147483647 without an open file pass.
Status UnitTable::check_unit(std::int32_t unit) const {
  if (unit < 1 || find(unit) != nullptr) return kUnitRejected;
  return kOk;
}

// Validates the options and the name, then opens through the file system.
// A sequential file is always opened read-only.
Status UnitTable::open(std::int32_t unit, std::string_view name, std::int32_t record_length,
                       std::int32_t opt1, std::int32_t opt2) {
  if (Status s = check_unit(unit); s != kOk) return s;
  if (!valid_record_length(record_length)) return kInvalidOpen;
  if (opt1 < kFirstDisposition || opt1 > kLastDisposition) return kInvalidOpen;
  if (opt2 != kReadWrite && opt2 != kReadOnly) return kInvalidOpen;
  name = trim_trailing_blanks(name);
  if (name.empty() || name.find('\0') != std::string_view::npos) return kInvalidOpen;

  const bool read_only = opt2 == kReadOnly || record_length == kSequential;
  try {
    auto entry = std::make_unique<OpenUnit>();
    entry->unit = unit;
    entry->path.assign(name);
    entry->record_length = record_length;
    entry->read_only = read_only;
    units_.reserve(units_.size() + 1);  // so the push below cannot fail
    Status s = fs_.open(entry->path, static_cast<Disposition>(opt1), read_only, &entry->file);
    if (s != kOk) return s;
    if (!entry->file) return EIO;
    entry->generation = ++last_generation_;
    entry->opening = entry->generation;
    count_change();
    FileIdentity identity;
    if (entry->file->identity(&identity) == kOk) {
      // The open, of any kind, may have emptied the file under other units:
      // what they kept of it is dropped, and their generation moves on so
      // that their readers drop what they kept too.
      for (auto& other : units_) {
        if (!other->cache || other->identity != identity) continue;
        other->cache->clear();
        other->generation = entry->generation;
      }
      if (entry->direct_access() && record_cache_) {
        entry->identity = identity;
        entry->cache = std::make_unique<RecordCache>(static_cast<std::size_t>(record_length));
      }
    }
    units_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return kOk;
}

// Whether a file is open on the unit.
bool UnitTable::is_open(std::int32_t unit) const { return find(unit) != nullptr; }

// The unit's record length, 0 when it has no file open.
std::int32_t UnitTable::record_length(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  return u == nullptr ? 0 : u->record_length;
}

// Reads record n (from 1) of exactly the unit's record length. A record
// that does not lie wholly inside the file is kBadRecord, and data is then
// left as it was.
Status UnitTable::read_record(std::int32_t unit, std::int32_t record, std::uint8_t* data,
                              std::size_t length) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  if (!u->direct_access() || record < 1 || length != static_cast<std::size_t>(u->record_length)) {
    return kBadRecord;
  }
  if (u->cache && u->cache->read(record, data)) return kOk;
  if (u->cache) {
    Status s = kOk;
    if (read_ahead(*u, record, data, s)) return kOk;
    if (s != kOk) return s;
  }
  std::array<std::uint8_t, kLongestRecord> staging;
  const std::uint64_t offset = std::uint64_t(record - 1) * std::uint64_t(u->record_length);
  std::size_t done = 0;
  if (Status s = u->file->read_at(offset, staging.data(), length, &done); s != kOk) return s;
  if (done != length) return kBadRecord;
  std::memcpy(data, staging.data(), length);
  if (u->cache) u->cache->store(record, data);
  return kOk;
}

// The records from record on, as many as kReadAheadBytes holds and the
// cache may take, in one read; those that arrived whole go into the cache.
// A failed transfer falls back to the one record's read, which may still
// succeed and tells the status.
bool UnitTable::read_ahead(OpenUnit& u, std::int32_t record, std::uint8_t* data, Status& s) {
  const auto length = static_cast<std::size_t>(u.record_length);
  // Records beyond what the cache may hold are read one at a time.
  const std::size_t cacheable = kRecordCacheBytes / length;
  if (static_cast<std::size_t>(record) > cacheable) return false;
  const std::size_t count =
      std::min(std::max<std::size_t>(1, kReadAheadBytes / length), cacheable - static_cast<std::size_t>(record) + 1);
  try {
    read_ahead_.resize(count * length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::uint64_t offset = std::uint64_t(record - 1) * length;
  std::size_t done = 0;
  if (u.file->read_at(offset, read_ahead_.data(), read_ahead_.size(), &done) != kOk) return false;
  if (done < length) {
    s = kBadRecord;
    return false;
  }
  const std::size_t whole = std::min(done / length, count);
  for (std::size_t i = 0; i < whole; ++i) {
    u.cache->store(static_cast<std::int32_t>(std::int64_t(record) + std::int64_t(i)), read_ahead_.data() + i * length);
  }
  std::memcpy(data, read_ahead_.data(), length);
  return true;
}

void UnitTable::set_record_cache(bool on) {
  record_cache_ = on;
  if (on) return;
  for (auto& u : units_) u->cache.reset();
  ++last_generation_;  // every generation is 0 from now on
}

bool UnitTable::read_only(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  return u != nullptr && u->read_only;
}

// Writes record n (from 1); writing past the end makes the file longer.
Status UnitTable::write_record(std::int32_t unit, std::int32_t record, const std::uint8_t* data,
                               std::size_t length) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  if (!u->direct_access() || record < 1 || length != static_cast<std::size_t>(u->record_length)) {
    return kBadRecord;
  }
  const std::uint64_t offset = std::uint64_t(record - 1) * std::uint64_t(u->record_length);
  const Status s = u->file->write_at(offset, data, length);
  u->generation = ++last_generation_;
  count_change();
  follow_write(*u, record, data, 1, s, true);
  return s;
}

// One write_at over the whole run, then the caches as write_record keeps
// them, record by record.
Status UnitTable::write_records(std::int32_t unit, std::int32_t first, const std::uint8_t* data,
                                std::size_t count, bool take_in) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  if (count == 0) return kOk;
  const auto length = static_cast<std::size_t>(u->record_length);
  if (!u->direct_access() || first < 1 ||
      count - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - first) ||
      count > std::numeric_limits<std::size_t>::max() / length) {
    return kBadRecord;
  }
  const std::uint64_t offset = std::uint64_t(first - 1) * length;
  const Status s = u->file->write_at(offset, data, count * length);
  u->generation = ++last_generation_;
  count_change();
  follow_write(*u, first, data, count, s, take_in);
  return s;
}

void UnitTable::forget_every_file() {
  seen_changes_ = fs_.change_count();
  for (auto& u : units_) {
    if (!u->cache) continue;
    u->cache->clear();
    u->generation = ++last_generation_;
  }
}

// A failed write leaves the records on disk unknown: they are read afresh.
void UnitTable::follow_write(const OpenUnit& u, std::int32_t first, const std::uint8_t* data, std::size_t count,
                             Status s, bool take_new) {
  if (!u.cache) return;
  const auto length = static_cast<std::size_t>(u.record_length);
  for (auto& other : units_) {
    if (!other->cache || other->identity != u.identity) continue;
    other->generation = u.generation;
    if (other->record_length != u.record_length) {
      other->cache->clear();
      continue;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto record = static_cast<std::int32_t>(first + static_cast<std::int32_t>(i));
      if (s != kOk) {
        other->cache->forget(record);
      } else if (take_new) {
        other->cache->store(record, data + i * length);
      } else {
        other->cache->update(record, data + i * length);
      }
    }
  }
}

// Unknown when either unit is not open, both are one unit, or a file
// cannot tell its identity.
std::optional<bool> UnitTable::one_file(std::int32_t unit, std::int32_t other) const {
  FileIdentity a, b;
  const OpenUnit* u = find(unit);
  const OpenUnit* v = find(other);
  if (u == nullptr || v == nullptr || u == v) return std::nullopt;
  if (u->file->identity(&a) != kOk || v->file->identity(&b) != kOk) return std::nullopt;
  return a == b;
}

bool UnitTable::distinct_files(std::int32_t unit, std::int32_t other) const {
  return one_file(unit, other) == false;
}

bool UnitTable::same_file(std::int32_t unit, std::int32_t other) const {
  return one_file(unit, other) == true;
}

Status UnitTable::file_size(std::int32_t unit, std::uint64_t& bytes) const {
  const OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  return u->file->size(&bytes);
}

// Within the table the files' identities decide, so that two units on one
// file exclude each other also where the system's locks are kept per
// process or not at all; the system's lock then excludes everyone else.
Status UnitTable::lock(std::int32_t unit) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kOk;
  if (u->locked) return kOk;
  for (const auto& other : units_) {
    if (other.get() != u && other->locked && same_file(unit, other->unit)) return kAttachedElsewhere;
  }
  const int s = u->file->lock();
  if (s == File::kLockHeld) return kAttachedElsewhere;
  if (s != kOk && s != File::kNoLocks) return s;
  u->locked = true;
  return kOk;
}

void UnitTable::unlock(std::int32_t unit) {
  OpenUnit* u = find(unit);
  if (u == nullptr || !u->locked) return;
  u->file->unlock();
  u->locked = false;
}

bool UnitTable::name_leads_to_file(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  if (u == nullptr) return true;
  FileIdentity open_file, named;
  if (u->file->identity(&open_file) != kOk) return true;
  const int s = fs_.identity_of(u->path, &named);
  if (s == File::kNoIdentity) return true;
  return s == kOk && named == open_file;
}

Status UnitTable::open_beside(std::int32_t unit, std::string_view suffix, Disposition disposition, bool read_only,
                              std::unique_ptr<File>& file) {
  const OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  try {
    const Status s = fs_.open(u->path + std::string(suffix), disposition, read_only, &file);
    if (s == kOk && !file) return EIO;
    return s;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

Status UnitTable::remove_beside(std::int32_t unit, std::string_view suffix) {
  const OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  try {
    return fs_.remove(u->path + std::string(suffix));
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

Status UnitTable::sync_folder(std::int32_t unit) {
  const OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  return fs_.sync_folder(u->path);
}

std::uint64_t UnitTable::generation(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  return u == nullptr || !u->cache ? 0 : u->generation;
}

std::uint64_t UnitTable::opening(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  return u == nullptr ? 0 : u->opening;
}

// Makes everything written on the unit durable.
Status UnitTable::sync(std::int32_t unit) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  return u->file->sync();
}

// The next line: LF ends it, a CR directly before the LF is dropped, the
// last line needs no LF, and columns past 80 are skipped. Each fetched
// piece of the line is found with one search for the LF and copied whole.
void UnitTable::start_tap(std::int32_t unit, FetchObserver& observer) {
  OpenUnit* u = find(unit);
  if (u == nullptr || u->direct_access()) return;
  u->tap = &observer;
  u->tap_start = u->next_offset - (u->fill - u->pos);
  observer.fetched(u->buffer.data() + u->pos, u->fill - u->pos);
}

std::size_t UnitTable::end_tap(std::int32_t unit) {
  OpenUnit* u = find(unit);
  if (u == nullptr || u->tap == nullptr) return 0;
  u->tap = nullptr;
  return u->fill - u->pos;
}

Status UnitTable::read_tapped(std::int32_t unit, std::uint64_t offset, std::size_t length, std::string& out) {
  OpenUnit* u = find(unit);
  if (u == nullptr || u->direct_access()) return kNoSuchUnit;
  out.clear();
  try {
    out.resize(length);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::size_t got = 0;
  while (got < length) {
    std::size_t done = 0;
    const Status s = u->file->read_at(u->tap_start + offset + got, out.data() + got, length - got, &done);
    if (s != kOk) {
      out.resize(got);
      return s;
    }
    if (done == 0) break;
    got += done;
  }
  out.resize(got);
  return kOk;
}

std::string UnitTable::file_name(std::int32_t unit) const {
  const OpenUnit* u = find(unit);
  return u == nullptr ? std::string() : u->path;
}

Status UnitTable::read_whole_file(const std::string& name, std::string& bytes) {
  bytes.clear();
  std::unique_ptr<File> file;
  if (const int s = fs_.open(name, Disposition::kMustExist, true, &file); s != 0) return s;
  Status s = kOk;
  try {
    std::array<char, 1 << 16> chunk;
    for (std::uint64_t offset = 0;;) {
      std::size_t done = 0;
      s = file->read_at(offset, chunk.data(), chunk.size(), &done);
      if (s != kOk || done == 0) break;
      bytes.append(chunk.data(), done);
      offset += done;
    }
  } catch (const std::bad_alloc&) {
    s = ENOMEM;
  }
  file->close();
  return s;
}

Status UnitTable::read_line(std::int32_t unit, SourceLine& line) {
  OpenUnit* u = find(unit);
  if (u == nullptr) return kNoSuchUnit;
  if (u->direct_access()) return kBadRecord;

  line = SourceLine::blank();
  std::size_t column = 0;
  auto put = [&](const char* text, std::size_t n) {
    if (n > kSourceColumns - column && u->tap != nullptr) u->tap->long_line();
    n = std::min(n, kSourceColumns - column);
    if (n > 0) std::memcpy(&line[column], text, n);
    column += n;
  };
  bool any = false;         // a character (or the LF) of this line was read
  bool pending_cr = false;  // the last piece ended in a CR held back: it
                            // counts unless the next piece starts with LF
  for (;;) {
    if (u->pos == u->fill) {
      if (u->at_end) break;
      std::size_t done = 0;
      Status s = u->file->read_at(u->next_offset, u->buffer.data(), u->buffer.size(), &done);
      if (s != kOk) return s;
      u->next_offset += done;
      u->pos = 0;
      u->fill = done;
      if (u->tap != nullptr) u->tap->fetched(u->buffer.data(), done);
      if (done == 0) {
        u->at_end = true;
        break;
      }
    }
    const char* piece = u->buffer.data() + u->pos;
    const std::size_t available = u->fill - u->pos;
    const auto* lf = static_cast<const char*>(std::memchr(piece, kLineFeed, available));
    std::size_t n = lf == nullptr ? available : static_cast<std::size_t>(lf - piece);
    any = true;
    if (pending_cr && n > 0) put(&kCarriageReturn, 1);
    pending_cr = false;
    if (lf != nullptr) {
      u->pos += n + 1;
      if (n > 0 && piece[n - 1] == kCarriageReturn) --n;
      put(piece, n);
      return kOk;
    }
    u->pos = u->fill;
    if (piece[n - 1] == kCarriageReturn) {
      pending_cr = true;
      --n;
    }
    put(piece, n);
  }
  if (!any) return kEndOfFile;
  if (pending_cr) put(&kCarriageReturn, 1);
  return kOk;
}

// Takes the unit out of the table, closes its file and, when asked,
// removes it (also when the close failed: the handle is gone either way).
// The first failure is the status.
Status UnitTable::close(std::int32_t unit, bool remove_file) {
  auto it = std::find_if(units_.begin(), units_.end(),
                         [unit](const std::unique_ptr<OpenUnit>& u) { return u->unit == unit; });
  if (it == units_.end()) return kNoSuchUnit;
  std::unique_ptr<OpenUnit> u = std::move(*it);
  units_.erase(it);
  ++last_generation_;  // the unit's generation is gone: 0 from now on
  Status s = u->file->close();
  if (remove_file) {
    Status removed = fs_.remove(u->path);
    if (s == kOk) s = removed;
  }
  return s;
}

}  // namespace qv::channels
