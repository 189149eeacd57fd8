// The records of an intermediate file, each as the library decodes it
// (qvxrec): its kind, jump target, tag, target, listing line and the names
// it refers to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qv.h"

namespace qvtool {

struct ProgramRecord {
  qv_int kind = QV_RECORD_UNKNOWN;  // QV_RECORD_...
  qv_int number = 0;                // a jump's target, a declaration's type code
  std::string tag;                  // the three tag characters
  std::string target;               // an assignment's target, a declaration's reference, a command
  std::string text;                 // the record after its tag, as the listing shows it
  std::vector<std::string> names;   // the names it refers to, an element's without its index
};

// Record number (from 1) of the intermediate file open on unit, or nothing
// when the library cannot read it.
std::optional<ProgramRecord> decode_record(qv_int unit, qv_int number);

// The records of the intermediate file at path (a last partial record is
// dropped), or nothing when it cannot be read.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path);

// The record as one line, its tag and the library's text, e.g.
// "ZU: I = [I 1:integer +]"; bytes no person reads as text escaped.
std::string describe_record(const ProgramRecord& record);

}  // namespace qvtool
