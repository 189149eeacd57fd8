// Compiling source programs for the tool, with the source line that each
// record came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "program_listing.h"
#include "qv.h"

namespace qv {
class ProgramFile;
}

namespace qvtool {

// The units the tool opens its files on.
inline constexpr qv_int kSourceUnit = 1;
inline constexpr qv_int kProgramUnit = 2;
inline constexpr qv_int kStoreUnit = 3;
// The units of the compilation that asks where a run failed.
inline constexpr qv_int kPlaceSourceUnit = 7;
inline constexpr qv_int kPlaceProgramUnit = 8;
// The unit an intermediate file is read on for its records (qvxrec).
inline constexpr qv_int kListingUnit = 10;

// What a compilation gave.
struct CompileOutcome {
  std::string routine;  // the routine whose status this is
  qv_int status = 0;
  qv_int lines = 0;     // the line count of qvs1p1
  std::vector<qv_int> record_lines;  // the source line of each record written (qvxlin), record 1 first
  std::vector<Diagnostic> diagnostics;  // the compilation's (qvxdgn, qvxdgi), naming no file yet
};

// The source line of a record of the compiled program, 0 when it cannot be
// told.
int line_of_record(const CompileOutcome& compiled, std::int32_t record);

// Compiles the source at source_path into the intermediate file at
// program_path (created or replaced), on the given units.
CompileOutcome compile_file(const std::string& source_path, const std::string& program_path,
                            qv_int source_unit = kSourceUnit, qv_int program_unit = kProgramUnit);

// Where a failing record's fault lies in its source (qvxrfp): the line and
// the operator's or operand's columns, 0 when the library cannot tell. The
// source is compiled again into program_path for a line table to ask.
struct FailurePlace {
  int line = 0;
  int first_column = 0;
  int last_column = 0;
};
FailurePlace run_failure_place(const std::string& source_path, const std::string& program_path, std::int32_t record,
                               qv_int status);

// Whether the file holds a compiled program, told by its content: whole
// records, the first with a record tag. Only the first record is read.
bool is_program_file(const std::string& path);

// The records of an intermediate file, read one at a time as they are
// asked for, so that a program of any length takes one record of memory.
class ProgramRecords {
 public:
  // Opens the file; count() is 0 when it cannot be read.
  explicit ProgramRecords(const std::string& path);
  ~ProgramRecords();
  // How many whole records the file holds.
  std::int64_t count() const { return count_; }
  // Record number n (from 1), or nothing when the file does not hold it.
  std::optional<ProgramRecord> record(std::int64_t n) const;

 private:
  std::unique_ptr<qv::ProgramFile> file_;  // open on kListingUnit
  std::int64_t count_ = 0;
};
// Compiles the source into the intermediate file at program_path and reads
// its records back; on a failure writes the error to standard error and
// gives nothing.
std::optional<std::vector<ProgramRecord>> compile_and_read(const std::string& source_path,
                                                           const std::string& program_path,
                                                           CompileOutcome& compiled);

}  // namespace qvtool
