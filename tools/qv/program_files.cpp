#include "program_files.h"

#include <fstream>
#include <iostream>

#include "qv.hpp"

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

bool is_blank(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

CompileOutcome compile_file(const std::string& source_path, const std::string& program_path,
                            qv_int source_unit, qv_int program_unit) {
  CompileOutcome outcome;
  try {
    qv::SourceFile source(source_unit, source_path);
    qv::ProgramFile program(program_unit, program_path);
    outcome.routine = "qvs1p1";
    outcome.lines = qv::compile(source, program);
    outcome.record_lines = qv::record_lines(program);
  } catch (const qv::CompileError& e) {
    outcome.status = e.status();
    outcome.lines = e.line();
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

void report_compile_error(const std::string& source_path, const CompileOutcome& outcome) {
  if (outcome.routine != "qvs1p1") {
    std::cerr << "qv: error: cannot open " << (outcome.routine == "qvboqu" ? source_path : "the program file")
              << ": " << qv::status_message(outcome.routine, outcome.status) << " (status " << outcome.status
              << ")\n";
    return;
  }
  int line = outcome.lines;
  // A statement that could not be read whole is not in the line count: it
  // begins at the first non-blank line after the lines counted.
  if (outcome.status == 20 || outcome.status == 21) {
    std::vector<std::string> lines = read_lines(source_path);
    std::size_t i = static_cast<std::size_t>(outcome.lines);
    while (i < lines.size() && is_blank(lines[i])) ++i;
    line = static_cast<int>(i) + 1;
    if (i >= lines.size()) line = static_cast<int>(lines.size());
  }
  std::cerr << source_path << ":" << line << ": error: " << qv::status_message("qvs1p1", outcome.status)
            << " (status " << outcome.status << ")\n";
}

int line_of_record(const CompileOutcome& compiled, std::int32_t record) {
  if (record < 1 || static_cast<std::size_t>(record) > compiled.record_lines.size()) return 0;
  return compiled.record_lines[static_cast<std::size_t>(record) - 1];
}

}  // namespace qvtool
