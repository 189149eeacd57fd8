// The reason of a run-time failure told with the variables and elements it
// concerns: a failed qva2pk gives a status and the record it stopped at;
// the record's items and the store as the failure left it tell which name
// is at fault, and for a range failure which value or result passed the
// limits ("index 12 outside A(10)", "the integer result 2200000000 of
// 1100000000 * 2 lies beyond +-2,000,000,000").
#pragma once

#include <cstdint>
#include <string>

#include "compiler/program_record.h"
#include "store/store.h"

namespace qv::reasons {

struct RunReason {
  // The status's message alone when the record tells no more.
  std::string text;
  // The name at fault as it may stand in the source (to place a caret
  // under it); empty when no single name is at fault.
  std::string name;
};

// The reason of status (of qva2pk) at record, against the store attached
// on store_unit as the failure left it.
RunReason reason_of_run_failure(const compiler::ProgramRecord& record, Status status, store::Store& store,
                                std::int32_t store_unit);

}  // namespace qv::reasons
