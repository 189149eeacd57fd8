// The stop signals and the debugger's interrupt on POSIX systems, through
// sigaction.
#include <signal.h>
#include <unistd.h>

#include "signals.h"

namespace qvtool {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_passing_over = 0;  // stops are too late now

extern "C" void note_signal(int signal) {
  if (g_stop_signal == 0 && g_passing_over == 0) g_stop_signal = signal;
}

extern "C" void note_interrupt(int) { g_interrupted = 1; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action = {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : kStopSignals) {
    struct sigaction old = {};
    // A signal ignored when the tool started (nohup, a background job)
    // stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int stop_signal() { return g_stop_signal; }

void note_stop_signal(int signal) { note_signal(signal); }

int pass_over_later_stops() {
  g_passing_over = 1;  // first, so that the handler notes nothing more
  const int signal = g_stop_signal;
  g_stop_signal = 0;
  return signal;
}

void end_by_signal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal whose default action does not end the process
}

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  action.sa_flags = SA_RESTART;  // a read of the next command goes on
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool take_interrupt() {
  const bool interrupted = g_interrupted != 0;
  g_interrupted = 0;
  return interrupted;
}

}  // namespace qvtool
