// The tool's files on Windows: handles of the wide-character API, shared
// as on POSIX systems (another open, a rename over the file or its removal
// while open is not refused) and never inherited by the commands the tool
// runs. The store's lock is a range lock of one byte at 2^48, the lock the
// library's attach takes; the replace is MoveFileExW with
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "system_files.h"
#include "windows_text.h"

namespace qvtool {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte whose range lock stands for the lock of a whole store file, as
// the library takes it: far past any record, so the lock, which Windows
// enforces on the bytes it covers, never stands in the way of a read.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 48;
// The largest piece handed to one ReadFile or WriteFile call.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Names drawn for a new file or folder before the tool gives up.
constexpr int kNameAttempts = 100;

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The outcome of a failed call, the last error telling why.
FileOutcome failed(std::string& reason) {
  const DWORD error = ::GetLastError();
  reason = system_message(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileOutcome::kMissing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileOutcome::kExists;
    default:
      return FileOutcome::kFailed;
  }
}

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Opens name; directories too (for their kind), so the handle may be one.
HANDLE open_handle(const std::string& path, DWORD access, DWORD creation) {
  return ::CreateFileW(widened(path).c_str(), access, kShareAll, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The kind, length and identity of an open handle.
bool info_of(HANDLE handle, FileInfo& out) {
  FileInfo info;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE:
      info.kind = FileKind::kFifo;
      out = info;
      return true;
    default:
      info.kind = FileKind::kDevice;
      out = info;
      return true;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!::GetFileInformationByHandle(handle, &about)) return false;
  info.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kRegular;
  info.size = (std::uint64_t{about.nFileSizeHigh} << 32) | about.nFileSizeLow;
  info.device = about.dwVolumeSerialNumber;
  info.file = (std::uint64_t{about.nFileIndexHigh} << 32) | about.nFileIndexLow;
  out = info;
  return true;
}

// A unique ending for a new name: random, with the process and a count.
std::string unique_ending() {
  static std::mt19937_64 draw([] {
    std::random_device seed;
    return (std::uint64_t{seed()} << 32) ^ seed() ^ ::GetCurrentProcessId() ^ ::GetTickCount64();
  }());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string ending;
  for (int i = 0; i < 8; ++i) ending += kLetters[draw() % (sizeof kLetters - 1)];
  return ending;
}

// Opens path into handle (closed first) as CreateFileW's access and
// creation say.
FileOutcome open_into(std::intptr_t& handle, std::string& reason, const std::string& path, DWORD access,
                      DWORD creation) {
  if (handle != -1) ::CloseHandle(handle_of(handle));
  handle = -1;
  HANDLE opened = open_handle(path, access, creation);
  if (opened == INVALID_HANDLE_VALUE) return failed(reason);
  handle = reinterpret_cast<std::intptr_t>(opened);
  return FileOutcome::kDone;
}

}  // namespace

FileOutcome SystemFile::open_existing(const std::string& path) {
  return open_into(handle_, reason_, path, GENERIC_READ, OPEN_EXISTING);
}

FileOutcome SystemFile::create_new(const std::string& path) {
  return open_into(handle_, reason_, path, GENERIC_READ, CREATE_NEW);
}

FileOutcome SystemFile::create_beside(const std::string& target, std::string& name) {
  const std::filesystem::path path(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string hidden = ".";
    hidden.append(path.filename().string()).append(".qv-").append(unique_ending());
    const std::string candidate = (path.parent_path() / hidden).string();
    const FileOutcome outcome = open_into(handle_, reason_, candidate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (outcome == FileOutcome::kDone) name = candidate;
    if (outcome != FileOutcome::kExists) return outcome;
  }
  return FileOutcome::kExists;
}

FileOutcome SystemFile::info(FileInfo& out) {
  if (!info_of(handle_of(handle_), out)) return failed(reason_);
  return FileOutcome::kDone;
}

FileOutcome SystemFile::lock(bool exclusive) {
  OVERLAPPED where = at_offset(kLockOffset);
  const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  if (::LockFileEx(handle_of(handle_), flags, 0, 1, 0, &where)) return FileOutcome::kDone;
  const DWORD error = ::GetLastError();
  const FileOutcome outcome = failed(reason_);
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_IO_PENDING)
    return FileOutcome::kHeld;
  // A file system that keeps no locks: the file is used without one, as
  // the library uses it.
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return FileOutcome::kDone;
  return outcome;
}

FileOutcome SystemFile::read_at(std::uint64_t offset, char* data, std::size_t size, std::size_t& done) {
  OVERLAPPED where = at_offset(offset);
  DWORD n = 0;
  done = 0;
  if (!::ReadFile(handle_of(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, &where)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return FileOutcome::kDone;
    return failed(reason_);
  }
  done = n;
  return FileOutcome::kDone;
}

FileOutcome SystemFile::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(handle_of(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, nullptr))
      return failed(reason_);
    if (n == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return failed(reason_);
    }
    data += n;
    size -= n;
  }
  return FileOutcome::kDone;
}

// The copy has the permissions the folder gives new files, as every file
// made in it; Windows keeps no owner and mode bits to carry over.
FileOutcome SystemFile::take_owner_and_mode(const FileInfo&) { return FileOutcome::kDone; }

void SystemFile::close() {
  if (handle_ != kClosed) ::CloseHandle(handle_of(handle_));
  handle_ = kClosed;
}

FileOutcome file_info(const std::string& path, FileInfo& out, std::string& reason) {
  HANDLE handle = open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return failed(reason);
  const bool known = info_of(handle, out);
  const FileOutcome outcome = known ? FileOutcome::kDone : failed(reason);
  ::CloseHandle(handle);
  return outcome;
}

FileOutcome sync_file(const std::string& path, std::string& reason) {
  HANDLE handle = open_handle(path, GENERIC_WRITE, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return failed(reason);
  const bool synced = ::FlushFileBuffers(handle) != 0;
  const FileOutcome outcome = synced ? FileOutcome::kDone : failed(reason);
  ::CloseHandle(handle);
  return outcome;
}

FileOutcome replace_file(const std::string& from, const std::string& to, SystemFile& held, std::string& reason) {
  const std::wstring source = widened(from), target = widened(to);
  // MOVEFILE_WRITE_THROUGH returns once the move is on the disk, the
  // folder's change included.
  auto move = [&] {
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  };
  bool moved = move() != 0;
  if (!moved) {
    const DWORD error = ::GetLastError();
    if (held.is_open() && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)) {
      held.close();
      moved = move() != 0;
    }
  }
  const FileOutcome outcome = moved ? FileOutcome::kDone : failed(reason);
  held.close();
  return outcome;
}

void remove_file(const std::string& path) { ::DeleteFileW(widened(path).c_str()); }

FileOutcome standard_input_info(FileInfo& out, std::string& reason) {
  if (!info_of(::GetStdHandle(STD_INPUT_HANDLE), out)) return failed(reason);
  return FileOutcome::kDone;
}

FileOutcome give_new_file_mode(const std::string&, std::string&) { return FileOutcome::kDone; }

// The folder inherits the permissions of base, the user's own temporary
// folder, which others cannot enter.
std::string make_private_folder(const std::string& base) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = (std::filesystem::path(base) / ("qv-" + unique_ending())).string();
    if (::CreateDirectoryW(widened(candidate).c_str(), nullptr)) return candidate;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

}  // namespace qvtool
