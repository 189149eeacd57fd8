// A store file that a tool command changes as a whole or not at all,
// through the library's own transaction: the store is attached in place,
// the command works on it, and only commit() writes it, by a mode-1 detach;
// anything else ends in a mode-3 detach, which writes nothing, so the file
// holds the state of its last commit. No copy is made and no name is
// changed: the file keeps its owner, permissions and links, a command costs
// what it changes, a SIGKILL leaves nothing behind, and a host that opened
// the file meanwhile sees the same file. For the whole time the library's
// lock keeps every other writer (another run, qv set, a host that attaches
// it) out.
#pragma once

#include <optional>
#include <string>

#include "qv.hpp"

namespace qvtool {

class StoreTransaction {
 public:
  // Attaches the store at path on unit: an existing one as it is, a
  // missing or empty file as a new store, which is then given an empty
  // store's header (its only commit before the command's). Throws
  // std::runtime_error with a message naming the file (as the user gave
  // it) when the store is in use, holds no store or cannot be opened.
  StoreTransaction(const std::string& path, qv_int unit);
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  // Rolls back unless committed.
  ~StoreTransaction();

  qv::Store& store() { return *store_; }

  // Detaches in mode 1: the state the store holds now becomes the file's.
  // The library's status: 0, or 150 when the store could not be written
  // (the file then holds the last committed state).
  qv_int commit();
  // Detaches in mode 3: the file stays as its last commit left it. A store
  // file this transaction created, which held nothing before, is removed
  // again, and an empty one is emptied again.
  void roll_back();

 private:
  std::string path_;
  std::optional<qv::Store> store_;
  bool created_ = false;  // the file did not exist before the command
  bool emptied_ = false;  // it was an empty file, given a header by the command
  bool done_ = false;
};

// How a command's transaction ended.
enum class TransactionEnd {
  kCommitted,   // the file holds the command's state
  kStopped,     // a stop signal came before the commit: rolled back
  kNotWritten,  // the commit failed: the file holds its last committed state
};

// Ends the transaction of a command that did its work: rolled back when a
// stop signal has come (unless stops is false: --keep-partial keeps the
// state a stop left), else committed. A stop that comes during the commit,
// which goes on to its end, is forgotten: the command ends as done, and
// its exit status says that the store was committed. Says on standard
// error what became of the store (name as the user gave it), except for a
// plain commit.
TransactionEnd finish_transaction(StoreTransaction& transaction, const std::string& name, bool stops = true);

// Finishes what a crash left of a commit of the store at path, its journal
// beside it, as the library's next attach would (a sealed journal is
// written in place, any other removed), so that the file read directly
// holds one committed state; nothing when there is no journal. Throws
// std::runtime_error when there is one and the store cannot be attached
// on unit to finish it (a file the user may only read).
void settle_store(const std::string& path, qv_int unit);

// Copies the store file from into a new file to (a session's private
// copy), settled first, under the shared lock readers take: a store attached elsewhere is
// refused, as its file may not hold a whole state then. Throws
// std::runtime_error naming from when it cannot be read.
void copy_store(const std::string& from, const std::string& to, qv_int unit);

// "the store PATH could not be written: MESSAGE (status 150)", the words
// for a commit or a run that failed to write the store.
std::string store_not_written(const std::string& path, qv_int status);

}  // namespace qvtool
