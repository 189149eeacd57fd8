// The records of an intermediate file: each as the library decodes it
// (qvxrec: its kind, jump target, tag and listing line), and its bytes, from
// which run_errors.cpp still reads the operands of a failing record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats.h"
#include "qv.h"

namespace qvtool {

struct ProgramRecord {
  std::array<unsigned char, format::kRecordLength> bytes{};
  qv_int kind = QV_RECORD_UNKNOWN;  // QV_RECORD_...
  qv_int number = 0;                // a jump's target, a declaration's type code
  std::string tag;                  // the three tag characters
  std::string target;               // an assignment's target, a declaration's reference, a command
  std::string text;                 // the record after its tag, as the listing shows it
};

// The records of the intermediate file at path (a last partial record is
// dropped), or nothing when it cannot be read.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path);

// The record's three-character tag.
const std::string& record_tag(const ProgramRecord& record);

// One item of a value text, decoded.
struct ValueItem {
  enum class Kind { variable, element, number, operation, text, percent, malformed };
  Kind kind = Kind::malformed;
  std::string name;        // variable, element: the name; operation: its character or mark; malformed: why
  std::int32_t index = 0;  // element: its index
  int type = 0;            // number: its type code
  double real = 0;         // number: its value, or real part
  double imaginary = 0;    // complex number: its imaginary part
  std::string text;        // variable, element: the reference as written; text: its characters;
                           // malformed: the bytes left
};

// The items of the value text at positions first to last (1-based).
std::vector<ValueItem> decode_value_text(const ProgramRecord& record, std::size_t first, std::size_t last);

// What a record refers to: the value text of an assignment or the two
// operands of a condition, and the target of an assignment (NAME or
// NAME(index)) or the reference a declaration declares.
struct RecordOperands {
  std::vector<std::vector<ValueItem>> values;
  std::string target;
  bool element_target = false;
};
RecordOperands record_operands(const ProgramRecord& record);

// The record as one line, its tag and the library's text, e.g.
// "ZU: I = [I 1:integer +]"; bytes no person reads as text escaped.
std::string describe_record(const ProgramRecord& record);

}  // namespace qvtool
