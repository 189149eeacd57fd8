// The signals that end the tool early: SIGINT, SIGQUIT, SIGTERM, SIGHUP and
// SIGPIPE. Their handlers only note the signal; the tool sees it between
// records and commands, unwinds so that its scratch folder and working
// copies are removed and a store is left as the run's rule says, and then
// ends by the same signal, so the shell sees the conventional status 128
// plus the signal (130 for SIGINT) and a loop around the tool stops too.
#pragma once

namespace qvtool {

// Installs the handlers, without SA_RESTART: a blocking read or wait returns
// early, so the tool notices the signal.
void catch_stop_signals();

// The first stop signal that arrived, or 0.
int stop_signal();

// Notes a signal as if it had arrived (a command that died of it).
void note_stop_signal(int signal);

// Ends the process by the signal, with its default action.
[[noreturn]] void end_by_signal(int signal);

}  // namespace qvtool
