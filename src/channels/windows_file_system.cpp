// The file interface on Windows: file handles with positioned reads and
// writes (an OVERLAPPED offset on a synchronous handle), so no call depends
// on a shared file position. Errors are reported as the C run-time's errno
// numbers, so a host sees the same statuses it sees on other systems
// (2 no such file, 13 permission denied, 17 exists, 21 is a directory...).

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "channels/file_interface.h"

namespace qv::channels {
namespace {

// The largest piece handed to one ReadFile or WriteFile call, whose counts
// are 32-bit; larger requests are looped.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// Files are shared as on POSIX systems: another open of the same file, or
// its removal while open, is not refused.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The byte whose range lock stands for the lock of a whole file: far past
// any record a store or program file can hold (2^31 records of 800 bytes
// end below 2^41), so that the lock, which Windows enforces on the bytes it
// covers, never stands in the way of a read or write.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 48;

// The errno number of a Windows error code.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// The errno number of the calling thread's last Windows error.
int last_errno() { return errno_of(::GetLastError()); }

// An OVERLAPPED naming the byte offset of a positioned transfer.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  // Reads until size bytes arrived or the file ends.
  int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < size) {
      const DWORD piece = static_cast<DWORD>(std::min(size - got, kMaxTransfer));
      OVERLAPPED where = at_offset(offset + got);
      DWORD n = 0;
      if (!::ReadFile(handle_, bytes + got, piece, &n, &where)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;  // the offset lies at or past the end
        *done = got;
        return errno_of(error);
      }
      if (n == 0) break;  // end of file
      got += n;
    }
    *done = got;
    return 0;
  }

  // Writes all bytes, looping over short writes.
  int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t put = 0;
    while (put < size) {
      const DWORD piece = static_cast<DWORD>(std::min(size - put, kMaxTransfer));
      OVERLAPPED where = at_offset(offset + put);
      DWORD n = 0;
      if (!::WriteFile(handle_, bytes + put, piece, &n, &where)) return last_errno();
      if (n == 0) return EIO;  // no progress and no error: never loop forever
      put += n;
    }
    return 0;
  }

  // Flushes the file's data and metadata to the device.
  int sync() override {
    if (!::FlushFileBuffers(handle_)) return last_errno();
    return 0;
  }

  // The file's current length in bytes.
  int size(std::uint64_t* bytes) override {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(handle_, &length)) return last_errno();
    *bytes = static_cast<std::uint64_t>(length.QuadPart);
    return 0;
  }

  // The volume's serial number and the file's index on it, which name one
  // file however it was opened (as device and inode do on POSIX).
  int identity(FileIdentity* id) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info)) return last_errno();
    id->device = info.dwVolumeSerialNumber;
    id->file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return 0;
  }

  // A range lock of the one lock byte, taken by this handle: another
  // handle on the file, in this process or another, cannot take it while
  // this one holds it; closing the handle releases it.
  int lock() override {
    OVERLAPPED where = at_offset(kLockOffset);
    if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return 0;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return kLockHeld;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return kNoLocks;
    return errno_of(error);
  }

  int unlock() override {
    OVERLAPPED where = at_offset(kLockOffset);
    if (!::UnlockFileEx(handle_, 0, 1, 0, &where)) return last_errno();
    return 0;
  }

  // Releases the handle.
  int close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return last_errno();
    return 0;
  }

 private:
  HANDLE handle_;
};

// The creation disposition of CreateFile for a disposition.
DWORD creation_of(Disposition disposition) {
  switch (disposition) {
    case Disposition::kOpenOrCreate: return OPEN_ALWAYS;
    case Disposition::kMustExist: return OPEN_EXISTING;
    case Disposition::kMustNotExist: return CREATE_NEW;
    case Disposition::kReplace: return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

// CreateFileA with the sharing of all opens here; INVALID_HANDLE_VALUE and
// the last error set on failure.
HANDLE create(const std::string& path, DWORD access, DWORD creation) {
  return ::CreateFileA(path.c_str(), access, kShareAll, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Whether path names an existing directory.
bool is_directory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class WindowsFileSystem final : public FileSystem {
 public:
  // Opens path as asked; the name is in the system's ANSI code page, as a
  // host's character arguments are. A read-only open that must truncate
  // first empties the file through a short write-only open. Only disk
  // files are accepted: a directory is refused with EISDIR (CreateFile
  // reports it as access denied), a device or pipe with EINVAL, since
  // record positions mean nothing there.
  int open(const std::string& path, Disposition disposition, bool read_only,
           std::unique_ptr<File>* file) override {
    DWORD creation = creation_of(disposition);
    if (read_only && disposition == Disposition::kReplace) {
      HANDLE emptied = create(path, GENERIC_WRITE, CREATE_ALWAYS);
      if (emptied == INVALID_HANDLE_VALUE) return refusal(path);
      ::CloseHandle(emptied);
      creation = OPEN_EXISTING;
    }
    const DWORD access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = create(path, access, creation);
    if (handle == INVALID_HANDLE_VALUE) return refusal(path);
    auto opened = std::make_unique<WindowsFile>(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) return EINVAL;
    *file = std::move(opened);
    return 0;
  }

  // Removes the file's name.
  int remove(const std::string& path) override {
    if (!::DeleteFileA(path.c_str())) return refusal(path);
    return 0;
  }

 private:
  // The errno number of a failed CreateFile or DeleteFile on path.
  static int refusal(const std::string& path) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && is_directory(path)) return EISDIR;
    return errno_of(error);
  }
};

}  // namespace

// The one instance, never destroyed: a host may close files from its own
// exit handlers, after static objects are gone.
FileSystem& platform_file_system() {
  static FileSystem* fs = new WindowsFileSystem();
  return *fs;
}

}  // namespace qv::channels
