// Warnings about source that compiles but almost certainly does not say
// what its writer meant: a stray last character the compiler drops, blanks
// inside a number, an operator the language does not have, a comment
// continued by "&", text past column 80, tabs, a byte-order mark, line ends
// the compiler does not know, and more. The compiler itself accepts all of
// these; the tool tells the user.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "source_text.h"

namespace qvtool {

// Every warning about the source, in the order of their places; file is
// the name the messages give.
std::vector<Diagnostic> check_source(const ProgramSource& source, const std::string& file);

// Writes the diagnostic with its source line and caret.
void print_source_diagnostic(std::ostream& out, const ProgramSource& source, const Diagnostic& d);

// What the tool does with warnings: show them, keep quiet (-w), or take
// them as errors (--warnings-as-errors).
enum class WarningMode { kShow, kSilent, kErrors };

// The mode the options -w and --warnings-as-errors ask for.
WarningMode warning_mode(bool silent, bool as_errors);

// Prints the warnings about the program at path to standard error as the
// mode asks, and gives how many it printed; they name the file shown_name
// when given (a program from standard input or -e).
std::size_t print_source_warnings(const std::string& path, WarningMode mode,
                                  const std::string& shown_name = "");

// Prints the warnings about the program at path to standard error as the
// mode asks; false when they are to be taken as errors and there are some.
bool report_source_warnings(const std::string& path, WarningMode mode, const std::string& shown_name = "");

}  // namespace qvtool
