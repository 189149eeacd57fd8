#include "program_files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "compile_errors.h"
#include "formats.h"
#include "program_listing.h"
#include "qv.hpp"
#include "scratch.h"
#include "source_checks.h"

namespace qvtool {

namespace {

// The lines of a text file, each with its line end.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line + "\n");
  return lines;
}

// Number of records a compilation of the first k lines leaves in its file.
std::int64_t records_after(const ScratchDir& scratch, const std::vector<std::string>& lines, std::size_t k) {
  const std::string source = scratch.file("prefix.qv"), program = scratch.file("prefix.qvi");
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < k; ++i) out << lines[i];
  }
  compile_file(source, program, kMapSourceUnit, kMapProgramUnit);
  std::error_code ec;
  auto size = std::filesystem::file_size(program, ec);
  std::filesystem::remove(program, ec);
  return ec ? 0 : static_cast<std::int64_t>(size / format::kRecordLength);
}

}  // namespace

CompileOutcome compile_file(const std::string& source_path, const std::string& program_path,
                            qv_int source_unit, qv_int program_unit) {
  CompileOutcome outcome;
  try {
    qv::SourceFile source(source_unit, source_path);
    qv::ProgramFile program(program_unit, program_path);
    outcome.routine = "qvs1p1";
    outcome.lines = qv::compile(source, program);
  } catch (const qv::CompileError& e) {
    outcome.status = e.status();
    outcome.lines = e.line();
  } catch (const qv::Error& e) {
    outcome.routine = e.routine();
    outcome.status = e.status();
  }
  return outcome;
}

bool is_program_file(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size % format::kRecordLength != 0) return false;
  std::optional<std::vector<ProgramRecord>> records = read_program_file(path);
  return records && !records->empty() && is_known_tag(record_tag(records->front()));
}

void report_compile_error(const std::string& source_path, const CompileOutcome& outcome,
                          const std::string& shown_name) {
  const std::string& shown = shown_name.empty() ? source_path : shown_name;
  if (outcome.routine != "qvs1p1") {
    std::cerr << "qv: error: cannot open " << (outcome.routine == "qvboqu" ? shown : "the program file")
              << ": " << qv::status_message(outcome.routine, outcome.status) << " (status " << outcome.status
              << ")\n";
    return;
  }
  std::optional<ProgramSource> source = ProgramSource::read(source_path);
  if (!source) source = ProgramSource("");
  for (const Diagnostic& d : compile_error_diagnostics(*source, shown, outcome.status, outcome.lines))
    print_source_diagnostic(std::cerr, *source, d);
}

std::optional<int> source_line_of_record(const std::string& source_path, std::int32_t record) {
  if (record < 1) return std::nullopt;
  try {
    ScratchDir scratch;
    const std::string full = scratch.file("full.qvi");
    if (compile_file(source_path, full, kMapSourceUnit, kMapProgramUnit).status != 0) return std::nullopt;
    std::optional<std::vector<ProgramRecord>> program = read_program_file(full);
    if (!program || record > static_cast<std::int32_t>(program->size())) return std::nullopt;
    // The jump record behind a condition is written when the block closes,
    // but belongs to the IF or WHILE statement.
    if (record >= 2 && record_tag((*program)[record - 1]) == format::kJump) {
      const std::string before = record_tag((*program)[record - 2]);
      if (before == format::kIf || before == format::kWhile) --record;
    }
    std::vector<std::string> lines = read_lines(source_path);
    // The smallest number of lines whose compilation already holds the record.
    std::size_t lo = 1, hi = lines.size();
    if (lines.empty() || records_after(scratch, lines, hi) < record) return std::nullopt;
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (records_after(scratch, lines, mid) >= record) hi = mid;
      else lo = mid + 1;
    }
    return static_cast<int>(lo);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qvtool
