#include "store_transaction.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "file_checks.h"
#include "signals.h"
#include "system_files.h"

namespace qvtool {

namespace {

// Times the attach is tried again when the file changed between the look
// at it and the lock (another command created or committed it just then).
constexpr int kAttachAttempts = 100;
constexpr std::size_t kCopyChunk = 1 << 16;
// The name of a store's journal is the store's with this after it.
constexpr std::string_view kJournalSuffix = "-journal";
// The status of a detach whose closing of the file failed (the store is
// detached all the same; every write and sync before it succeeded).
constexpr qv_int kCloseFailed = 81;

// Why the store at path could not be opened or attached, for people.
std::string attach_problem(const std::string& path, const std::string& routine, qv_int status) {
  if (routine == "qvbkos") return "cannot open the store " + path + ": " + qv::status_message(routine, status);
  return path + ": " + qv::status_message(routine, status);
}

// The C interface's calls for giving an empty file a store's header, which
// the wrapper cannot do without truncating the file before its lock.
qv_int open_existing(qv_int unit, const std::string& path) {
  const qv_int must_exist = 1, read_write = 0;
  qv_int status = 0;
  qvbkos(&unit, path.data(), &must_exist, &read_write, &status, path.size());
  return status;
}

qv_int attach(qv_int unit, qv::Store::Attach mode) {
  const qv_int m = static_cast<qv_int>(mode);
  qv_int status = 0;
  qvbkis(&unit, &m, &status);
  return status;
}

qv_int detach(qv_int unit, qv::Store::Detach mode) {
  const qv_int m = static_cast<qv_int>(mode);
  qv_int status = 0;
  qvbkss(&unit, &m, &status);
  return status;
}

// Gives the empty file at path (as before describes it) an empty store's
// header under the library's lock. False when the file is no longer that
// empty file by the time the lock is held: another command committed a
// store into it, or put another file in its place. Throws when the file is
// attached elsewhere or the header cannot be written.
bool write_empty_header(const std::string& path, qv_int unit, const FileInfo& before) {
  if (qv_int s = open_existing(unit, path); s != 0) {
    if (s == 2) return false;  // removed meanwhile
    throw std::runtime_error(attach_problem(path, "qvbkos", s));
  }
  if (qv_int s = attach(unit, qv::Store::Attach::new_store); s != 0) {
    detach(unit, qv::Store::Detach::abandon);  // closes the unit
    throw std::runtime_error(attach_problem(path, "qvbkis", s));
  }
  FileInfo now;
  std::string ignored;
  if (file_info(path, now, ignored) != FileOutcome::kDone || !now.same_file_as(before) || now.size != 0) {
    detach(unit, qv::Store::Detach::abandon);  // writes nothing
    return false;
  }
  if (qv_int s = detach(unit, qv::Store::Detach::keep); s != 0) throw std::runtime_error(store_not_written(path, s));
  return true;
}

}  // namespace

void settle_store(const std::string& path, qv_int unit) {
  const std::string journal = path + std::string(kJournalSuffix);
  std::error_code ec;
  if (!std::filesystem::exists(journal, ec)) return;
  try {
    qv::Store store(unit, path, qv::Store::Attach::existing);
    store.detach(qv::Store::Detach::abandon);
  } catch (const qv::Error& e) {
    throw std::runtime_error(path + ": a commit that a crash interrupted left " + journal +
                             ", which the next attach with write access finishes: " + e.message());
  }
}

void copy_store(const std::string& from, const std::string& to, qv_int unit) {
  settle_store(from, unit);
  SystemFile file;
  std::string error;
  if (!open_regular_file(from, file, error)) throw std::runtime_error(error);
  const FileOutcome locked = file.lock(false);
  if (locked == FileOutcome::kHeld)
    throw std::runtime_error(from + ": " + qv::status_message("qvbkis", qv::kStoreAttachedElsewhere));
  if (locked != FileOutcome::kDone) throw std::runtime_error("cannot lock " + from + ": " + file.reason());
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t offset = 0;;) {
    std::size_t n = 0;
    if (file.read_at(offset, buffer.data(), buffer.size(), n) != FileOutcome::kDone)
      throw std::runtime_error("cannot read " + from + ": " + file.reason());
    if (n == 0) break;
    out.write(buffer.data(), static_cast<std::streamsize>(n));
    offset += n;
  }
  if (!out.flush()) throw std::runtime_error("cannot copy " + from + " into " + to);
}

TransactionEnd finish_transaction(StoreTransaction& transaction, const std::string& name, bool stops) {
  const std::string note = "qv: note: the store " + name;
  if (stops && stop_signal() != 0) {
    transaction.roll_back();
    std::cerr << note << " is left as it was: the command was stopped before its commit\n";
    return TransactionEnd::kStopped;
  }
  const bool stopped_before = stop_signal() != 0;
  if (const qv_int status = transaction.commit(); status != 0) {
    std::cerr << "qv: error: " << store_not_written(name, status) << "\n"
              << note << " is left as it was: nothing of this command was written\n";
    return TransactionEnd::kNotWritten;
  }
  // A stop that comes from now on is too late: the store is committed.
  if (!stopped_before && pass_over_later_stops() != 0)
    std::cerr << note << " is committed: the stop came while it was being written\n";
  return TransactionEnd::kCommitted;
}

std::string store_not_written(const std::string& path, qv_int status) {
  return "the store " + path + " could not be written: " + qv::status_message("qvbkss", status) + " (status " +
         std::to_string(status) + ")";
}

StoreTransaction::StoreTransaction(const std::string& path, qv_int unit) : path_(path) {
  for (int attempt = 0;; ++attempt) {
    if (attempt == kAttachAttempts) throw std::runtime_error(path + ": the store file keeps changing; try again");
    FileInfo before;
    std::string reason;
    const FileOutcome looked = file_info(path, before, reason);
    if (looked == FileOutcome::kMissing) {
      // Created empty, so that a second command creating it meets this
      // one at the lock instead of making a store of its own.
      SystemFile file;
      const FileOutcome made = file.create_new(path);
      if (made == FileOutcome::kDone) created_ = true;
      else if (made != FileOutcome::kExists) throw std::runtime_error("cannot create the store " + path + ": " + file.reason());
      continue;
    }
    if (looked != FileOutcome::kDone) throw std::runtime_error("cannot open the store " + path + ": " + reason);
    if (before.kind != FileKind::kRegular) throw std::runtime_error(kind_problem(path, before.kind));
    bool given_header = false;
    if (before.size == 0) {
      if (!write_empty_header(path, unit, before)) {
        created_ = false;  // no longer the file this command made
        continue;
      }
      given_header = true;
    }
    try {
      store_.emplace(unit, path, qv::Store::Attach::existing);
    } catch (const qv::Error& e) {
      throw std::runtime_error(attach_problem(path, e.routine(), e.status()));
    }
    store_->on_detach(qv::Store::Detach::abandon);
    // Between the header and the attach another command may have filled
    // the store; then it is no longer this command's to remove or empty.
    if (given_header && store_->variables().empty()) {
      emptied_ = !created_;
    } else {
      created_ = false;
    }
    return;
  }
}

StoreTransaction::~StoreTransaction() { roll_back(); }

qv_int StoreTransaction::commit() {
  if (done_) return 0;
  done_ = true;
  try {
    store_->detach(qv::Store::Detach::keep);
  } catch (const qv::Error& e) {
    // Closing the file failed after the commit, which is on disk.
    if (e.status() == kCloseFailed) return 0;
    return e.status();
  }
  return 0;
}

void StoreTransaction::roll_back() {
  if (done_ || !store_) return;
  done_ = true;
  try {
    if (created_) {
      store_->detach(qv::Store::Detach::remove);
      return;
    }
    if (emptied_) {
      std::error_code ec;
      std::filesystem::resize_file(path_, 0, ec);
    }
    store_->detach(qv::Store::Detach::abandon);
  } catch (const qv::Error&) {
    // The store is detached all the same; a mode-3 detach wrote nothing.
  }
}

}  // namespace qvtool
