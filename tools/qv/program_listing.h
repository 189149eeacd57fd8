// Intermediate records decoded for a person: the tag and what the body
// means, with value texts shown item by item.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats.h"

namespace qvtool {

using ProgramRecord = std::array<unsigned char, format::kRecordLength>;

// The records of the intermediate file at path (a last partial record is
// dropped), or nothing when it cannot be read.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path);

// The record's three-character tag.
std::string record_tag(const ProgramRecord& record);

// Whether the tag is one that a running program accepts.
bool is_known_tag(const std::string& tag);

// The jump target of a jump record.
std::int32_t jump_target(const ProgramRecord& record);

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

// A number item's value as the listing shows it: 3:integer, 2.5:real.
std::string format_number(int type, double real, double imaginary);

// What a record refers to: the value text of an assignment or the two
// operands of a condition, and the target of an assignment (NAME or
// NAME(index)) or the reference a declaration declares.
struct RecordOperands {
  std::vector<std::vector<ValueItem>> values;
  std::string target;
  bool element_target = false;
};
RecordOperands record_operands(const ProgramRecord& record);

// The record as one line: its tag and decoded body, e.g.
// "ZU: I = [I 1:integer +]".
std::string describe_record(const ProgramRecord& record);

}  // namespace qvtool
