// Where in its statement a record failed at run time: the operator or the
// operand the failure belongs to, found in the source the record was
// compiled from. The record tells only its line; the statement tells the
// rest where it leaves one choice.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/source_text.h"

namespace qv::diagnostics {

struct RunPlace {
  std::int32_t line = 0;  // the line of the place, which may be a continuation line
  std::int32_t first_column = 0;
  std::int32_t last_column = 0;  // 0 and 0: no single place
};

// For the statement that begins on line and failed with qva2pk's status:
// a division by zero (11) at its one "/", a value out of range (18) at its
// one binary operator, or at its value when an assignment has none. No
// columns when the statement holds several candidates, or for another
// status.
RunPlace place_of_run_failure(const ProgramSource& source, std::int32_t line, Status status);

}  // namespace qv::diagnostics
