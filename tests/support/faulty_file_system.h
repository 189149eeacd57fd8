// FaultyFileSystem: a FileSystem for tests that passes every call on to a
// real one (the platform's by default) and makes chosen calls fail.
//
//   qv::testing::FaultyFileSystem fs;          // declare it before the table
//   qv::channels::UnitTable units(fs);         // files are opened through fs
//   fs.fail_writes(ENOSPC);                    // every write from now on
//   fs.fail_writes(ENOSPC, 3);                 // the writes after the next 3
//   fs.fail_syncs(EIO);  fs.fail_reads(EIO);   // likewise for syncs, reads
//   fs.fail_opens(EACCES); fs.fail_closes(EIO); fs.fail_removes(EPERM);
//   fs.fail_writes(EIO, 3, /*once=*/true);     // only the 4th write fails
//   fs.fail_reads(EIO, 3, /*once=*/true);      // only the 4th read fails
//   fs.tear_writes(ENOSPC, 100, 3);            // the 4th write puts only its
//                                              // first 100 bytes, then fails
//   fs.only_for("path");                       // faults and log for one path
//   fs.only_for_store("path");                 // for it and the files beside
//                                              // it ("path-journal")
//   fs.clear_faults();                         // everything passes again
//
// A failing write, sync or read does not reach the real file. Every call of
// a file (also a failing one) is counted (writes(), syncs(), reads()) and
// logged in order in events(), with the offset and size of each read and
// write, so a test can check for example that a sync came before the write
// of the header record at offset 0. The FaultyFileSystem must outlive every
// file opened through it (declare it before the UnitTable that uses it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channels/file_interface.h"

namespace qv::testing {

class FaultyFileSystem final : public channels::FileSystem {
 public:
  enum class Call { kRead, kWrite, kSync, kClose };
  struct Event {
    Call call;
    std::uint64_t offset;  // reads and writes
    std::size_t size;      // reads and writes
    int result;            // what the call returned
    std::string path;
  };

  explicit FaultyFileSystem(channels::FileSystem& real = channels::platform_file_system())
      : real_(real) {}

  // Every write fails with error after the next `succeed_first` writes
  // (only the one write after them when once is set).
  void fail_writes(int error, int succeed_first = 0, bool once = false) {
    write_fault_ = {error, succeed_first, once};
  }
  void fail_syncs(int error, int succeed_first = 0, bool once = false) {
    sync_fault_ = {error, succeed_first, once};
  }
  void fail_reads(int error, int succeed_first = 0, bool once = false) {
    read_fault_ = {error, succeed_first, once};
  }
  // The write after the next `succeed_first` writes reaches the file with
  // only its first keep_bytes bytes and then fails with error, as a write
  // cut short by a full disk does; later writes pass.
  void tear_writes(int error, std::size_t keep_bytes, int succeed_first = 0) {
    write_fault_ = {error, succeed_first, true};
    tear_keep_ = keep_bytes;
    tearing_ = true;
  }
  void fail_opens(int error) { open_error_ = error; }
  void fail_closes(int error) { close_error_ = error; }
  void fail_removes(int error) { remove_error_ = error; }
  // Restricts faults, counts and the log to the file of this path.
  void only_for(std::string path) {
    only_path_ = std::move(path);
    beside_ = false;
  }
  void only_for_store(std::string path) {
    only_path_ = std::move(path);
    beside_ = true;
  }
  void clear_faults() {
    write_fault_ = sync_fault_ = read_fault_ = {};
    tearing_ = false;
    open_error_ = close_error_ = remove_error_ = 0;
  }

  int writes() const { return count(Call::kWrite); }
  int syncs() const { return count(Call::kSync); }
  int reads() const { return count(Call::kRead); }
  const std::vector<Event>& events() const { return events_; }
  void clear_events() { events_.clear(); }

  int open(const std::string& path, channels::Disposition disposition, bool read_only,
           std::unique_ptr<channels::File>* file) override {
    if (open_error_ != 0 && applies(path)) return open_error_;
    std::unique_ptr<channels::File> inner;
    int result = real_.open(path, disposition, read_only, &inner);
    if (result == 0) *file = std::make_unique<FaultyFile>(*this, path, std::move(inner));
    return result;
  }

  int remove(const std::string& path) override {
    if (remove_error_ != 0 && applies(path)) return remove_error_;
    return real_.remove(path);
  }
  int sync_folder(const std::string& path) override { return real_.sync_folder(path); }
  int identity_of(const std::string& path, channels::FileIdentity* id) override { return real_.identity_of(path, id); }

 private:
  // An error that strikes after a number of calls have passed.
  struct Fault {
    int error = 0;
    int succeed_first = 0;
    bool once = false;  // strike one call only, then let every call pass
    // The error for this call (0 to let it pass), counting the call.
    int strike() {
      if (error == 0) return 0;
      if (succeed_first > 0) {
        --succeed_first;
        return 0;
      }
      const int struck = error;
      if (once) error = 0;
      return struck;
    }
  };

  class FaultyFile final : public channels::File {
   public:
    FaultyFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<channels::File> inner)
        : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}

    int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
      int result = fs_.strike(fs_.read_fault_, path_);
      if (result != 0) {
        *done = 0;
      } else {
        result = inner_->read_at(offset, data, size, done);
      }
      fs_.log({Call::kRead, offset, size, result, path_});
      return result;
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      int result = fs_.strike(fs_.write_fault_, path_);
      if (result == 0) {
        result = inner_->write_at(offset, data, size);
      } else if (fs_.tearing_) {
        fs_.tearing_ = false;
        inner_->write_at(offset, data, std::min(size, fs_.tear_keep_));
      }
      fs_.log({Call::kWrite, offset, size, result, path_});
      return result;
    }
    int sync() override {
      int result = fs_.strike(fs_.sync_fault_, path_);
      if (result == 0) result = inner_->sync();
      fs_.log({Call::kSync, 0, 0, result, path_});
      return result;
    }
    int size(std::uint64_t* bytes) override { return inner_->size(bytes); }
    int lock() override { return inner_->lock(); }
    int unlock() override { return inner_->unlock(); }
    // The real file is closed in any case, so no handle is left behind.
    int close() override {
      int result = inner_->close();
      if (fs_.close_error_ != 0 && fs_.applies(path_)) result = fs_.close_error_;
      fs_.log({Call::kClose, 0, 0, result, path_});
      return result;
    }

   private:
    FaultyFileSystem& fs_;
    std::string path_;
    std::unique_ptr<channels::File> inner_;
  };

  bool applies(const std::string& path) const {
    if (only_path_.empty() || path == only_path_) return true;
    return beside_ && path.size() > only_path_.size() && path.compare(0, only_path_.size(), only_path_) == 0 &&
           path[only_path_.size()] == '-';
  }
  int strike(Fault& fault, const std::string& path) { return applies(path) ? fault.strike() : 0; }
  void log(Event event) {
    if (applies(event.path)) events_.push_back(std::move(event));
  }
  int count(Call call) const {
    int n = 0;
    for (const Event& e : events_) n += e.call == call;
    return n;
  }

  channels::FileSystem& real_;
  Fault write_fault_, sync_fault_, read_fault_;
  bool tearing_ = false;      // the next failing write puts a part first
  std::size_t tear_keep_ = 0;
  int open_error_ = 0, close_error_ = 0, remove_error_ = 0;
  std::string only_path_;
  bool beside_ = false;
  std::vector<Event> events_;
};

}  // namespace qv::testing
