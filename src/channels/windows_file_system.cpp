// The file interface on Windows: file handles with positioned reads and
// writes (an OVERLAPPED offset on a synchronous handle), so no call depends
// on a shared file position. Errors are reported as the shared system error
// numbers (common/system_errors.h), the errno numbers of the Linux build, so
// a host sees one status for one condition on every system.
//
// Names go through the wide-character API: a name that is valid UTF-8 is
// taken as UTF-8 (plain ASCII is the same either way), any other as the
// system's ANSI code page, as host character arguments were before. A name
// longer than the ANSI limit of 259 characters is opened through its full
// path with the \\?\ prefix, up to the system's limit of 32767; a
// component longer than 255 characters or a longer path gives 36 (name too
// long), as on Linux.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "channels/file_interface.h"
#include "common/limits.h"
#include "common/system_errors.h"

namespace qv::channels {
namespace {

namespace err = qv::system_error;

// The largest piece handed to one ReadFile or WriteFile call, whose counts
// are 32-bit; larger requests are looped.
constexpr std::size_t kMaxTransfer = limits::kLargestFileTransfer;

// Files are shared as on POSIX systems: another open of the same file, or
// its removal while open, is not refused.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The byte whose range lock stands for the lock of a whole file: far past
// any record a store or program file can hold (2^31 records of 800 bytes
// end below 2^41), so that the lock, which Windows enforces on the bytes it
// covers, never stands in the way of a read or write.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 48;

// The shared system error number of a Windows error code.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return err::kNoSuchFile;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
      return err::kPermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return err::kExists;
    case ERROR_DIRECTORY:
      return err::kNotDirectory;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
      return err::kInvalid;
    case ERROR_FILENAME_EXCED_RANGE:
      return err::kNameTooLong;
    case ERROR_TOO_MANY_OPEN_FILES:
      return err::kTooManyOpen;
    case ERROR_INVALID_HANDLE:
      return err::kBadHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return err::kNoMemory;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return err::kNoSpace;
    case ERROR_FILE_TOO_LARGE:
      return err::kFileTooLarge;
    case ERROR_WRITE_PROTECT:
      return err::kReadOnlyFileSystem;
    default:
      return err::kIo;
  }
}

// The shared error number of the calling thread's last Windows error.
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
      if (n == 0) return err::kIo;  // no progress and no error: never loop forever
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

// The longest component Windows file systems hold, in UTF-16 units, and
// the longest path the \\?\ form reaches.
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxLongPath = 32767;

// A host's name in UTF-16: as UTF-8 when it is valid UTF-8, else in the
// ANSI code page. False when neither converts it.
bool widen(const std::string& name, std::wstring* wide) {
  for (UINT page : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
    const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = ::MultiByteToWideChar(page, flags, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0) continue;
    wide->assign(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(page, flags, name.data(), static_cast<int>(name.size()), wide->data(), n) == n) {
      return true;
    }
  }
  return false;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether a component of the name is longer than a file system holds.
bool has_long_component(const std::wstring& name) {
  std::size_t run = 0;
  for (wchar_t c : name) {
    run = is_separator(c) ? 0 : run + 1;
    if (run > kMaxComponent) return true;
  }
  return false;
}

// The name as the wide-character API takes it: unchanged up to the ANSI
// limit or when it already has a \\?\ or \\.\ prefix, else its full path
// with the \\?\ prefix (\\?\UNC\ for a \\server\share path), which lifts the
// limit. 0, or the shared error number.
int system_name(const std::string& path, std::wstring* name) {
  std::wstring wide;
  if (!widen(path, &wide)) return err::kInvalid;
  if (has_long_component(wide)) return err::kNameTooLong;
  const bool prefixed = wide.size() >= 4 && is_separator(wide[0]) && is_separator(wide[1]) &&
                        (wide[2] == L'?' || wide[2] == L'.') && is_separator(wide[3]);
  if (wide.size() < MAX_PATH || prefixed) {
    if (wide.size() > kMaxLongPath) return err::kNameTooLong;
    *name = std::move(wide);
    return 0;
  }
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return last_errno();
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return last_errno();
  full.resize(length);
  if (full.size() >= 2 && is_separator(full[0]) && is_separator(full[1])) {
    full = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    full = L"\\\\?\\" + full;
  }
  if (full.size() > kMaxLongPath) return err::kNameTooLong;
  *name = std::move(full);
  return 0;
}

// CreateFileW with the sharing of all opens here; INVALID_HANDLE_VALUE and
// the last error set on failure.
HANDLE create(const std::wstring& name, DWORD access, DWORD creation) {
  return ::CreateFileW(name.c_str(), access, kShareAll, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The attributes of name, INVALID_FILE_ATTRIBUTES when there is no such
// file.
DWORD attributes_of(const std::wstring& name) { return ::GetFileAttributesW(name.c_str()); }

bool is_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a folder of the name's path is an existing file that is not a
// folder (which Linux reports as "not a directory" and Windows as a path
// not found).
bool path_runs_through_file(const std::wstring& name) {
  for (std::size_t end = name.size(); end > 0; --end) {
    if (!is_separator(name[end - 1]) || end == 1) continue;
    std::wstring folder = name.substr(0, end - 1);
    if (folder.empty() || folder.back() == L':' || is_separator(folder.back())) continue;
    const DWORD attributes = attributes_of(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    return !is_directory(attributes);
  }
  return false;
}

class WindowsFileSystem final : public FileSystem {
 public:
  // Opens path as asked. A read-only open that must truncate first empties
  // the file through a short write-only open. Only disk files are accepted:
  // a directory is refused with "is a directory" (CreateFile reports it as
  // access denied), a device or pipe with "invalid argument", since record
  // positions mean nothing there.
  int open(const std::string& path, Disposition disposition, bool read_only,
           std::unique_ptr<File>* file) override {
    std::wstring name;
    if (const int refused = system_name(path, &name); refused != 0) return refused;
    DWORD creation = creation_of(disposition);
    if (read_only && disposition == Disposition::kReplace) {
      HANDLE emptied = create(name, GENERIC_WRITE, CREATE_ALWAYS);
      if (emptied == INVALID_HANDLE_VALUE) return refusal(name);
      ::CloseHandle(emptied);
      creation = OPEN_EXISTING;
    }
    const DWORD access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = create(name, access, creation);
    if (handle == INVALID_HANDLE_VALUE) return refusal(name);
    auto opened = std::make_unique<WindowsFile>(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) return err::kInvalid;
    *file = std::move(opened);
    return 0;
  }

  // Removes the file's name.
  int remove(const std::string& path) override {
    std::wstring name;
    if (const int refused = system_name(path, &name); refused != 0) return refused;
    if (!::DeleteFileW(name.c_str())) return refusal(name);
    return 0;
  }

  // What the name leads to now, through a handle that may only read the
  // attributes (a file opened elsewhere for writing can still be asked).
  int identity_of(const std::string& path, FileIdentity* id) override {
    std::wstring name;
    if (const int refused = system_name(path, &name); refused != 0) return refused;
    HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return refusal(name);
    WindowsFile file(handle);
    const int result = file.identity(id);
    file.close();
    return result;
  }

 private:
  // The shared error number of a failed CreateFile or DeleteFile on name.
  static int refusal(const std::wstring& name) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && is_directory(attributes_of(name))) return err::kIsDirectory;
    if (error == ERROR_PATH_NOT_FOUND && path_runs_through_file(name)) return err::kNotDirectory;
    return errno_of(error);
  }
};

}  // namespace

// Windows processes do not fork.
std::uint64_t fork_generation() { return 0; }
std::uint64_t watch_forks() { return 0; }

// The one instance, never destroyed: a host may close files from its own
// exit handlers, after static objects are gone.
FileSystem& platform_file_system() {
  static FileSystem* fs = new WindowsFileSystem();
  return *fs;
}

}  // namespace qv::channels
