// The standard streams on Windows. Standard input is read in binary; a
// console is told by GetConsoleMode, which, unlike _isatty, is false for
// the null device and other character devices that are no console.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "terminal.h"

namespace qvtool {

void prepare_standard_streams() { _setmode(_fileno(stdin), _O_BINARY); }

bool input_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// A console that takes the terminal's colour sequences (they are turned on
// here where the console has them).
bool error_is_terminal() {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(error, &mode) == 0) return false;
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
  return ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace qvtool
