// RecordingFileSystem: a FileSystem in memory that logs every change it is
// asked for (a file created, emptied, written or removed, a file or its
// folder synced), so that a test can rebuild the files as a crash at any
// moment could have left them on disk.
//
//   qv::testing::RecordingFileSystem fs;       // declare it before the table
//   fs.put("store", bytes);                    // files before the log starts
//   fs.start_log();                            // files now are on disk
//   ... the library works through fs ...
//   fs.log();                                  // what it asked for, in order
//   fs.rebuild(chosen);                        // the files on disk after the
//                                              // chosen changes reached it
//
// A write or an emptying of a file is on disk once that file is synced
// after it; a file's creation or removal once the folder is synced after
// it. What is not on disk yet may or may not have reached it at a crash,
// in any combination (durable() tells which is which). Locks are always
// granted; files tell no identity.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channels/file_interface.h"

namespace qv::testing {

class RecordingFileSystem final : public channels::FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Files = std::map<std::string, Bytes>;
  enum class Op { kCreate, kEmpty, kWrite, kSync, kSyncFolder, kRemove };
  struct Change {
    Op op;
    std::string path;
    std::uint64_t offset = 0;
    Bytes data;  // a write's bytes
  };

  void put(const std::string& path, const Bytes& bytes) { files_[path] = bytes; }
  const Files& files() const { return files_; }
  bool exists(const std::string& path) const { return files_.count(path) != 0; }

  // The files as they stand are taken as on disk; the log starts empty.
  void start_log() {
    base_ = files_;
    log_.clear();
  }
  const std::vector<Change>& log() const { return log_; }
  const Files& base() const { return base_; }

  // Whether change i was on disk when the first `issued` changes had been
  // asked for: a sync of its file (or of the folder, for a creation or
  // removal) came after it among them.
  bool durable(std::size_t i, std::size_t issued) const {
    const Change& c = log_[i];
    if (c.op == Op::kSync || c.op == Op::kSyncFolder) return true;
    const bool name = c.op == Op::kCreate || c.op == Op::kRemove;
    for (std::size_t j = i + 1; j < issued; ++j) {
      const Change& s = log_[j];
      if (name ? s.op == Op::kSyncFolder : s.op == Op::kSync && s.path == c.path) return true;
    }
    return false;
  }

  // The base files with the chosen changes applied in log order; the last
  // one chosen may be cut to its first keep_last bytes (a torn write).
  Files rebuild(const std::vector<std::size_t>& chosen, std::size_t keep_last = SIZE_MAX) const {
    Files out = base_;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      const Change& c = log_[chosen[k]];
      switch (c.op) {
        case Op::kCreate: out.emplace(c.path, Bytes()); break;
        case Op::kEmpty: {
          const auto it = out.find(c.path);
          if (it != out.end()) it->second.clear();
          break;
        }
        case Op::kWrite: {
          const auto it = out.find(c.path);
          if (it == out.end()) break;  // its creation did not reach the disk
          const std::size_t n = k + 1 == chosen.size() ? std::min(keep_last, c.data.size()) : c.data.size();
          if (n == 0) break;
          Bytes& b = it->second;
          if (b.size() < c.offset + n) b.resize(c.offset + n, 0);
          std::memcpy(b.data() + c.offset, c.data.data(), n);
          break;
        }
        case Op::kRemove: out.erase(c.path); break;
        case Op::kSync:
        case Op::kSyncFolder: break;
      }
    }
    return out;
  }

  int open(const std::string& path, channels::Disposition disposition, bool read_only,
           std::unique_ptr<channels::File>* file) override {
    if (path.empty()) return ENOENT;
    const bool there = exists(path);
    using channels::Disposition;
    if (disposition == Disposition::kMustExist && !there) return ENOENT;
    if (disposition == Disposition::kMustNotExist && there) return EEXIST;
    if (!there) {
      files_[path];
      log_.push_back({Op::kCreate, path, 0, {}});
    } else if (disposition == Disposition::kReplace && !files_[path].empty()) {
      files_[path].clear();
      log_.push_back({Op::kEmpty, path, 0, {}});
    }
    *file = std::make_unique<RecordingFile>(*this, path, read_only);
    return 0;
  }
  int remove(const std::string& path) override {
    if (files_.erase(path) == 0) return ENOENT;
    log_.push_back({Op::kRemove, path, 0, {}});
    return 0;
  }
  int sync_folder(const std::string& path) override {
    log_.push_back({Op::kSyncFolder, path, 0, {}});
    return 0;
  }

 private:
  // A handle on a path: it reaches whatever file the path names now (no
  // test here removes a file while it is open).
  class RecordingFile final : public channels::File {
   public:
    RecordingFile(RecordingFileSystem& fs, std::string path, bool read_only)
        : fs_(fs), path_(std::move(path)), read_only_(read_only) {}
    int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
      *done = 0;
      const Bytes& b = fs_.files_[path_];
      if (offset >= b.size()) return 0;
      *done = static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size() - offset));
      std::memcpy(data, b.data() + offset, *done);
      return 0;
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      if (read_only_) return EBADF;
      Bytes& b = fs_.files_[path_];
      if (b.size() < offset + size) b.resize(offset + size, 0);
      std::memcpy(b.data() + offset, data, size);
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      fs_.log_.push_back({Op::kWrite, path_, offset, Bytes(bytes, bytes + size)});
      return 0;
    }
    int sync() override {
      fs_.log_.push_back({Op::kSync, path_, 0, {}});
      return 0;
    }
    int size(std::uint64_t* bytes) override {
      *bytes = fs_.files_[path_].size();
      return 0;
    }
    int close() override { return 0; }
    int lock() override { return 0; }

   private:
    RecordingFileSystem& fs_;
    std::string path_;
    bool read_only_;
  };

  Files files_;
  Files base_;
  std::vector<Change> log_;
};

}  // namespace qv::testing
