// The tool's standard streams as the system gives them: whether standard
// input is a terminal (qv debug then prompts), and the streams' modes.
// posix_terminal.cpp and windows_terminal.cpp.
#pragma once

namespace qvtool {

// Sets the standard streams up before anything is read or written: on
// Windows standard input is read in binary, so that a compiled program on
// it arrives byte for byte (standard output and error keep the system's
// text mode and its CR LF line ends); on POSIX systems there is nothing to
// do.
void prepare_standard_streams();

// Whether standard input is a terminal (on Windows a console) that a
// person types at.
bool input_is_terminal();

// Whether standard error is a terminal (on Windows a console).
bool error_is_terminal();

}  // namespace qvtool
