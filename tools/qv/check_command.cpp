// qv check: the warnings and the compile error of programs, without
// running them.
#include <iostream>

#include "cli.h"
#include "commands.h"
#include "program_files.h"
#include "scratch.h"
#include "compile_report.h"
#include "diagnostics.h"
#include "warning_options.h"

namespace qvtool {

// Compiles the operands one after another and goes on after a bad one, so a single run reports on
// them all. Once a program has failed, the exit code stays at kExitProgramError.
int check_command(const std::vector<std::string>& args) {
  Arguments a(args, with_warning_options({{"--diagnostics-format", true}}));
  if (a.help()) {
    std::cout << help_text("check");
    return kExitSuccess;
  }
  a.expect_operands(1, static_cast<std::size_t>(-1), "PROGRAM");
  const JsonDiagnostics json(diagnostic_format(a.value("--diagnostics-format")));
  int exit_code = kExitSuccess;
  const WarningControls warnings = warning_controls(a);
  ScratchDir scratch;
  for (const std::string& program : a.operands()) {
    CompileOutcome compiled = compile_file(program, scratch.file("check.qvi"));
    // A printed warning fails the check even when no option made it an error, so the count is
    // tested here.
    if (print_warnings(program, compiled, warnings) > 0) exit_code = kExitProgramError;
    if (compiled.status != 0) {
      report_compile_error(program, compiled);
      exit_code = kExitProgramError;
    }
  }
  return exit_code;
}

}  // namespace qvtool
