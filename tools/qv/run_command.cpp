// qv run: compile a program, run it against a store, carry out or print its
// commands.
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "diagnostics.h"
#include "program_files.h"
#include "program_listing.h"
#include "qv.hpp"
#include "run_errors.h"
#include "run_support.h"
#include "scratch.h"
#include "store_reading.h"
#include "value_text.h"

namespace qvtool {

namespace {

struct RunOptions {
  std::string source;
  std::string keep;
  std::string store;
  std::vector<Assignment> sets;
  std::vector<std::string> shows;
  bool exec = false;
  bool trace = false;
  std::int64_t max_steps = 0;  // 0: no limit
};

RunOptions parse_run_options(const std::vector<std::string>& args, bool& help) {
  Arguments a(args, {{"--keep", true}, {"--store", true}, {"--set", true}, {"--show", true},
                     {"--exec", false}, {"--trace", false}, {"--max-steps", true}});
  help = a.help();
  RunOptions o;
  if (help) return o;
  a.expect_operands(1, 1, "PROGRAM");
  o.source = a.operands()[0];
  o.keep = a.value("--keep");
  o.store = a.value("--store");
  o.exec = a.has("--exec");
  o.trace = a.has("--trace");
  o.shows = a.all("--show");
  for (const std::string& set : a.all("--set")) o.sets.push_back(parse_assignment(set));
  if (a.has("--max-steps")) {
    std::string n = a.value("--max-steps");
    auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), o.max_steps);
    if (error != std::errc() || end != n.data() + n.size() || o.max_steps < 0)
      throw UsageError("--max-steps needs a number of records, 0 or more, not '" + n + "'");
  }
  return o;
}

// Where a run stopped.
struct RunEnd {
  bool failed = false;
  std::string message;      // for people
  std::int32_t record = 0;  // the record it stopped at
  std::string name;         // the variable at fault, when one is
};

class ProgramRun {
 public:
  ProgramRun(const RunOptions& options, const std::vector<ProgramRecord>& program, qv::Store& store,
             const std::string& store_path)
      : options_(options), program_(program), store_(store), store_path_(store_path) {}

  // Runs the program open in program_file. To count or trace records it
  // runs one record per call of qva2pk: each call then executes the record
  // after the counter, also after a true condition (whose counter names the
  // jump it skipped) and after a jump (whose counter names the record
  // before its target).
  RunEnd run(const qv::ProgramFile& program_file) {
    const bool one_by_one = options_.trace || options_.max_steps > 0;
    if (one_by_one) qv::set_record_limit(1);
    qv::Run run(program_file, store_);
    std::int64_t steps = 0;
    std::string command;
    for (;;) {
      const std::int32_t next = record_after(run.record());
      if (options_.max_steps > 0 && steps == options_.max_steps)
        return failure(next, "stopped after " + std::to_string(steps) + " records (--max-steps " +
                                 std::to_string(options_.max_steps) + ")");
      qv::Run::Stop stop;
      try {
        stop = run.step(command);
      } catch (const qv::RunError& e) {
        if (options_.trace && e.record() == next) trace(next);
        return fault(e);
      }
      ++steps;
      if (options_.trace) trace(next);
      if (stop == qv::Run::Stop::end) return {};
      if (stop == qv::Run::Stop::command)
        if (std::optional<RunEnd> end = carry_out(command, run.record())) return *end;
    }
  }

 private:
  // A failing record, told with the names it concerns.
  RunEnd fault(const qv::RunError& e) {
    if (e.record() < 1 || e.record() > static_cast<std::int64_t>(program_.size()))
      return failure(e.record(), e.message() + " (status " + std::to_string(e.status()) + ")");
    std::optional<StoreImage> image;
    RunFault f = describe_run_fault(program_[e.record() - 1], e.status(), store_.unit(), [&]() -> const StoreImage* {
      std::string ignored;
      if (!image) image = store_image_now(store_, store_path_, ignored);
      return image ? &*image : nullptr;
    });
    RunEnd end = failure(e.record(), f.text + " (status " + std::to_string(e.status()) + ")");
    end.name = f.name;
    return end;
  }

  RunEnd failure(std::int32_t record, std::string message) {
    RunEnd end;
    end.failed = true;
    end.record = record;
    end.message = "record " + std::to_string(record) + ": " + message;
    return end;
  }

  // Writes the record to standard error, if the program holds it.
  void trace(std::int32_t record) const {
    if (record < 1 || record > static_cast<std::int64_t>(program_.size())) return;
    // One write per line: standard error is unbuffered.
    std::cerr << "trace: " + std::to_string(record) + " " + describe_record(program_[record - 1]) + "\n";
  }

  // Prints or executes one command; a failure to set RC ends the run.
  std::optional<RunEnd> carry_out(std::string_view text, std::int32_t record) {
    if (!options_.exec) {
      std::cout << text << "\n";
      return std::nullopt;
    }
    qv_int rc = run_shell(text);
    try {
      store_.set(kExitStatusVariable, rc);
    } catch (const qv::Error& e) {
      return failure(record, "cannot set " + std::string(kExitStatusVariable) + ": " + e.message() +
                                 " (status " + std::to_string(e.status()) + ")");
    }
    return std::nullopt;
  }

  const RunOptions& options_;
  const std::vector<ProgramRecord>& program_;
  qv::Store& store_;
  const std::string& store_path_;
};

// Prints the --show variables from the store file; false when one is missing.
bool show_variables(const std::vector<std::string>& names, const std::string& store_path) {
  StoreReadResult read = read_store_file(store_path);
  if (!read.image) {
    std::cerr << "qv: error: " << read.error << "\n";
    return false;
  }
  bool all_found = true;
  for (const std::string& name : names) {
    std::string base = name;
    long index = 0;
    if (std::size_t open = name.find('('); open != std::string::npos && name.back() == ')') {
      base = name.substr(0, open);
      std::string digits = name.substr(open + 1, name.size() - open - 2);
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      if (error != std::errc() || end != digits.data() + digits.size()) index = -1;
    }
    const StoredVariable* v = find_variable(*read.image, base);
    if (v == nullptr) {
      std::cerr << "qv: error: --show " << name << ": " << qv::status_message("qvbkdh", 1) << "\n";
      all_found = false;
      continue;
    }
    std::cout << name << " = ";
    if (index != 0) {
      if (!v->array || index < 1 || index > v->dimension) {
        std::cout << "\n";
        std::cerr << "qv: error: --show " << name << ": " << qv::status_message("qvbklc", v->array ? 7 : 8) << "\n";
        all_found = false;
        continue;
      }
      std::cout << format_value(v->values[index - 1], v->type) << "\n";
    } else if (v->array) {
      std::cout << "[";
      for (std::size_t i = 0; i < v->values.size(); ++i)
        std::cout << (i ? ", " : "") << format_value(v->values[i], v->type);
      std::cout << "]\n";
    } else {
      std::cout << format_value(v->values[0], v->type) << "\n";
    }
  }
  return all_found;
}

// FILE:LINE: error: MESSAGE, the source line under it, and a caret under
// the variable at fault where it stands on that line.
void report_run_error(const RunOptions& o, const CompileOutcome& compiled, const RunEnd& end) {
  Diagnostic d;
  d.file = o.source;
  d.line = line_of_record(compiled, end.record);
  d.text = end.message;
  const std::string source_line = read_source_line(o.source, d.line);
  d.column = column_of_name(source_line, end.name);
  print_diagnostic(std::cerr, d, source_line);
}

}  // namespace

int run_command(const std::vector<std::string>& args) {
  bool help = false;
  RunOptions o = parse_run_options(args, help);
  if (help) {
    std::cout << help_text("run");
    return kExitSuccess;
  }
  ScratchDir scratch;
  const std::string program_path = o.keep.empty() ? scratch.file("program.qvi") : o.keep;
  CompileOutcome compiled;
  std::optional<std::vector<ProgramRecord>> program = compile_and_read(o.source, program_path, compiled);
  if (!program) return kExitProgramError;

  const bool temporary_store = o.store.empty();
  const std::string store_path = temporary_store ? scratch.file("store.qvs") : o.store;
  int exit_code = kExitSuccess;
  try {
    qv::ProgramFile program_file(kProgramUnit, program_path, qv::Open::existing, true);
    std::error_code ec;
    const bool existing = !temporary_store && std::filesystem::exists(store_path, ec);
    qv::Store store(kStoreUnit, store_path, existing ? qv::Store::Attach::existing : qv::Store::Attach::new_store);
    for (const Assignment& set : o.sets) {
      try {
        set_host_value(store, set.name, set.value);
      } catch (const qv::Error& e) {
        std::cerr << "qv: error: --set " << set.name << ": " << e.message() << " (status " << e.status() << ")\n";
        return kExitProgramError;
      }
    }
    RunEnd end = ProgramRun(o, *program, store, store_path).run(program_file);
    std::cout.flush();
    if (end.failed) {
      report_run_error(o, compiled, end);
      exit_code = kExitProgramError;
    }
    // A named store persists; a temporary one is kept only to be shown.
    store.detach(temporary_store && o.shows.empty() ? qv::Store::Detach::remove : qv::Store::Detach::keep);
  } catch (const qv::Error& e) {
    std::cerr << "qv: error: " << (e.routine() == "qvbkis" || e.routine() == "qvbkos" ? store_path + ": " : "")
              << e.message() << " (" << e.routine() << " status " << e.status() << ")\n";
    return kExitProgramError;
  }
  if (!o.shows.empty() && !show_variables(o.shows, store_path)) exit_code = kExitProgramError;
  return exit_code;
}

int compile_command(const std::vector<std::string>& args) {
  Arguments a(args, {{"-o", true}});
  if (a.help()) {
    std::cout << help_text("compile");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "PROGRAM");
  const std::string source = a.operands()[0];
  std::string output = a.value("-o");
  if (output.empty()) output = std::filesystem::path(source).replace_extension(".qvi").string();
  if (output == source) throw UsageError("the output file would overwrite the program; name it with -o");
  CompileOutcome compiled = compile_file(source, output);
  if (compiled.status != 0) {
    report_compile_error(source, compiled);
    return kExitProgramError;
  }
  return kExitSuccess;
}

}  // namespace qvtool
