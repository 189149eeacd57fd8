// Warnings about source that compiles but almost certainly does not say
// what its writer meant: a stray last character the compiler drops, blanks
// inside a number or a name, an operator the language does not have, a
// comment continued by "&", text past column 80, tabs, a byte-order mark,
// line ends the compiler does not know, and more. The compiler accepts all
// of these; its diagnostics tell the user. Each warning has a stable name
// (the tool's -W option without "-W").
#pragma once

#include "diagnostics/diagnostic.h"
#include "diagnostics/source_text.h"

namespace qv::diagnostics {

// Adds every warning about the source to the list, in the order of their
// places (none for a source holding a NUL byte, which is no program text).
void check_source(const ProgramSource& source, DiagnosticList& list);

}  // namespace qv::diagnostics
