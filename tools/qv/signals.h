// The stops that end the tool early. On POSIX systems (posix_signals.cpp)
// they are the signals SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGPIPE; on
// Windows (windows_signals.cpp) the console's Ctrl-C, Ctrl-Break and close
// events, told by the numbers SIGINT, SIGBREAK and SIGTERM. Their handlers
// only note the stop; the tool sees it between records and commands,
// unwinds so that its scratch folder and working copies are removed and a
// store is left as the run's rule says, and then ends as the stop ends a
// program that does not handle it: by the same signal on POSIX systems, so
// the shell sees the conventional status 128 plus the signal (130 for
// SIGINT) and a loop around the tool stops too; with the exit code
// STATUS_CONTROL_C_EXIT (0xC000013A) on Windows.
#pragma once

namespace qvtool {

// Installs the handlers. On POSIX systems without SA_RESTART: a blocking
// read or wait returns early, so the tool notices the signal.
void catch_stop_signals();

// The first stop that arrived, or 0.
int stop_signal();

// Notes a stop as if it had arrived (a command that died of it).
void note_stop_signal(int signal);

// From now on the tool ends as if no stop had come: a stop that came
// since the last look (while a store was being committed, which then
// completed) or that comes later is too late to undo anything. Gives the
// stop that had come, or 0.
int pass_over_later_stops();

// Ends the process as the stop ends a program that does not handle it.
[[noreturn]] void end_by_signal(int signal);

// Makes Ctrl-C stop a running program at its next record instead of ending
// the tool, for as long as the process lasts (qv debug); a read of the next
// command goes on.
void catch_interrupts();

// Whether a Ctrl-C came since the last call (or catch_interrupts); clears it.
bool take_interrupt();

}  // namespace qvtool
