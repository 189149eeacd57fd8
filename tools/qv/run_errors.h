// What went wrong in a failing record, told with the variables and elements
// it concerns, and where the name at fault stands on its line.
#pragma once

#include <string>

#include "qv.h"

namespace qvtool {

struct RunFault {
  // The message for people: "no variable of that name exists: K",
  // "index 12 outside A(10)"; the status's message alone when the record
  // does not tell more.
  std::string text;
  // The name at fault as it may stand in the source, to place a caret
  // under it; empty when no single name is at fault.
  std::string name;
};

// The fault of a record that failed with the status of qva2pk, as the
// library tells it (qvxrfr): the record read from the intermediate file
// open on program_unit, the names looked up in the store attached on
// store_unit as the failure left it.
RunFault describe_run_fault(qv_int program_unit, qv_int record, qv_int status, qv_int store_unit);

// The 1-based column of name in a source line: where it stands as a whole
// word, letters compared without case, outside apostrophes; 0 when it does
// not.
int column_of_name(const std::string& line, const std::string& name);

}  // namespace qvtool
