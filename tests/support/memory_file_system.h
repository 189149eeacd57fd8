// MemoryFileSystem: a FileSystem that keeps every file as bytes in memory,
// for fuzzers and tests that must never touch the disk and must be fast.
//
//   qv::testing::MemoryFileSystem fs;           // declare it before the table
//   qv::channels::UnitTable units(fs);
//   fs.put("store.qvs", bytes);                 // a file with given contents
//   fs.contents("store.qvs");                   // what a file holds now
//
// Files behave like POSIX files opened with pread/pwrite: a read past the
// end delivers fewer bytes, a write past the end makes the file longer (the
// gap reads as zero bytes). No file grows above the size limit: a write that
// would end beyond it fails with EFBIG and changes nothing, as a real
// file-size limit does, so a hostile store header cannot make a test eat all
// memory. Removing a file that is still open keeps its bytes for the open
// handles, as unlink does. A file's lock is held by one handle at a time,
// as flock's is by one open of the file. The MemoryFileSystem must outlive
// every file opened through it.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "channels/file_interface.h"

namespace qv::testing {

class MemoryFileSystem final : public channels::FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Default largest file: far above any store or program a test builds,
  // far below what a test machine can hold.
  static constexpr std::uint64_t kDefaultSizeLimit = std::uint64_t{64} << 20;

  explicit MemoryFileSystem(std::uint64_t size_limit = kDefaultSizeLimit) : size_limit_(size_limit) {}

  // Whether files tell their identity (each file its own), so that the
  // unit table keeps record caches and the interpreter its program cache
  // for them, as for files on disk. Off unless asked for.
  void tell_identity(bool on) { identity_ = on; }

  // Creates or replaces the file path with the given bytes.
  void put(const std::string& path, std::string_view bytes) {
    files_[path] = std::make_shared<Bytes>(bytes.begin(), bytes.end());
  }
  void put(const std::string& path, const Bytes& bytes) { files_[path] = std::make_shared<Bytes>(bytes); }

  bool exists(const std::string& path) const { return files_.count(path) != 0; }

  // The paths of all files, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& [path, bytes] : files_) out.push_back(path);
    return out;
  }

  // The current bytes of path (empty when there is no such file).
  Bytes contents(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? Bytes() : *it->second;
  }

  // The size of path now (0 when there is no such file).
  std::uint64_t size_of(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? 0 : it->second->size();
  }

  void set_size_limit(std::uint64_t bytes) { size_limit_ = bytes; }
  // A size limit of path's own, below the file system's: writes that would
  // take the file beyond bytes fail with EFBIG, as on a full disk, through
  // the handles opened from now on.
  void limit_size(const std::string& path, std::uint64_t bytes) { path_limits_[path] = bytes; }

  // Opens path as the disposition asks; the empty path and a path ending
  // in "/" are refused like a missing directory entry.
  int open(const std::string& path, channels::Disposition disposition, bool read_only,
           std::unique_ptr<channels::File>* file) override {
    if (path.empty() || path.back() == '/') return ENOENT;
    auto it = files_.find(path);
    switch (disposition) {
      case channels::Disposition::kOpenOrCreate:
        break;
      case channels::Disposition::kMustExist:
        if (it == files_.end()) return ENOENT;
        break;
      case channels::Disposition::kMustNotExist:
        if (it != files_.end()) return EEXIST;
        break;
      case channels::Disposition::kReplace:
        if (it != files_.end()) it->second->clear();
        break;
    }
    if (it == files_.end()) it = files_.emplace(path, std::make_shared<Bytes>()).first;
    const auto limit = path_limits_.find(path);
    *file = std::make_unique<MemoryFile>(*this, it->second, read_only,
                                         limit == path_limits_.end() ? UINT64_MAX : limit->second);
    return 0;
  }

  int remove(const std::string& path) override {
    return files_.erase(path) == 0 ? ENOENT : 0;
  }
  // As the files' own identity, when they tell it.
  int identity_of(const std::string& path, channels::FileIdentity* id) override {
    if (!identity_) return channels::File::kNoIdentity;
    const auto it = files_.find(path);
    if (it == files_.end()) return ENOENT;
    id->device = 1;
    id->file = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(it->second.get()));
    return 0;
  }

 private:
  class MemoryFile final : public channels::File {
   public:
    MemoryFile(MemoryFileSystem& fs, std::shared_ptr<Bytes> bytes, bool read_only, std::uint64_t limit)
        : fs_(fs), bytes_(std::move(bytes)), read_only_(read_only), limit_(limit) {}
    ~MemoryFile() override { unlock(); }

    int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
      *done = 0;
      if (offset >= bytes_->size()) return 0;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_->size() - offset));
      std::memcpy(data, bytes_->data() + offset, n);
      *done = n;
      return 0;
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      if (read_only_) return EBADF;
      const std::uint64_t limit = std::min(fs_.size_limit_, limit_);
      if (offset > limit || size > limit - offset) return EFBIG;
      const std::uint64_t end = offset + size;
      if (end > bytes_->size()) bytes_->resize(static_cast<std::size_t>(end), 0);
      if (size > 0) std::memcpy(bytes_->data() + offset, data, size);
      return 0;
    }
    int sync() override { return 0; }
    int size(std::uint64_t* bytes) override {
      *bytes = bytes_->size();
      return 0;
    }
    int close() override { return unlock(); }
    int lock() override {
      const auto [holder, taken] = fs_.locks_.emplace(bytes_.get(), this);
      return taken || holder->second == this ? 0 : kLockHeld;
    }
    int unlock() override {
      const auto holder = fs_.locks_.find(bytes_.get());
      if (holder != fs_.locks_.end() && holder->second == this) fs_.locks_.erase(holder);
      return 0;
    }
    int identity(channels::FileIdentity* id) override {
      if (!fs_.identity_) return kNoIdentity;
      // The bytes of one file are one object for as long as the file lives.
      id->device = 1;
      id->file = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bytes_.get()));
      return 0;
    }

   private:
    MemoryFileSystem& fs_;
    std::shared_ptr<Bytes> bytes_;
    bool read_only_;
    std::uint64_t limit_;  // the path's own limit when the file was opened
  };

  bool identity_ = false;
  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::map<std::string, std::uint64_t> path_limits_;
  // The handle holding each locked file's lock, by the file's bytes.
  std::map<const Bytes*, const MemoryFile*> locks_;
  std::uint64_t size_limit_;
};

}  // namespace qv::testing
