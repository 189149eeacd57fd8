#include "store_transaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Writes the whole buffer.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies everything from one descriptor to the other, from the start.
bool copy_all(int from, int to) {
  std::vector<char> buffer(kCopyChunk);
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(n))) return false;
    offset += n;
  }
}

}  // namespace

StoreTransaction::StoreTransaction(const std::string& path) {
  std::error_code ec;
  // The rename replaces the file a symbolic link leads to, not the link.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  path_ = ec ? path : resolved.string();
  struct stat st;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kLockAttempts) throw std::runtime_error(path + ": the store file keeps changing; try again");
    lock_fd_ = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (lock_fd_ < 0 && errno == ENOENT) {
      lock_fd_ = open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (lock_fd_ < 0 && errno == EEXIST) continue;  // another command made it just now
      placeholder_ = lock_fd_ >= 0;
    }
    if (lock_fd_ < 0) throw failure("cannot open the store " + path);
    if (fstat(lock_fd_, &st) != 0) throw failure("cannot open the store " + path);
    if (!S_ISREG(st.st_mode)) {
      close(lock_fd_);
      lock_fd_ = -1;
      throw std::runtime_error(*not_a_regular_file(path_));
    }
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(lock_fd_);
      lock_fd_ = -1;
      if (placeholder_) unlink(path_.c_str());
      placeholder_ = false;
      if (error == EWOULDBLOCK)
        throw std::runtime_error(path + ": " + qv::status_message("qvbkis", qv::kStoreAttachedElsewhere));
      errno = error;
      throw failure("cannot lock the store " + path);
    }
    // The lock holds the file the name led to when it was opened; a command
    // that committed meanwhile has put another file in its place.
    struct stat now;
    if (stat(path_.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) break;
    close(lock_fd_);
    lock_fd_ = -1;
    placeholder_ = false;
  }
  fresh_ = st.st_size == 0;

  const std::filesystem::path target(path_);
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".qv-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int copy_fd = mkostemp(name.data(), O_CLOEXEC);
  if (copy_fd < 0) {
    const int error = errno;
    close(lock_fd_);
    if (placeholder_) unlink(path_.c_str());
    errno = error;
    throw failure("cannot make a working copy of the store beside " + path);
  }
  working_ = name.data();
  // The copy takes the store's owner where it may (a run by another user
  // than the store's owner), and its permissions.
  if (fchown(copy_fd, st.st_uid, st.st_gid) != 0) {
    // Not permitted: the copy keeps the runner as its owner.
  }
  const bool copied = fchmod(copy_fd, st.st_mode & 07777) == 0 && copy_all(lock_fd_, copy_fd);
  const int error = errno;
  close(copy_fd);
  if (!copied) {
    unlink(working_.c_str());
    close(lock_fd_);
    if (placeholder_) unlink(path_.c_str());
    errno = error;
    throw failure("cannot copy the store " + path);
  }
}

StoreTransaction::~StoreTransaction() {
  if (!committed_) {
    unlink(working_.c_str());
    if (placeholder_) unlink(path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

void StoreTransaction::commit() {
  const int fd = open(working_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    if (fd >= 0) close(fd);
    throw failure("cannot write the store " + path_);
  }
  close(fd);
  if (rename(working_.c_str(), path_.c_str()) != 0) throw failure("cannot replace the store " + path_);
  committed_ = true;
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  const int dir_fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

}  // namespace qvtool
