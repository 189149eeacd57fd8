// A failed compilation told at the statement that caused it: the column,
// the reason, and for a block left open the IF, WHILE or BEGIN that was
// never closed rather than the statement where the compiler noticed. The
// compiler gives only its status and a line count; the rest is found from
// the source text.
#pragma once

#include <string>
#include <vector>

#include "diagnostics.h"
#include "source_text.h"

namespace qvtool {

// The error (and any notes) for the compiler's status and line count.
std::vector<Diagnostic> compile_error_diagnostics(const ProgramSource& source, const std::string& file, int status,
                                                  int line_count);

}  // namespace qvtool
