// A store file that a tool command changes as a whole or not at all. The
// command works on a copy beside the store; only commit() puts the copy in
// the store's place, by one rename, so that after any failure, stop or
// signal the store file is byte for byte what it was. For the whole time an
// exclusive lock on the store file keeps every other writer (another run,
// qv set, a host that attaches it) and every reader out.
#pragma once

#include <string>

#include "system_files.h"

namespace qvtool {

class StoreTransaction {
 public:
  // Locks the store at path and makes the working copy. A missing store is
  // held by an empty file of that name until the end, so that two commands
  // that both create it cannot both succeed. Throws std::runtime_error with
  // a message naming the file when the store is in use or cannot be copied.
  explicit StoreTransaction(const std::string& path);
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  // Removes the working copy unless committed, and the empty file that held
  // a missing store.
  ~StoreTransaction();

  // The copy to attach and change.
  const std::string& working_path() const { return working_; }
  // Whether the store holds nothing yet (missing or empty): the copy is
  // then attached as a new store.
  bool fresh() const { return fresh_; }

  // Writes the copy to disk and renames it over the store, then writes the
  // folder; throws std::runtime_error (the store as it was) on failure.
  void commit();

 private:
  std::string path_;     // the store file itself, symbolic links resolved
  std::string working_;  // the copy beside it
  SystemFile lock_;      // the store file, open and locked for the whole command
  bool fresh_ = false;
  bool placeholder_ = false;  // path_ was created empty by this transaction
  bool committed_ = false;
};

}  // namespace qvtool
