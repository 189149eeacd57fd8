// What the tool does to files beyond what the standard library offers: an
// open that never blocks on a FIFO, a file's kind and identity, the lock a
// store is attached under, a private scratch folder, a working copy beside
// a file, and a durable replace of one file by another. One implementation
// per system (posix_system_files.cpp, windows_system_files.cpp); nothing
// else in the tool calls the system's file functions.
//
// A failure is told as an outcome and the system's words for it, in
// reason().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvtool {

enum class FileKind { kRegular, kDirectory, kFifo, kSocket, kDevice };

// What a call on a file came to.
enum class FileOutcome {
  kDone,
  kMissing,  // there is no such file
  kExists,   // a file of the name to be created exists
  kHeld,     // another handle holds a lock that excludes the one asked for
  kFailed,   // any other failure; reason() tells it
};

// A file's kind, length and identity.
struct FileInfo {
  FileKind kind = FileKind::kRegular;
  std::uint64_t size = 0;
  std::uint64_t device = 0;  // with file: equal for every name of one file
  std::uint64_t file = 0;
  std::uint32_t owner = 0;   // the owner, group and permission bits, which a
  std::uint32_t group = 0;   // working copy takes (where the system keeps them)
  std::uint32_t mode = 0;

  bool same_file_as(const FileInfo& other) const { return device == other.device && file == other.file; }
};

// An open file, closed with the object. The commands the tool runs never
// inherit it.
class SystemFile {
 public:
  SystemFile() = default;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() { close(); }

  // Opens an existing file for reading, without blocking on a FIFO and
  // without making it the tool's controlling terminal.
  FileOutcome open_existing(const std::string& path);
  // Creates the file empty and opens it for reading; kExists when there is
  // a file of that name already.
  FileOutcome create_new(const std::string& path);
  // Creates a new file of a unique name in the folder of target, hidden
  // beside it (".NAME.qv-" and a unique ending), opened for writing; name
  // receives its path.
  FileOutcome create_beside(const std::string& target, std::string& name);

  bool is_open() const { return handle_ != kClosed; }
  FileOutcome info(FileInfo& out);
  // Takes the lock of the whole file without waiting, exclusive or shared:
  // the lock the library takes when a host attaches the file as a store,
  // so a store attached elsewhere gives kHeld, and a store the tool holds
  // cannot be attached. It goes with close(). On a file system that keeps
  // no locks it is kDone without a lock, as the library's attach is.
  FileOutcome lock(bool exclusive);
  // Reads up to size bytes at offset; done receives how many (0 at the end).
  FileOutcome read_at(std::uint64_t offset, char* data, std::size_t size, std::size_t& done);
  FileOutcome write_all(const char* data, std::size_t size);
  // Gives the file the owner (where permitted) and the permissions of the
  // file that info describes.
  FileOutcome take_owner_and_mode(const FileInfo& of);
  void close();

  // The system's words for the last failure.
  const std::string& reason() const { return reason_; }

 private:
  // A file descriptor on POSIX systems, a HANDLE on Windows; -1 is none on
  // both.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string reason_;
};

// The kind, length and identity of the file the name leads to; reason
// receives the system's words for a failure.
FileOutcome file_info(const std::string& path, FileInfo& out, std::string& reason);

// Makes what was written to the file at path durable.
FileOutcome sync_file(const std::string& path, std::string& reason);

// Puts the file from in the place of to (which may exist) in one step, so
// that to names either the old file or the new one, never neither, and
// makes the change of the folder durable. held is the tool's open, locked
// handle on to, closed by the time the call returns: Windows does not
// replace a file that is open, so there it is closed just before the
// replace when the replace fails with it open; a command that opens the
// file in that instant makes the replace fail, and to stays as it was.
FileOutcome replace_file(const std::string& from, const std::string& to, SystemFile& held, std::string& reason);

// Removes the name; a missing file is no failure.
void remove_file(const std::string& path);

// The kind and identity of the file the tool's standard input reads.
FileOutcome standard_input_info(FileInfo& out, std::string& reason);

// Gives the file at path the permissions a file the user creates gets
// (on POSIX systems 0666 less the umask; on Windows nothing to do).
FileOutcome give_new_file_mode(const std::string& path, std::string& reason);

// Makes a new folder of a unique name ("qv-" and a unique ending) in base,
// open to the user alone; its path, or "" when none can be made.
std::string make_private_folder(const std::string& base);

}  // namespace qvtool
