// Carrying out a command through /bin/sh -c, as qv run --exec does.
#pragma once

#include <string>

namespace qvtool {

// Notes the file descriptors the tool was started with, which its commands
// inherit as they would from a shell; every other descriptor open in the
// tool (the files the library has open, their locks) is closed in the
// command, so that a command left running in the background holds none of
// them. Called once at the start.
void note_inherited_descriptors();

// How a command ended.
struct CommandEnd {
  int status = 0;  // its exit status, or 128 plus the signal that ended it
  int signal = 0;  // the signal that ended it, or 0
};

// Runs text with /bin/sh -c and waits for it. The command gets the tool's
// standard streams and the default action of every signal. A SIGTERM or
// SIGHUP that reaches the tool meanwhile is passed on to the command (a
// Ctrl-C reaches it from the terminal itself); the tool waits for its end
// either way. A shell that cannot be started gives 127.
CommandEnd run_shell_command(const std::string& text);

}  // namespace qvtool
