#include "store_transaction.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "file_checks.h"
#include "qv.hpp"

namespace qvtool {

namespace {

// Times the lock is taken again when the store was replaced between the
// open and the lock (another command committed just then).
constexpr int kLockAttempts = 100;
constexpr std::size_t kCopyChunk = 1 << 16;

std::runtime_error failure(const std::string& what, const std::string& reason) {
  return std::runtime_error(what + ": " + reason);
}

// Copies everything from one file to the other, from the start; the reason
// of a failure into reason.
bool copy_all(SystemFile& from, SystemFile& to, std::string& reason) {
  std::vector<char> buffer(kCopyChunk);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t n = 0;
    if (from.read_at(offset, buffer.data(), buffer.size(), n) != FileOutcome::kDone) {
      reason = from.reason();
      return false;
    }
    if (n == 0) return true;
    if (to.write_all(buffer.data(), n) != FileOutcome::kDone) {
      reason = to.reason();
      return false;
    }
    offset += n;
  }
}

}  // namespace

StoreTransaction::StoreTransaction(const std::string& path) {
  std::error_code ec;
  // The rename replaces the file a symbolic link leads to, not the link.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  path_ = ec ? path : resolved.string();
  FileInfo st;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kLockAttempts) throw std::runtime_error(path + ": the store file keeps changing; try again");
    FileOutcome opened = lock_.open_existing(path_);
    if (opened == FileOutcome::kMissing) {
      opened = lock_.create_new(path_);
      if (opened == FileOutcome::kExists) continue;  // another command made it just now
      placeholder_ = opened == FileOutcome::kDone;
    }
    if (opened != FileOutcome::kDone) throw failure("cannot open the store " + path, lock_.reason());
    if (lock_.info(st) != FileOutcome::kDone) throw failure("cannot open the store " + path, lock_.reason());
    if (st.kind != FileKind::kRegular) {
      lock_.close();
      throw std::runtime_error(kind_problem(path_, st.kind));
    }
    const FileOutcome locked = lock_.lock(true);
    if (locked != FileOutcome::kDone) {
      const std::string reason = lock_.reason();
      lock_.close();
      if (placeholder_) remove_file(path_);
      placeholder_ = false;
      if (locked == FileOutcome::kHeld)
        throw std::runtime_error(path + ": " + qv::status_message("qvbkis", qv::kStoreAttachedElsewhere));
      throw failure("cannot lock the store " + path, reason);
    }
    // The lock holds the file the name led to when it was opened; a command
    // that committed meanwhile has put another file in its place.
    FileInfo now;
    std::string ignored;
    if (file_info(path_, now, ignored) == FileOutcome::kDone && now.same_file_as(st)) break;
    lock_.close();
    placeholder_ = false;
  }
  fresh_ = st.size == 0;

  SystemFile copy;
  if (copy.create_beside(path_, working_) != FileOutcome::kDone) {
    lock_.close();
    if (placeholder_) remove_file(path_);
    throw failure("cannot make a working copy of the store beside " + path, copy.reason());
  }
  // The copy takes the store's owner where it may (a run by another user
  // than the store's owner), and its permissions.
  std::string reason;
  bool copied = copy.take_owner_and_mode(st) == FileOutcome::kDone;
  if (!copied) reason = copy.reason();
  copied = copied && copy_all(lock_, copy, reason);
  copy.close();
  if (!copied) {
    remove_file(working_);
    lock_.close();
    if (placeholder_) remove_file(path_);
    throw failure("cannot copy the store " + path, reason);
  }
}

StoreTransaction::~StoreTransaction() {
  if (!committed_) {
    remove_file(working_);
    if (placeholder_) remove_file(path_);
  }
}

void StoreTransaction::commit() {
  std::string reason;
  if (sync_file(working_, reason) != FileOutcome::kDone) throw failure("cannot write the store " + path_, reason);
  if (replace_file(working_, path_, lock_, reason) != FileOutcome::kDone)
    throw failure("cannot replace the store " + path_, reason);
  committed_ = true;
}

}  // namespace qvtool
