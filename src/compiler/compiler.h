// The compiler driver: reads a source program statement by statement, offers
// each statement to the recognisers in a fixed order, writes the record the
// accepting recogniser built, checks that BEGIN/END, IF/ENDIF and
// WHILE/ENDDO nest, and writes the jump records that turn IF and WHILE into
// jumps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/unit_table.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "compiler/line_table.h"
#include "compiler/program_record.h"
#include "compiler/record_window.h"
#include "compiler/statement.h"
#include "diagnostics/diagnostic.h"

namespace qv::compiler {

// A statement spans at most this many non-blank source lines (4 x 79 + 80 =
// 396 characters, within the 400 of the statement text).
inline constexpr std::int32_t kStatementLinesMax = limits::kStatementLinesMax;
// A line whose last non-blank character is this continues on the next.
inline constexpr char kContinuationMark = '&';

// Open BEGIN, IF and WHILE blocks at once. Every IF and WHILE also holds a
// jump stack entry, so the jump stack can never fill before the block stack
// does; both are checked all the same.
inline constexpr std::size_t kBlockStackCapacity = limits::kBlockStackCapacity;
inline constexpr std::size_t kJumpStackCapacity = limits::kJumpStackCapacity;

// Statuses of the driver and of read_statement.
inline constexpr Status kTooManyLines = statuses::kTooManyLines;                  // more than 5 non-blank lines
inline constexpr Status kUnfinishedStatement = statuses::kUnfinishedStatement;    // the source ends after "&"
inline constexpr Status kBlockStillOpen = statuses::kBlockStillOpen;              // the source ends inside a block
inline constexpr Status kEndOutsideBegin = statuses::kEndOutsideBegin;            // END, innermost block no BEGIN (or none)
inline constexpr Status kEndifOutsideIf = statuses::kEndifOutsideIf;              // ENDIF, innermost block no IF
inline constexpr Status kEnddoOutsideWhile = statuses::kEnddoOutsideWhile;        // ENDDO, innermost block no WHILE
inline constexpr Status kUnknownStatement = statuses::kUnknownStatement;          // no recogniser took it and it has no "="
inline constexpr Status kNestingTooDeep = statuses::kNestingTooDeep;              // a 22nd open block
inline constexpr Status kSourceReadFailed = statuses::kSourceReadFailed;          // reading the source failed, not at its end
inline constexpr Status kStatementBeforeBegin = statuses::kStatementBeforeBegin;  // neither comment nor declaration before BEGIN
inline constexpr Status kNoFinalEnd = statuses::kNoFinalEnd;                      // the last statement is not END, or none
// The source and the program unit are open on one file: compiling would
// write records over the text still to be read. Chosen above every system
// error number, as the store's statuses of failed writes and locks are.
inline constexpr Status kSourceIsProgram = statuses::kSourceIsProgram;

// The highest record number a program may write: the driver reckons up to
// three records beyond it (a reserved record, the body, the record after a
// loop's backward jump), which must stay within 32 bits.
inline constexpr std::int32_t kLastRecordNumber = INT32_MAX - 3;

// Reads the lines of one statement from the source unit, joins continued
// lines (dropping each "&") and normalises the result. line_count receives
// the lines this read consumed: the blank lines skipped always, the
// statement's own lines only on success. Returns 0, 20, 21 or 42; 0 also
// when the source ended before any line of a statement (the statement is
// then blank).
Status read_statement(channels::UnitTable& units, std::int32_t source_unit,
                      StatementText& statement, std::int32_t& line_count);
// The same, with length receiving the normalised statement's length on
// success (0 otherwise), for a statement that holds only blanks after its
// first `used` positions, which are all it blanks: a statement read before
// holds only blanks after its length. first_line receives the line, counted
// from 1 among the lines this read consumed, on which the statement begins
// (its first non-blank line), when a line of one was read; 0 otherwise.
// ended is set, with status 0, when the source ended before any line of a
// statement.
Status read_statement(channels::UnitTable& units, std::int32_t source_unit,
                      StatementText& statement, std::int32_t& line_count, std::size_t& length,
                      std::size_t used, std::int32_t& first_line, bool& ended);

// The state of one compilation. Nothing carries over between compilations:
// each call of qvs1p1 builds a fresh Compiler.
class Compiler {
 public:
  explicit Compiler(channels::UnitTable& units) : units_(units) {}

  // Compiles the whole source on source_unit into the intermediate file on
  // program_unit from record 1 to the end record. line_count receives the
  // number of source lines read; lines, when given, the line of every
  // record written (also of a compilation that fails); diagnostics, when
  // given, the warnings about the source and the error that ended the
  // compilation, if any (a failed compilation reads the rest of the source
  // for them). Returns 0 or a status of qvs1p1.
  Status compile(std::int32_t source_unit, std::int32_t program_unit, std::int32_t& line_count,
                 LineTable* lines = nullptr, diagnostics::DiagnosticList* diagnostics = nullptr);

 private:
  using BlockTag = FixedText<3>;

  // The statement loop of compile, without the last transfer of gathered
  // records.
  Status compile_statements(std::int32_t source_unit, std::int32_t& line_count);
  // compile without the diagnostics.
  Status compile_source(std::int32_t source_unit, std::int32_t program_unit, std::int32_t& line_count,
                        LineTable* lines);

  // Offers the current statement to the recognisers in order and carries
  // out what the accepting one asks for.
  Status compile_statement();
  // The end-of-source checks and the end record.
  Status finish();

  // Writes the record buffer at the next record number and advances it.
  Status write_next();
  // Writes the record buffer at record number, as a record of the source
  // line given.
  Status write_at(std::int32_t record_number, std::int32_t line);
  // Records the condition record just written at the next record number as
  // an open IF or WHILE, reserving the record after it for the jump.
  Status open_conditional(std::string_view tag);
  Status close_if();
  Status close_while();

  // Makes the record buffer the jump record "SP:" to target.
  void set_jump(std::int32_t target);

  bool top_is(std::string_view tag) const;

  channels::UnitTable& units_;
  std::int32_t program_unit_ = 0;
  StatementText statement_ = StatementText::blank();
  std::size_t statement_length_ = 0;  // statement_'s last non-blank position
  ProgramRecord record_ = ProgramRecord::blank();
  std::int32_t next_record_ = 1;
  std::array<BlockTag, kBlockStackCapacity> blocks_{};
  std::size_t block_depth_ = 0;
  std::array<std::int32_t, kJumpStackCapacity> jumps_{};
  std::array<std::int32_t, kJumpStackCapacity> jump_lines_{};  // the line of each open IF or WHILE
  std::size_t jump_depth_ = 0;
  std::int32_t statement_line_ = 0;  // the line the current (or last) statement began on
  LineTable* lines_ = nullptr;
  bool program_begun_ = false;
  // Records go through the window when the intermediate file is known to
  // be another file than the source; line_count_ is the compilation's
  // running line count, kept with each gathered record.
  RecordWindow window_;
  bool gathering_ = false;
  std::int32_t* line_count_ = nullptr;
};

// One compilation with a fresh Compiler: the body of qvs1p1.
Status compile_program(channels::UnitTable& units, std::int32_t source_unit,
                       std::int32_t program_unit, std::int32_t& line_count,
                       LineTable* lines = nullptr, diagnostics::DiagnosticList* diagnostics = nullptr);

}  // namespace qv::compiler
