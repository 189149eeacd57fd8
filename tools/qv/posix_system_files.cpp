// The tool's files on POSIX systems: descriptors opened close-on-exec,
// flock for the store's lock (the lock the library takes on an attach),
// mkostemp for the working copy, rename and fsync for the replace.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "system_files.h"

namespace qvtool {

namespace {

// The outcome of a failed call, errno telling why.
FileOutcome failed(std::string& reason) {
  // errno is copied before strerror, which may itself change it; callers likewise call this
  // straight after the failing call, before anything else can overwrite errno.
  const int error = errno;
  reason = std::strerror(error);
  if (error == ENOENT) return FileOutcome::kMissing;
  if (error == EEXIST) return FileOutcome::kExists;
  return FileOutcome::kFailed;
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kDevice;
}

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.kind = kind_of(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.file = static_cast<std::uint64_t>(st.st_ino);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  // The mode keeps its file-type bits here; take_owner_and_mode masks them off before it applies
  // them.
  info.mode = static_cast<std::uint32_t>(st.st_mode);
  return info;
}

// The path as a C string, the pattern's Xs replaced by mkdtemp and friends.
std::vector<char> pattern_of(const std::string& text) {
  std::vector<char> name(text.begin(), text.end());
  name.push_back('\0');
  return name;
}

}  // namespace

FileOutcome SystemFile::open_existing(const std::string& path) {
  close();
  // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, and O_NOCTTY keeps a
  // terminal from becoming the process's controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(reason_);
  handle_ = fd;
  return FileOutcome::kDone;
}

FileOutcome SystemFile::create_new(const std::string& path) {
  close();
  // O_CREAT with O_EXCL makes the existence test and the creation one step: a name already taken
  // fails with EEXIST, which becomes kExists. The descriptor is read-only, so it serves for
  // locking and info, not for write_all.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(reason_);
  handle_ = fd;
  return FileOutcome::kDone;
}

FileOutcome SystemFile::create_beside(const std::string& target, std::string& name) {
  close();
  const std::filesystem::path path(target);
  // For "/data/a.qvs" the pattern is "/data/.a.qvs.qv-XXXXXX". Staying in the target's folder
  // keeps both names on one file system, which rename requires.
  std::vector<char> pattern =
      pattern_of((path.parent_path() / ("." + path.filename().string() + ".qv-XXXXXX")).string());
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return failed(reason_);
  handle_ = fd;
  name = pattern.data();
  return FileOutcome::kDone;
}

FileOutcome SystemFile::info(FileInfo& out) {
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) return failed(reason_);
  out = info_of(st);
  return FileOutcome::kDone;
}

FileOutcome SystemFile::lock(bool exclusive) {
  for (;;) {
    if (flock(static_cast<int>(handle_), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return FileOutcome::kDone;
    if (errno != EINTR) break;
  }
  if (errno == EWOULDBLOCK) {
    reason_ = std::strerror(errno);
    return FileOutcome::kHeld;
  }
  // A file system that refuses the call (some network and user-space ones)
  // keeps no locks: the file is used without one, as the library uses it.
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return FileOutcome::kDone;
  return failed(reason_);
}

FileOutcome SystemFile::read_at(std::uint64_t offset, char* data, std::size_t size, std::size_t& done) {
  for (;;) {
    // pread takes its own offset and leaves the file position alone. One successful call may give
    // fewer bytes than asked, and 0 at the end of the file, so callers must look at done.
    const ssize_t n = pread(static_cast<int>(handle_), data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(reason_);
    done = static_cast<std::size_t>(n);
    return FileOutcome::kDone;
  }
}

FileOutcome SystemFile::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(static_cast<int>(handle_), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(reason_);
    // A write that takes nothing would repeat forever; EIO gives failed() an error to report, as
    // write set none.
    if (n == 0) {
      errno = EIO;
      return failed(reason_);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return FileOutcome::kDone;
}

FileOutcome SystemFile::take_owner_and_mode(const FileInfo& of) {
  // The store's owner where the system permits (a run by another user than
  // the owner); where it does not, the copy keeps the runner as its owner.
  if (fchown(static_cast<int>(handle_), of.owner, of.group) != 0) {
  }
  // The mask keeps the permission, set-id and sticky bits: 0100644 becomes 0644. This follows
  // fchown because a change of owner can clear the set-id bits.
  if (fchmod(static_cast<int>(handle_), of.mode & 07777) != 0) return failed(reason_);
  return FileOutcome::kDone;
}

void SystemFile::close() {
  // The kClosed test lets close be called repeatedly, as the open methods do before taking a new
  // descriptor.
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

FileOutcome file_info(const std::string& path, FileInfo& out, std::string& reason) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return failed(reason);
  out = info_of(st);
  return FileOutcome::kDone;
}

FileOutcome sync_file(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(reason);
  const bool synced = fsync(fd) == 0;
  // The reason is taken before the descriptor is closed, since close could change errno.
  const FileOutcome outcome = synced ? FileOutcome::kDone : failed(reason);
  ::close(fd);
  return outcome;
}

FileOutcome replace_file(const std::string& from, const std::string& to, SystemFile& held, std::string& reason) {
  const bool renamed = rename(from.c_str(), to.c_str()) == 0;
  const FileOutcome outcome = renamed ? FileOutcome::kDone : failed(reason);
  // Closed after the rename, whether or not it succeeded, so a lock on held lasts across the
  // replacement.
  held.close();
  if (!renamed) return outcome;
  // The folder's new entry, written to disk (where the system lets a
  // folder be opened for it).
  const std::string folder = std::filesystem::path(to).parent_path().string();
  // A bare name such as "a.qvs" has an empty parent path, so "." is opened. A failure here does
  // not change the outcome, since the rename has already happened.
  const int dir_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    ::close(dir_fd);
  }
  return FileOutcome::kDone;
}

void remove_file(const std::string& path) { unlink(path.c_str()); }

FileOutcome standard_input_info(FileInfo& out, std::string& reason) {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) return failed(reason);
  out = info_of(st);
  return FileOutcome::kDone;
}

FileOutcome give_new_file_mode(const std::string& path, std::string& reason) {
  // umask can only be read by setting it: set it back at once.
  const mode_t mask = umask(077);
  umask(mask);
  if (chmod(path.c_str(), 0666 & ~mask) != 0) return failed(reason);
  return FileOutcome::kDone;
}

std::string make_private_folder(const std::string& base) {
  std::vector<char> pattern = pattern_of((std::filesystem::path(base) / "qv-XXXXXX").string());
  // mkdtemp writes the final name into the buffer and creates the folder with access for its owner
  // alone.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern.data();
}

}  // namespace qvtool
