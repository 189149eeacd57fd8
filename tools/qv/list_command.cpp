// qv list: an intermediate file, record by record, decoded for a person.
#include <iomanip>
#include <iostream>

#include "cli.h"
#include "commands.h"
#include "file_checks.h"
#include "compile_report.h"
#include "program_files.h"
#include "program_listing.h"
#include "scratch.h"

namespace qvtool {

int list_command(const std::vector<std::string>& args) {
  Arguments a(args, {});
  if (a.help()) {
    std::cout << help_text("list");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "FILE");
  std::string path = a.operands()[0];
  // Declared outside the branch that fills it, so that the scratch folder outlives the reading of
  // the compiled file further down.
  std::optional<ScratchDir> scratch;
  if (std::optional<std::string> problem = not_a_regular_file(path)) {
    std::cerr << "qv: error: " << *problem << "\n";
    return kExitProgramError;
  }
  // A source program is compiled first, so that its records can be shown.
  if (!is_program_file(path)) {
    scratch.emplace();
    std::string compiled = scratch->file("listed.qvi");
    CompileOutcome outcome = compile_file(path, compiled);
    if (outcome.status != 0) {
      report_compile_error(path, outcome);
      return kExitProgramError;
    }
    // From here on path names the compiled file, so both kinds of input share the code below, and
    // a read error names that file.
    path = compiled;
  }
  std::optional<std::vector<ProgramRecord>> records = read_program_file(path);
  if (!records) {
    std::cerr << "qv: error: cannot read " << path << "\n";
    return kExitProgramError;
  }
  bool past_end = false;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const ProgramRecord& r = (*records)[i];
    // Records are numbered from 1. The flag is set only after the line is printed, so with the end
    // record at 5 of 7, records 6 and 7 carry the remark and record 5 does not.
    std::cout << std::setw(4) << i + 1 << "  " << describe_record(r) << (past_end ? "  (after the end record)" : "")
              << "\n";
    if (r.kind == QV_RECORD_END) past_end = true;
  }
  return kExitSuccess;
}

}  // namespace qvtool
