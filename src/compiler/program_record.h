// The intermediate program file: direct-access records of exactly 800 bytes,
// one per compiled statement, the only thing that passes from the compiler to
// the interpreter. Every layout position below is 1-based, as in the file;
// ProgramRecord's accessors take these positions, never raw offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/unit_table.h"
#include "common/limits.h"
#include "compiler/block_fill.h"
#include "common/fixed_text.h"
#include "common/operators.h"
#include "common/status.h"

namespace qv::compiler {

// Bytes of one record; the file has no header, trailer or length field.
inline constexpr std::size_t kRecordLength = limits::kProgramRecordLength;

// Record tags: three characters in positions 1-3, compared as a whole.
inline constexpr std::string_view kTagDeclareInteger = "D3:";
inline constexpr std::string_view kTagDeclareReal = "D4:";
inline constexpr std::string_view kTagDeclareRealE = "D5:";  // never written; read like the others
inline constexpr std::string_view kTagDeclareDouble = "D6:";
inline constexpr std::string_view kTagDeclareComplex = "D7:";
inline constexpr std::string_view kTagDeclareCharacter = "D8:";
inline constexpr std::string_view kTagBlockStart = "BE:";
inline constexpr std::string_view kTagBlockEnd = "EN:";
inline constexpr std::string_view kTagCommand = "RU:";
inline constexpr std::string_view kTagIf = "IF:";
inline constexpr std::string_view kTagWhile = "WH:";
inline constexpr std::string_view kTagJump = "SP:";
inline constexpr std::string_view kTagAssign = "ZU:";        // current block level
inline constexpr std::string_view kTagAssignGlobal = "ZG:";  // block level 0
inline constexpr std::string_view kTagProgramEnd = "PE:";
inline constexpr std::string_view kTagComment = "KN:";       // built in memory, never written

// Common to all kinds.
inline constexpr std::size_t kTagFirst = 1;
inline constexpr std::size_t kTagLength = 3;
inline constexpr std::size_t kBodyFirst = 4;
inline constexpr std::size_t kRecordLast = kRecordLength;

// Declaration record: "D", the type digit, ":", then the reference text of
// the declared array up to the last non-blank position.
inline constexpr std::size_t kDeclarationTypeDigit = 2;
inline constexpr std::size_t kDeclarationReferenceFirst = 4;
inline constexpr std::size_t kDeclarationReferenceMax = 397;

// Command record: positions 4-400 of the RUN statement's text, blank after.
inline constexpr std::size_t kCommandFirst = 4;
inline constexpr std::size_t kCommandLast = 400;

// Condition record: two fixed halves, each operand ended by the last ";" of
// its half; the comparison operator follows the right operand's ";".
inline constexpr std::size_t kLeftHalfFirst = 4;
inline constexpr std::size_t kLeftHalfLast = 399;
inline constexpr std::size_t kRightHalfFirst = 400;
inline constexpr std::size_t kRightHalfLast = 800;
inline constexpr std::size_t kComparisonLength = operators::kComparisonTextLength;
// Largest operand texts: the left one with its ";" must end by 399, the
// right one with its ";" and the operator by 800.
inline constexpr std::size_t kLeftOperandMax = kLeftHalfLast - kLeftHalfFirst;                       // 395
inline constexpr std::size_t kRightOperandMax = kRightHalfLast - kRightHalfFirst - kComparisonLength;  // 398

// Jump record: the target record number, 32-bit little-endian.
inline constexpr std::size_t kJumpTargetFirst = 4;
inline constexpr std::size_t kJumpTargetLength = 4;

// Assignment record: value part from position 4 ended by ";", the target
// marker right after it, then the target's reference text. The ";" is the
// last one of the record (the target text holds none).
inline constexpr std::size_t kValueFirst = 4;

// Comment record: positions 2-398 of the comment statement at 4-400.
inline constexpr std::size_t kCommentFirst = 4;
inline constexpr std::size_t kCommentLast = 400;

// Separator that ends an operand or value part inside a record.
inline constexpr std::uint8_t kPartEnd = ';';

// Statuses of the record transfer.
inline constexpr Status kRecordWriteFailed = statuses::kRecordWriteFailed;
inline constexpr Status kRecordReadFailed = statuses::kRecordUnreadable;

// One 800-byte record. Positions are 1-based throughout.
struct ProgramRecord {
  FixedBytes<kRecordLength> bytes;

  // A record of 800 blanks.
  static ProgramRecord blank();

  // Makes this record all blanks in place.
  void clear() { fill_blanks(bytes.data(), kRecordLength); }

  // A record holding only the given tag, blanks elsewhere.
  static ProgramRecord tagged(std::string_view tag);

  // A jump record "SP:" with the target in positions 4-7.
  static ProgramRecord jump(std::int32_t target);

  std::uint8_t& at(std::size_t position) { return bytes[position - 1]; }
  std::uint8_t at(std::size_t position) const { return bytes[position - 1]; }

  // The three tag characters.
  std::string_view tag() const;
  bool has_tag(std::string_view t) const { return tag() == t; }
  void set_tag(std::string_view t);

  // Bytes first..last (inclusive, 1-based) as characters; empty when last < first.
  std::string_view range(std::size_t first, std::size_t last) const;

  // Copies text into the record from position first. Returns false and
  // writes nothing when it would pass position 800.
  bool put(std::size_t first, std::string_view text);

  // The last position of the whole record that is not blank, 0 when the
  // record is all blanks.
  std::size_t last_nonblank() const;

  // The last position in first..last that holds ";", 0 when none does.
  std::size_t last_part_end(std::size_t first, std::size_t last) const;

  std::int32_t jump_target() const;
  void set_jump_target(std::int32_t target);

  friend bool operator==(const ProgramRecord&, const ProgramRecord&) = default;
};
static_assert(sizeof(ProgramRecord) == kRecordLength);

// The record as the file receives it: a record whose first byte is blank
// becomes the end record (positions 1-3 "PE:").
void make_file_form(ProgramRecord& record);

// Writes the record at the given record number of the intermediate file on
// the unit. A record whose first byte is blank is written as the end record
// (positions 1-3 become "PE:"). Returns 0, or 30 when the write fails.
Status write_record(channels::UnitTable& units, std::int32_t unit, const ProgramRecord& record,
                    std::int32_t record_number);

// Fills the record with blanks, then reads record record_number of the file
// on the unit into it. Returns 0, or 58 when the read fails for any reason
// (no such record, unit not open, input error).
Status read_program_record(channels::UnitTable& units, std::int32_t unit, ProgramRecord& record,
                           std::int32_t record_number);

}  // namespace qv::compiler
