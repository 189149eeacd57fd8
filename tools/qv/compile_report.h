// A compilation's diagnostics printed for the user: the warnings as the
// options ask, the error with its notes. What they say and where comes from
// the library (qvxdgn, qvxdgi); the tool prints them, each with its source
// line and a caret.
#pragma once

#include <string>

#include "program_files.h"

namespace qvtool {

// What the tool does with warnings: show them, keep quiet (-w), or take
// them as errors (--warnings-as-errors).
enum class WarningMode { kShow, kSilent, kErrors };

// The mode the options -w and --warnings-as-errors ask for.
WarningMode warning_mode(bool silent, bool as_errors);

// Prints the compilation's warnings to standard error as the mode asks and
// gives how many it printed; they name the file shown_name when given (a
// program from standard input or -e), else source_path.
std::size_t print_warnings(const std::string& source_path, const CompileOutcome& compiled, WarningMode mode,
                           const std::string& shown_name = "");

// Writes a compile error the way editors read it,
// "PROGRAM:LINE:COL: error: MESSAGE: REASON (status N)" with the source line
// and a caret, and its notes, to standard error; PROGRAM is shown_name when
// given. A file that could not be opened is told as such.
void report_compile_error(const std::string& source_path, const CompileOutcome& compiled,
                          const std::string& shown_name = "");

// Compiles the source into the intermediate file at program_path and
// prints the warnings as the mode asks and the error; false when the
// program failed or (--warnings-as-errors) had warnings. In that mode the
// source is compiled into scratch_path first, so that program_path is not
// written for a program refused for its warnings.
bool compile_reported(const std::string& source_path, const std::string& program_path, WarningMode mode,
                      const std::string& scratch_path, CompileOutcome& compiled, const std::string& shown_name = "");

}  // namespace qvtool
