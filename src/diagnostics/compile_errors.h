// A failed compilation told at the statement that caused it: the column,
// the reason, and for a block left open the IF, WHILE or BEGIN that was
// never closed rather than the statement where the compiler noticed. The
// compiler's status and line count say which statement failed and why in a
// word; this finds the rest from the source text the compiler read.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/source_text.h"

namespace qv::diagnostics {

// Adds the error (and any notes) for the compiler's status and line count.
void explain_compile_error(const ProgramSource& source, Status status, std::int32_t line_count,
                           DiagnosticList& list);

}  // namespace qv::diagnostics
