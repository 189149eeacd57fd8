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

}  // namespace qvtool
