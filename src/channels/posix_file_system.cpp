// The file interface on POSIX systems: plain descriptors with positioned
// reads and writes, so no call depends on a shared file position.

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "channels/file_interface.h"
#include "common/limits.h"

namespace qv::channels {
namespace {

// Permission bits of a newly created file before the process's umask.
constexpr mode_t kCreateMode = 0666;

// The largest piece handed to one read or write call; larger requests are
// looped (some systems refuse counts above this).
constexpr std::size_t kMaxTransfer = limits::kLargestFileTransfer;

class PosixFile final : public File {
 public:
  // Owns fd; closes it when dropped without close().
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads until size bytes arrived or the file ends; EINTR is retried.
  int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < size) {
      std::size_t piece = std::min(size - got, kMaxTransfer);
      ssize_t n = ::pread(fd_, bytes + got, piece, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        *done = got;
        return errno;
      }
      if (n == 0) break;  // end of file
      got += static_cast<std::size_t>(n);
    }
    *done = got;
    return 0;
  }

  // Writes all bytes, looping over short writes; EINTR is retried.
  int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t put = 0;
    while (put < size) {
      std::size_t piece = std::min(size - put, kMaxTransfer);
      ssize_t n = ::pwrite(fd_, bytes + put, piece, static_cast<off_t>(offset + put));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return EIO;  // no progress and no error: never loop forever
      put += static_cast<std::size_t>(n);
    }
    return 0;
  }

  // Flushes the file's data and metadata to the device.
  int sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // The file's current length in bytes.
  int size(std::uint64_t* bytes) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *bytes = static_cast<std::uint64_t>(st.st_size);
    return 0;
  }

  // Device and inode number.
  int identity(FileIdentity* id) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    id->device = static_cast<std::uint64_t>(st.st_dev);
    id->file = static_cast<std::uint64_t>(st.st_ino);
    return 0;
  }

  // flock, whose lock belongs to the open file description: another open
  // of the file, in this process or another, cannot take it while this
  // handle holds it, and closing the descriptor releases it. A file system
  // that refuses the call (some network and user-space ones) keeps no locks.
  int lock() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return kLockHeld;
      if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return kNoLocks;
      return errno;
    }
    return 0;
  }

  int unlock() override {
    while (::flock(fd_, LOCK_UN) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // Releases the descriptor. An interrupted close has released it as well,
  // so EINTR is not retried (a retry could close someone else's descriptor).
  int close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

// open(2) with EINTR retried; returns the descriptor or -1 with errno set.
int open_retrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The status flags of open(2) for a disposition.
int disposition_flags(Disposition disposition) {
  switch (disposition) {
    case Disposition::kOpenOrCreate: return O_CREAT;
    case Disposition::kMustExist: return 0;
    case Disposition::kMustNotExist: return O_CREAT | O_EXCL;
    case Disposition::kReplace: return O_CREAT | O_TRUNC;
  }
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  // Opens path as asked. A read-only open that must truncate first empties
  // the file through a short write-only open, since truncating through a
  // read-only descriptor is undefined. Directories are refused with EISDIR
  // (a read-only open of one would otherwise succeed). O_NONBLOCK keeps
  // the open of a pipe without writer from waiting; it is cleared at once.
  int open(const std::string& path, Disposition disposition, bool read_only,
           std::unique_ptr<File>* file) override {
    int flags = disposition_flags(disposition) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (read_only && disposition == Disposition::kReplace) {
      int fd = open_retrying(path, O_WRONLY | flags);
      if (fd < 0) return errno;
      ::close(fd);
      flags &= ~(O_CREAT | O_TRUNC);
    }
    int fd = open_retrying(path, (read_only ? O_RDONLY : O_RDWR) | flags);
    if (fd < 0) return errno;
    auto opened = std::make_unique<PosixFile>(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // Record positions mean nothing on a device, a pipe or a socket.
    if (!S_ISREG(st.st_mode)) return EINVAL;
    int status_flags = ::fcntl(fd, F_GETFL);
    if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) return errno;
    *file = std::move(opened);
    return 0;
  }

  // Removes the file's name.
  int remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return errno;
    return 0;
  }

  // fsync of the folder itself: a file's fsync need not make its name
  // durable.
  int sync_folder(const std::string& path) override {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open_retrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = 0;
    while (::fsync(fd) != 0) {
      if (errno == EINTR) continue;
      // Some file systems cannot sync a folder; their names need no sync.
      if (errno != EINVAL && errno != EBADF) result = errno;
      break;
    }
    ::close(fd);
    return result;
  }

  // Device and inode number of what the name leads to now.
  int identity_of(const std::string& path, FileIdentity* id) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    id->device = static_cast<std::uint64_t>(st.st_dev);
    id->file = static_cast<std::uint64_t>(st.st_ino);
    return 0;
  }
};

// Counts forks, in the child; the handler is installed once per process
// and every child inherits it.
std::atomic<std::uint64_t> forks{0};
void count_fork() { forks.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::uint64_t fork_generation() { return forks.load(std::memory_order_relaxed); }

std::uint64_t watch_forks() {
  static const bool installed = ::pthread_atfork(nullptr, nullptr, count_fork) == 0;
  (void)installed;
  return fork_generation();
}

// The one instance, never destroyed: a host may close files from its own
// exit handlers, after static objects are gone.
FileSystem& platform_file_system() {
  static FileSystem* fs = new PosixFileSystem();
  return *fs;
}

}  // namespace qv::channels
