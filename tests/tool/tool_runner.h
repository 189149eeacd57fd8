// Runs the qv tool as a user does, in a scratch directory of its own, and
// gives back what it printed and its exit code. On Windows the tool is
// started with CreateProcess, its arguments quoted as the C run-time splits
// them, and the CR LF line ends it writes there are read as "\n".
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace qvtest {

struct ToolResult {
  int exit_code = -1;  // as a shell gives it: 128 plus the signal for a tool ended by one
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // A new folder of a random name in the user's temporary folder.
    std::random_device seed;
    std::mt19937_64 draw((std::uint64_t{seed()} << 32) ^ seed() ^ ::GetCurrentProcessId());
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("qv-tool-test-" + std::to_string(draw()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) dir_ = candidate.string();
    }
    ASSERT_FALSE(dir_.empty());
#else
    char pattern[] = "/tmp/qv-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
#endif
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A file in the scratch directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes a file into the scratch directory and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The sample program of that name from examples/programs.
  static std::string example(const std::string& name) { return std::string(QV_EXAMPLES_DIR) + "/programs/" + name; }

  // Runs qv with the arguments in the scratch directory, with standard
  // input from the text (empty: none). in_child, when given, runs in the
  // tool's process just before it starts (POSIX systems: limits, signals,
  // the environment).
  ToolResult qv(const std::vector<std::string>& args, const std::string& input = "",
                const std::function<void()>& in_child = {}) const {
    const std::string in = write(".stdin", input), out = path(".stdout"), err = path(".stderr");
    std::vector<std::string> argv_text = {QV_TOOL_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
#ifdef _WIN32
    ToolResult r;
    (void)in_child;
    r.exit_code = run_windows(argv_text, in, out, err);
    r.out = text_of(read(out));
    r.err = text_of(read(err));
    return r;
#else
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0 || !freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
          !freopen(err.c_str(), "w", stderr))
        _exit(127);
      if (in_child) in_child();
      execv(argv[0], argv.data());
      _exit(127);
    }
    ToolResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) r.exit_code = shell_status(status);
    r.out = read(out);
    r.err = read(err);
    return r;
#endif
  }

#ifdef _WIN32
  // One argument as the C run-time's command-line splitting gives it back:
  // in quotes, a quote escaped by a backslash, backslashes before a quote
  // doubled.
  static std::string quoted(const std::string& arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
  }

  // Runs the program of argv[0] with the arguments, in the scratch folder,
  // its standard streams from and to the files, and gives its exit code
  // once it ended (-1 when it could not be started).
  int run_windows(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                  const std::string& err) const {
    return finish_windows(start_windows(argv, in, out, err));
  }

  // Starts the program as run_windows does, without waiting: its process,
  // or nullptr. The arguments go through the ANSI API, so their bytes
  // arrive as they are.
  HANDLE start_windows(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                       const std::string& err) const {
    std::string command_line;
    for (const std::string& a : argv) command_line += (command_line.empty() ? "" : " ") + quoted(a);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto open = [&](const std::string& name, bool input) {
      return ::CreateFileA(name.c_str(), input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE handles[3] = {open(in, true), open(out, false), open(err, false)};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION started{};
    const bool ok = ::CreateProcessA(argv[0].c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     dir_.c_str(), &startup, &started) != 0;
    for (HANDLE h : handles)
      if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!ok) return nullptr;
    ::CloseHandle(started.hThread);
    return started.hProcess;
  }

  // Waits for a process of start_windows and gives its exit code (-1 for
  // none).
  static int finish_windows(HANDLE process) {
    if (process == nullptr) return -1;
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
  }

  // The text with CR LF line ends read as "\n".
  static std::string text_of(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
    return out;
  }
#endif

#ifndef _WIN32
  // A wait status as a shell reports it.
  static int shell_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }
#endif

  std::string dir_;
};

}  // namespace qvtest
