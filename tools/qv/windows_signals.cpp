// The stops on Windows: console control events, through
// SetConsoleCtrlHandler. Ctrl-C is noted as SIGINT, Ctrl-Break as SIGBREAK,
// the closing of the console window, a logoff or a shutdown as SIGTERM.
// The tool ends by each with STATUS_CONTROL_C_EXIT (0xC000013A, shown by
// cmd.exe as -1073741510), the exit code that a console program which
// does not handle them ends with.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "signals.h"

namespace qvtool {

namespace {

// The first stop, 0 for none, kPassingOver once stops are too late.
constexpr int kPassingOver = -1;
std::atomic<int> g_stop_signal{0};
std::atomic<bool> g_interrupted{false};

// How long the handler of a close, logoff or shutdown holds the process
// while the tool unwinds: the system ends the process when the handler
// returns, and itself a few seconds after the event in any case.
constexpr DWORD kCloseGraceMs = 4000;
constexpr DWORD kCloseStepMs = 50;

void note(int signal) {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, signal);
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_stop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      note(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      note(SIGBREAK);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      note(SIGTERM);
      // The tool ends the process itself once it has cleaned up.
      for (DWORD waited = 0; waited < kCloseGraceMs; waited += kCloseStepMs) ::Sleep(kCloseStepMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// qv debug's Ctrl-C: noted for the session, not a stop. Other events go
// on to on_stop.
BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  g_interrupted = true;
  return TRUE;
}

}  // namespace

// A process started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP, or a
// parent that ignores it) is not called for it: it stays ignored.
void catch_stop_signals() { ::SetConsoleCtrlHandler(on_stop, TRUE); }

int stop_signal() {
  const int signal = g_stop_signal;
  return signal == kPassingOver ? 0 : signal;
}

void note_stop_signal(int signal) { note(signal); }

int pass_over_later_stops() {
  const int signal = g_stop_signal.exchange(kPassingOver);
  return signal == kPassingOver ? 0 : signal;
}

void end_by_signal(int) {
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void catch_interrupts() { ::SetConsoleCtrlHandler(on_interrupt, TRUE); }

bool take_interrupt() { return g_interrupted.exchange(false); }

}  // namespace qvtool
