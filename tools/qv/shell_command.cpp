#include "shell_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "signals.h"

namespace qvtool {

namespace {

// The status a shell gives a command it could not start.
constexpr int kCannotRun = 127;
constexpr int kSignalStatusBase = 128;

}  // namespace

CommandEnd run_shell_command(const std::string& text) {
  CommandEnd end;
  const pid_t child = fork();
  if (child < 0) {
    end.status = kCannotRun;
    return end;
  }
  if (child == 0) {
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
  }
  return end;
}

}  // namespace qvtool
