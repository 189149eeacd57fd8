/*
 * Splits the diagnostics of a compilation into warnings, which pass through the user's controls,
 * and the error with its notes, and prints each with its source line. compile_reported ties the
 * two together and decides whether the source is compiled once or twice. The outcome is only read
 * while printing, so it can be reported on more than once.
 */
#include "compile_report.h"

#include <iostream>

#include "diagnostics.h"
#include "qv.hpp"

namespace qvtool {

namespace {

void print_all(const std::string& source_path, const std::vector<Diagnostic>& diagnostics) {
  if (diagnostics.empty()) return;
  // The lines are read from the real path, even when the diagnostics show another name.
  const ShownSource source(source_path);
  for (const Diagnostic& d : diagnostics) print_diagnostic(std::cerr, d, source.line(d.line));
}

std::vector<Diagnostic> named(std::vector<Diagnostic> diagnostics, const std::string& source_path,
                              const std::string& shown_name) {
  for (Diagnostic& d : diagnostics) d.file = shown_name.empty() ? source_path : shown_name;
  return diagnostics;
}

}  // namespace

std::size_t print_warnings(const std::string& source_path, const CompileOutcome& compiled,
                           const WarningControls& controls, const std::string& shown_name, bool* failed) {
  std::vector<Diagnostic> warnings;
  // named works on a copy, so moving items out of it leaves compiled whole for
  // report_compile_error.
  for (Diagnostic& d : named(compiled.diagnostics, source_path, shown_name))
    if (d.severity == Severity::kWarning) warnings.push_back(std::move(d));
  const bool any_error = controls.apply(warnings);
  if (failed != nullptr) *failed = any_error;
  print_all(source_path, warnings);
  return warnings.size();
}

void report_compile_error(const std::string& source_path, const CompileOutcome& compiled,
                          const std::string& shown_name) {
  const std::string& shown = shown_name.empty() ? source_path : shown_name;
  // Another routine than qvs1p1 means a file failed to open before compiling began; qvboqu stands
  // for the source, the rest for the program file.
  if (compiled.routine != "qvs1p1") {
    // The library's status goes with its routine's name, so that it does
    // not read as the tool's exit status.
    std::cerr << "qv: error: cannot open " << (compiled.routine == "qvboqu" ? shown : "the program file")
              << ": " << qv::status_message(compiled.routine, compiled.status) << " (" << compiled.routine
              << " status " << compiled.status << ")\n";
    return;
  }
  std::vector<Diagnostic> errors;
  for (Diagnostic& d : named(compiled.diagnostics, source_path, shown_name))
    if (d.severity != Severity::kWarning) errors.push_back(std::move(d));
  print_all(source_path, errors);
}

bool compile_reported(const std::string& source_path, const std::string& program_path,
                      const WarningControls& controls, const std::string& scratch_path, CompileOutcome& compiled,
                      const std::string& shown_name) {
  const bool checked_first = controls.may_fail();
  if (checked_first) {
    compiled = compile_file(source_path, scratch_path);
    bool failed = false;
    print_warnings(source_path, compiled, controls, shown_name, &failed);
    // compiled may hold status 0 here, so the caller must go by the return value, not by the
    // status.
    if (failed) return false;
  }
  compiled = compile_file(source_path, program_path);
  // After a first pass the warnings are already out; printing them again would show each twice.
  if (!checked_first) print_warnings(source_path, compiled, controls, shown_name);
  if (compiled.status == 0) return true;
  report_compile_error(source_path, compiled, shown_name);
  return false;
}

}  // namespace qvtool
