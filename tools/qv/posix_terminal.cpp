// The standard streams on POSIX systems.
#include <unistd.h>

#include "terminal.h"

namespace qvtool {

void prepare_standard_streams() {}

bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

bool error_is_terminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace qvtool
