// Commands through cmd.exe on Windows: CreateProcessW of
//
//   cmd.exe /d /s /c "TEXT"
//
// with the text as one string, converted from UTF-8 to UTF-16. /s makes
// cmd.exe take everything between the outer quotes as it stands (quotes
// inside included), /d leaves out the AutoRun commands of the registry, so
// a command runs the same on every machine. The command inherits the
// tool's three standard handles and nothing else. cmd.exe is the one that
// COMSPEC names, else the one in the system folder.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shell_command.h"
#include "windows_text.h"

namespace qvtool {

namespace {

// The status the tool gives a command whose shell could not be started,
// as POSIX shells do.
constexpr int kCannotRun = 127;

// The full name of cmd.exe.
std::wstring shell_path() {
  if (const wchar_t* comspec = _wgetenv(L"COMSPEC"); comspec != nullptr && comspec[0] != L'\0') return comspec;
  wchar_t folder[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
  return std::wstring(folder, n) + L"\\cmd.exe";
}

// A handle of the tool's, closed with the object.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// An inheritable copy of a handle, which the command gets in place of a
// standard handle of the tool; nullptr for none.
HANDLE inheritable_copy(HANDLE from) {
  if (from == nullptr || from == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE self = ::GetCurrentProcess(), copy = nullptr;
  if (!::DuplicateHandle(self, from, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
  return copy;
}

// The null device, opened for reading: the input of a command run without
// the tool's standard input.
HANDLE null_input() {
  return ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The attribute list that limits what a new process inherits to the
// handles given, or nothing when the system cannot make one (the command
// then inherits every inheritable handle; the tool makes none but these).
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.reset(new char[size]);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      storage_.reset();
      return;
    }
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list);
      storage_.reset();
    }
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  ~HandleList() {
    if (storage_) ::DeleteProcThreadAttributeList(get());
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const {
    return storage_ ? reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get()) : nullptr;
  }

 private:
  std::vector<HANDLE> handles_;
  std::unique_ptr<char[]> storage_;
};

}  // namespace

std::string_view shell_invocation() { return "cmd.exe /c"; }

// Only the three standard handles are passed on, which needs no note.
void note_inherited_descriptors() {}

CommandEnd run_shell_command(const std::string& text, bool input) {
  CommandEnd end;
  const OwnedHandle empty_input(input ? nullptr : null_input());
  const OwnedHandle in(inheritable_copy(input ? ::GetStdHandle(STD_INPUT_HANDLE) : empty_input.get()));
  const OwnedHandle out(inheritable_copy(::GetStdHandle(STD_OUTPUT_HANDLE)));
  const OwnedHandle err(inheritable_copy(::GetStdHandle(STD_ERROR_HANDLE)));
  std::vector<HANDLE> inherited;
  for (HANDLE h : {in.get(), out.get(), err.get()})
    if (h != nullptr) inherited.push_back(h);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in.get();
  startup.StartupInfo.hStdOutput = out.get();
  startup.StartupInfo.hStdError = err.get();
  HandleList only(inherited);
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (only.get() != nullptr && !inherited.empty()) {
    startup.lpAttributeList = only.get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  } else {
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
  }

  const std::wstring shell = shell_path();
  std::wstring command_line = L"cmd.exe /d /s /c \"" + widened(text) + L"\"";
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(shell.c_str(), command_line.data(), nullptr, nullptr, !inherited.empty(), flags, nullptr,
                        nullptr, &startup.StartupInfo, &started)) {
    end.status = kCannotRun;
    return end;
  }
  ::CloseHandle(started.hThread);
  // Ctrl-C and Ctrl-Break reach the command from the console itself, and
  // the tool notes them as well; it waits for the command's end either way.
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = kCannotRun;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  end.status = static_cast<int>(code);
  if (code == static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) {
    end.interrupted = true;
    end.signal = SIGINT;
  }
  return end;
}

}  // namespace qvtool
