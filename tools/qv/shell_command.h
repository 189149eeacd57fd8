// Carrying out a command through the system's shell, as qv run --exec does:
// /bin/sh -c on POSIX systems (posix_shell_command.cpp), cmd.exe /c on
// Windows (windows_shell_command.cpp).
#pragma once

#include <string>
#include <string_view>

namespace qvtool {

// The shell and its option as help texts name them: "/bin/sh -c" on POSIX
// systems, "cmd.exe /c" on Windows.
std::string_view shell_invocation();

// Notes the files the tool was started with, which its commands inherit as
// they would from a shell; every other file open in the tool (the files the
// library has open, their locks) stays closed in the command, so that a
// command left running in the background holds none of them. Called once
// at the start.
void note_inherited_descriptors();

// How a command ended.
struct CommandEnd {
  // Its exit status: on POSIX systems 128 plus the signal that ended it, as
  // shells give it; on Windows the process's exit code.
  int status = 0;
  // The signal that ended it (on Windows SIGINT for a command that Ctrl-C
  // or Ctrl-Break ended), or 0.
  int signal = 0;
  // Whether the user's interrupt ended it: SIGINT or SIGQUIT on POSIX
  // systems, Ctrl-C or Ctrl-Break on Windows. A run stops then, as a
  // shell's loop does.
  bool interrupted = false;
};

// Runs text through the shell and waits for it. The command gets the tool's
// standard streams (standard input only with input, else an empty one) and
// the default handling of every signal. On POSIX systems a SIGTERM or SIGHUP
// that reaches the tool meanwhile is passed on to the command (a Ctrl-C
// reaches it from the terminal itself); the tool waits for its end either
// way. A shell that cannot be started gives 127.
CommandEnd run_shell_command(const std::string& text, bool input = true);

}  // namespace qvtool
