/*
 * Turns source programs into intermediate files and finds the way back from a record to its source
 * line. compile_file catches the library's exceptions and leaves a status in the CompileOutcome,
 * which compile_and_read reports before reading the records back. ProgramRecords and
 * read_program_file both open their file on kListingUnit, while run_failure_place compiles on two
 * units of its own.
 */
#include "program_files.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "compile_report.h"
#include "program_listing.h"
#include "qv.hpp"
#include "scratch.h"

namespace qvtool {

CompileOutcome compile_file(const std::string& source_path, const std::string& program_path,
                            qv_int source_unit, qv_int program_unit) {
  CompileOutcome outcome;
  try {
    qv::SourceFile source(source_unit, source_path);
    qv::ProgramFile program(program_unit, program_path);
    // Set only once both files are open: a failed open leaves its own routine name through the
    // outer catch, and the prompt tells the two cases apart by this name.
    outcome.routine = "qvs1p1";
    try {
      outcome.lines = qv::compile(source, program);
      outcome.record_lines = qv::record_lines(program);
    } catch (const qv::CompileError& e) {
      // record_lines stays empty here, so line_of_record answers 0 for every record of a failed
      // compilation.
      outcome.status = e.status();
      outcome.lines = e.line();
    }
    // Read before the program file closes, which ends what the library keeps.
    outcome.diagnostics = library_diagnostics(program_unit, "");
  } catch (const qv::Error& e) {
    outcome.routine = e.routine();
    outcome.status = e.status();
  }
  return outcome;
}

std::optional<std::vector<ProgramRecord>> compile_and_read(const std::string& source_path,
                                                           const std::string& program_path,
                                                           CompileOutcome& compiled) {
  compiled = compile_file(source_path, program_path);
  if (compiled.status != 0) {
    report_compile_error(source_path, compiled);
    return std::nullopt;
  }
  std::optional<std::vector<ProgramRecord>> program = read_program_file(program_path);
  if (!program) std::cerr << "qv: error: cannot read the compiled program " << program_path << "\n";
  return program;
}

bool is_program_file(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Zero passes the remainder test, so an empty file is refused separately.
  if (ec || size == 0 || size % QV_RECORD_LENGTH != 0) return false;
  const std::optional<ProgramRecord> first = ProgramRecords(path).record(1);
  return first && first->kind != QV_RECORD_UNKNOWN;
}

// The file stays open on a unit of its own while the records are asked for.
ProgramRecords::ProgramRecords(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return;
  try {
    file_ = std::make_unique<qv::ProgramFile>(kListingUnit, path, qv::Open::existing, true);
    // The division drops a partial last record: two and a half records count as 2. A failed open
    // skips this line and leaves the count 0.
    count_ = static_cast<std::int64_t>(size / QV_RECORD_LENGTH);
  } catch (const qv::Error&) {
  }
}

// Defined here because the header only declares qv::ProgramFile, and unique_ptr needs the complete
// type to delete it.
ProgramRecords::~ProgramRecords() = default;

std::optional<ProgramRecord> ProgramRecords::record(std::int64_t n) const {
  if (n < 1 || n > count_ || !file_) return std::nullopt;
  return decode_record(file_->unit(), static_cast<qv_int>(n));
}

FailurePlace run_failure_place(const std::string& source_path, const std::string& program_path, std::int32_t record,
                               qv_int status) {
  FailurePlace place;
  try {
    qv::SourceFile source(kPlaceSourceUnit, source_path);
    qv::ProgramFile program(kPlaceProgramUnit, program_path);
    // This overwrites program_path, so callers pass a scratch file other than the program being
    // run.
    qv::compile(source, program);
    const qv_int unit = kPlaceProgramUnit;
    qv_int line = 0, first = 0, last = 0, answer = 0;
    qvxrfp(&unit, &record, &status, &line, &first, &last, &answer);
    if (answer == 0) place = {line, first, last};
  } catch (const qv::Error&) {
  }
  return place;
}

int line_of_record(const CompileOutcome& compiled, std::int32_t record) {
  if (record < 1 || static_cast<std::size_t>(record) > compiled.record_lines.size()) return 0;
  // Records count from 1, the vector from 0: with lines {1, 1, 2}, record 3 gives 2 and record 4
  // gives 0.
  return compiled.record_lines[static_cast<std::size_t>(record) - 1];
}

}  // namespace qvtool
