// A compilation's diagnostics printed for the user: the warnings as the
// options ask, the error with its notes. What they say and where comes from
// the library (qvxdgn, qvxdgi); the tool prints them, each with its source
// line and a caret.
#pragma once

#include <string>

#include "program_files.h"
#include "warning_options.h"

namespace qvtool {

// Prints the compilation's warnings to standard error as the controls
// (-w, -Wname, -Werror=name, ...) ask and gives how many it printed; they
// name the file shown_name when given (a program from standard input or
// -e), else source_path. failed, when given, receives whether one of them
// was taken as an error.
std::size_t print_warnings(const std::string& source_path, const CompileOutcome& compiled,
                           const WarningControls& controls, const std::string& shown_name = "",
                           bool* failed = nullptr);

// Writes a compile error the way editors read it,
// "PROGRAM:LINE:COL: error: MESSAGE: REASON (status N)" with the source line
// and a caret, and its notes, to standard error; PROGRAM is shown_name when
// given. A file that could not be opened is told as such.
void report_compile_error(const std::string& source_path, const CompileOutcome& compiled,
                          const std::string& shown_name = "");

// Compiles the source into the intermediate file at program_path and
// prints the warnings as the controls ask and the error; false when the
// program failed or had a warning taken as an error. When a warning can be
// an error the source is compiled into scratch_path first, so that
// program_path is not written for a program refused for its warnings.
bool compile_reported(const std::string& source_path, const std::string& program_path,
                      const WarningControls& controls,
                      const std::string& scratch_path, CompileOutcome& compiled, const std::string& shown_name = "");

}  // namespace qvtool
