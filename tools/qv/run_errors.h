// What went wrong in a failing record, told with the variables and elements
// it concerns: the library gives a status and the record's number; the
// record's items and the live store tell which name is at fault, and for a
// range failure, which value or result passed the limits.
#pragma once

#include <functional>
#include <string>

#include "program_listing.h"
#include "qv.h"
#include "store_reading.h"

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

// Gives the store as it stands, read from its file, or nullptr when it
// cannot be read; asked only where the C interface cannot tell (which
// names lie at block level 0, where := looks them up).
using StoreSnapshot = std::function<const StoreImage*()>;

// The fault of a record that failed with the status of qva2pk, against the
// store attached on store_unit as the failure left it.
RunFault describe_run_fault(const ProgramRecord& record, qv_int status, qv_int store_unit,
                            const StoreSnapshot& snapshot);

// The 1-based column of name in a source line: where it stands as a whole
// word, letters compared without case, outside apostrophes; 0 when it does
// not.
int column_of_name(const std::string& line, const std::string& name);

}  // namespace qvtool
