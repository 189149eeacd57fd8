// Compiling source programs for the tool, and finding the source line that a
// record came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv.h"

namespace qvtool {

// The units the tool opens its files on.
inline constexpr qv_int kSourceUnit = 1;
inline constexpr qv_int kProgramUnit = 2;
inline constexpr qv_int kStoreUnit = 3;
// Units for the throw-away compilations that map records to lines; never in
// use while those run.
inline constexpr qv_int kMapSourceUnit = 11;
inline constexpr qv_int kMapProgramUnit = 12;

// What a compilation gave.
struct CompileOutcome {
  std::string routine;  // the routine whose status this is
  qv_int status = 0;
  qv_int lines = 0;     // the line count of qvs1p1
};

// Compiles the source at source_path into the intermediate file at
// program_path (created or replaced), on the given units.
CompileOutcome compile_file(const std::string& source_path, const std::string& program_path,
                            qv_int source_unit = kSourceUnit, qv_int program_unit = kProgramUnit);

// Whether the file holds a compiled program, told by its content: whole
// records, the first with a record tag.
bool is_program_file(const std::string& path);

// Writes a compile error the way editors read it,
// "PROGRAM:LINE:COL: error: MESSAGE: REASON (status N)" with the source line
// and a caret, to standard error; PROGRAM is shown_name when given (a program
// from standard input or -e).
void report_compile_error(const std::string& source_path, const CompileOutcome& outcome,
                          const std::string& shown_name = "");

// The source line whose statement produced the record of the compiled
// program, found by compiling ever longer beginnings of the source and
// watching where the record appears; nothing when it cannot be told.
std::optional<int> source_line_of_record(const std::string& source_path, std::int32_t record);

}  // namespace qvtool
