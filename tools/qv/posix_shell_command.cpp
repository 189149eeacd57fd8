// Commands through /bin/sh -c: fork and exec, the tool's own descriptors
// closed in the child, SIGTERM and SIGHUP passed on.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "shell_command.h"
#include "signals.h"

namespace qvtool {

namespace {

// The status a shell gives a command it could not start.
constexpr int kCannotRun = 127;
constexpr int kSignalStatusBase = 128;

// The descriptors above the standard three that the tool was started with.
std::vector<int> g_inherited;

// The descriptors open in this process above the standard three.
std::vector<int> open_descriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    int fd = 0;
    const char* name = entry->d_name;
    auto [end, error] = std::from_chars(name, name + std::strlen(name), fd);
    if (error == std::errc() && *end == '\0' && fd > STDERR_FILENO && fd != own) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

}  // namespace

std::string_view shell_invocation() { return "/bin/sh -c"; }

void note_inherited_descriptors() { g_inherited = open_descriptors(); }

CommandEnd run_shell_command(const std::string& command, bool input) {
  const std::string text = input ? command : "exec </dev/null\n" + command;
  const std::vector<int> inherited = g_inherited;
  std::vector<int> own;
  for (int fd : open_descriptors())
    if (std::find(inherited.begin(), inherited.end(), fd) == inherited.end()) own.push_back(fd);
  CommandEnd end;
  const pid_t child = fork();
  if (child < 0) {
    end.status = kCannotRun;
    return end;
  }
  if (child == 0) {
    for (int fd : own) close(fd);
    // Caught signals return to their default action at exec.
    execl("/bin/sh", "sh", "-c", text.c_str(), static_cast<char*>(nullptr));
    _exit(kCannotRun);
  }
  bool passed_on = false;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, 0) == child) break;
    if (errno != EINTR) {
      end.status = kCannotRun;
      return end;
    }
    const int signal = stop_signal();
    if (!passed_on && (signal == SIGTERM || signal == SIGHUP)) {
      kill(child, signal);
      passed_on = true;
    }
  }
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    end.status = kSignalStatusBase + end.signal;
    end.interrupted = end.signal == SIGINT || end.signal == SIGQUIT;
  }
  return end;
}

}  // namespace qvtool
