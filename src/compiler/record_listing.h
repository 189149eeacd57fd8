// An intermediate record told for people: what kind it is, the number it
// carries (a jump's target, a declaration's type code), its target or text
// (an assignment's target, a declaration's reference, a command) and the
// whole record as one line of a listing, value texts shown item by item:
// "I = [I 1:integer +]". Records that no compiler writes are told as they
// stand ("<no end mark>", "<item cut short: ...>"), never refused.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/program_record.h"

namespace qv::compiler {

// The kinds of record, as qv.h numbers them (QV_RECORD_...).
enum class RecordKind : std::uint8_t {
  kUnknown = 0,  // a tag no running program accepts
  kDeclaration = 1,
  kBlockStart = 2,
  kBlockEnd = 3,
  kCommand = 4,
  kIf = 5,
  kWhile = 6,
  kJump = 7,
  kAssignment = 8,
  kGlobalAssignment = 9,
  kEnd = 10,
};

struct RecordListing {
  RecordKind kind = RecordKind::kUnknown;
  std::int32_t number = 0;  // kJump: the target; kDeclaration: the type code; 0 otherwise
  std::string target;       // kAssignment, kGlobalAssignment: NAME or NAME(index);
                            // kDeclaration: the reference; kCommand: the command
  std::string text;         // the record after its tag, as one line: "I = [I 1:integer +]",
                            // "if A < 1:integer", "jump to 7", "<not a record tag>"
  std::string names;        // the names the record refers to (targets, variables and
                            // elements, a declared array), in record order, one blank
                            // between them; an element's without its index
};

RecordListing list_record(const ProgramRecord& record);

// The shortest decimal text that reads back as the same number; "nan",
// "inf" and "-inf" as such.
std::string shortest_text(float value);
std::string shortest_text(double value);

}  // namespace qv::compiler
