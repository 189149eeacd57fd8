// The one door between the library and the system's files. Everything the
// channel layer does to a file goes through these two small interfaces, so a
// platform port replaces one implementation and tests inject I/O faults by
// wrapping it. Nothing outside src/channels/ calls the system's file
// functions.
//
// Every call returns 0 or the system's error number (errno on POSIX).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv::channels {

// How an open treats an existing or missing file (the host's first open
// option).
enum class Disposition : std::int32_t {
  kOpenOrCreate = 0,  // open it if it exists, else create it
  kMustExist = 1,     // fail with "no such file" when missing
  kMustNotExist = 2,  // fail with "exists" when present; create it
  kReplace = 3,       // create it, or truncate it if it exists
};

// What tells two open files apart: equal for two handles on one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes at offset; *done receives how many arrived
  // (fewer only at the end of the file).
  virtual int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) = 0;
  // Writes all size bytes at offset, or fails.
  virtual int write_at(std::uint64_t offset, const void* data, std::size_t size) = 0;
  // Makes everything written so far durable.
  virtual int sync() = 0;
  virtual int size(std::uint64_t* bytes) = 0;
  // Releases the handle; the object is not used afterwards.
  virtual int close() = 0;
  // The file's identity, so that handles on one file can be kept coherent.
  // A file that cannot tell it (the default) gets no record cache.
  virtual int identity(FileIdentity* id) {
    (void)id;
    return kNoIdentity;
  }
  static constexpr int kNoIdentity = -1;

  // Takes an exclusive, advisory lock on the whole file for this handle,
  // without waiting: 0 when taken; kLockHeld when another handle holds it,
  // opened by this process or another; kNoLocks when the file system keeps
  // no locks (the default); else the system's error number. The lock
  // belongs to the handle and goes with unlock() or close(); it keeps no
  // one from reading or writing the file, only other lock calls out.
  virtual int lock() { return kNoLocks; }
  virtual int unlock() { return 0; }
  static constexpr int kLockHeld = -2;
  static constexpr int kNoLocks = -3;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, Disposition disposition, bool read_only,
                   std::unique_ptr<File>* file) = 0;
  virtual int remove(const std::string& path) = 0;
  // Makes the folder entries of path's folder durable: a file created or
  // removed there since is then found, or not, after a power loss. 0 where
  // a file's own sync already does it (the default).
  virtual int sync_folder(const std::string& path) {
    (void)path;
    return 0;
  }
  // The identity of the file the path leads to now, as File::identity
  // tells it of an open handle; File::kNoIdentity where that cannot be
  // told (the default), the system's error number (ENOENT: no such file).
  virtual int identity_of(const std::string& path, FileIdentity* id) {
    (void)path;
    (void)id;
    return File::kNoIdentity;
  }

  // A count that every unit table on this file system moves on at each
  // open and each record write, so that a table (of one runtime) can tell
  // that another table (of another runtime) may have changed a file it
  // keeps records of. Tables on different threads share it.
  std::uint64_t change_count() const { return changes_.load(std::memory_order_acquire); }
  // Moves the count on; the count before.
  std::uint64_t count_change() { return changes_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<std::uint64_t> changes_{0};
};

// Moves on in a child process each time the process forks, so that
// whatever was opened before a fork can tell that it is now in a copy of
// its process. Always 0 where processes do not fork. It counts forks only
// once watch_forks() was called (which gives it too); a load, nothing more.
std::uint64_t fork_generation();
std::uint64_t watch_forks();

// The implementation of this platform.
FileSystem& platform_file_system();

}  // namespace qv::channels
