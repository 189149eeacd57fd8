// qv run: compile a program, run it against a store, carry out or print its
// commands.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "file_checks.h"
#include "diagnostics.h"
#include "program_files.h"
#include "output_file.h"
#include "program_listing.h"
#include "qv.hpp"
#include "run_errors.h"
#include "run_support.h"
#include "scratch.h"
#include "shell_command.h"
#include "signals.h"
#include "compile_report.h"
#include "store_reading.h"
#include "terminal.h"
#include "statement_trace.h"
#include "store_transaction.h"
#include "attached_values.h"
#include "suggestions.h"
#include "value_text.h"
#include "warning_options.h"

namespace qvtool {

namespace {

// Records one call of qva2pk may run before the tool looks for a signal,
// so that Ctrl-C also stops a loop that gives no commands.
constexpr qv_int kRecordsBetweenSignalChecks = 100000;
// A program read from standard input or a FIFO is refused beyond this.
constexpr std::size_t kMaxProgramBytes = 16u << 20;
// The names shown for programs that come from no named file.
constexpr std::string_view kStdinName = "<stdin>";
constexpr std::string_view kCommandLineName = "-e";

struct RunOptions {
  std::string source;                    // the PROGRAM operand: a file, or "-"
  std::vector<std::string> expressions;  // the lines given with -e
  std::string keep;
  std::string store;
  std::vector<Assignment> sets;
  std::vector<Assignment> inits;  // set only when the store lacks them
  std::vector<std::string> shows;
  bool exec = false;
  bool stop_on_failure = false;
  bool keep_partial = false;
  bool trace = false;          // --trace: each statement with its values
  bool trace_records = false;  // --trace=records: each record
  std::int64_t max_steps = 0;  // 0: no limit
  WarningControls warnings;
  DiagnosticFormat format = DiagnosticFormat::kText;
};

// The assignments of a repeatable NAME=VALUE option.
std::vector<Assignment> parse_assignments(const Arguments& a, const std::string& option) {
  std::vector<Assignment> out;
  for (const std::string& set : a.all(option)) out.push_back(parse_assignment(set, option));
  return out;
}

RunOptions parse_run_options(std::vector<std::string> args, bool& help) {
  // --trace takes a view: statements (the plain --trace) or records.
  bool trace_records = false;
  for (std::string& arg : args) {
    if (arg == "--") break;
    if (arg.rfind("--trace=", 0) != 0) continue;
    const std::string view = arg.substr(8);
    if (view != "records" && view != "statements")
      throw UsageError("--trace takes statements or records, not '" + view + "'");
    trace_records = trace_records || view == "records";
    arg = "--trace";
  }
  Arguments a(args, with_warning_options({{"--keep", true}, {"--store", true}, {"--set", true}, {"--init", true},
                                          {"--show", true}, {"--exec", false}, {"--stop-on-failure", false},
                                          {"--keep-partial", false}, {"--trace", false}, {"--max-steps", true},
                                          {"-e", true}, {"--diagnostics-format", true}}));
  help = a.help();
  RunOptions o;
  if (help) return o;
  o.expressions = a.all("-e");
  if (o.expressions.empty()) {
    a.expect_operands(1, 1, "PROGRAM");
    o.source = a.operands()[0];
  } else {
    a.expect_operands(0, 0, "PROGRAM");
  }
  o.keep = a.value("--keep");
  o.store = a.value("--store");
  o.exec = a.has("--exec");
  o.stop_on_failure = a.has("--stop-on-failure");
  if (o.stop_on_failure && !o.exec) throw UsageError("--stop-on-failure needs --exec");
  o.keep_partial = a.has("--keep-partial");
  if (o.keep_partial && o.store.empty()) throw UsageError("--keep-partial needs --store");
  o.trace = a.has("--trace") && !trace_records;
  o.trace_records = trace_records;
  o.warnings = warning_controls(a);
  o.format = diagnostic_format(a.value("--diagnostics-format"));
  o.shows = a.all("--show");
  o.sets = parse_assignments(a, "--set");
  o.inits = parse_assignments(a, "--init");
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
  int exit_code = kExitProgramError;
  int signal = 0;           // the stop signal that ended it, or 0
  std::string name;         // the variable at fault, when one is
  qv_int status = 0;        // the failing record's status of qva2pk
  bool store_not_written = false;  // a write of the store failed (status 150)
};

class ProgramRun {
 public:
  // store_path names the store's file when the run may write it out to
  // describe a fault (a scratch store); "" for a store whose file must
  // hold its last committed state until the run's end.
  ProgramRun(const RunOptions& options, const ProgramRecords& program, qv::Store& store,
             const std::string& store_path, StatementTrace* statements)
      : options_(options), program_(program), store_(store), store_path_(store_path), statements_(statements) {}

  // Runs the program open in program_file. To count or trace records it
  // runs one record per call of qva2pk: each call then executes the record
  // after the counter, also after a true condition (whose counter names the
  // jump it skipped) and after a jump (whose counter names the record
  // before its target).
  RunEnd run(const qv::ProgramFile& program_file) {
    const bool one_by_one = options_.trace || options_.trace_records || options_.max_steps > 0;
    qv::set_record_limit(one_by_one ? 1 : kRecordsBetweenSignalChecks);
    qv::Run run(program_file, store_);
    std::int64_t steps = 0;
    std::string command;
    for (;;) {
      if (const int signal = stop_signal()) return stopped(signal);
      const std::int32_t next = record_after(run.record());
      if (options_.max_steps > 0 && steps == options_.max_steps)
        return failure(next, "stopped after " + std::to_string(steps) + " records (--max-steps " +
                                 std::to_string(options_.max_steps) + ")");
      qv::Run::Stop stop;
      if (statements_ != nullptr) statements_->before(store_, next);
      try {
        stop = run.step(command);
      } catch (const qv::RunError& e) {
        if (options_.trace_records && e.record() == next) trace(next);
        if (statements_ != nullptr && e.record() == next) statements_->after(store_, next, false);
        return fault(e);
      }
      if (stop == qv::Run::Stop::record_limit && !one_by_one) continue;
      ++steps;
      if (options_.trace_records) trace(next);
      if (statements_ != nullptr) statements_->after(store_, next);
      if (stop == qv::Run::Stop::end) return {};
      if (stop == qv::Run::Stop::command)
        if (std::optional<RunEnd> end = carry_out(command, run.record())) return *end;
    }
  }

 private:
  // A failing record, told with the names it concerns.
  RunEnd fault(const qv::RunError& e) {
    const std::optional<ProgramRecord> record = program_.record(e.record());
    if (e.status() == QV_STATUS_WRITE_FAILED || !record) {
      RunEnd end = failure(e.record(), e.message() + " (status " + std::to_string(e.status()) + ")");
      end.store_not_written = e.status() == QV_STATUS_WRITE_FAILED;
      return end;
    }
    RunFault f = describe_run_fault(kProgramUnit, static_cast<qv_int>(e.record()), e.status(), store_.unit());
    const std::string hint = missing_variable_hint(e.status(), f.name, store_);
    RunEnd end = failure(e.record(), f.text + hint + " (status " + std::to_string(e.status()) + ")");
    end.name = f.name;
    end.status = e.status();
    return end;
  }

  RunEnd failure(std::int32_t record, std::string message) {
    RunEnd end;
    end.failed = true;
    end.record = record;
    end.message = "record " + std::to_string(record) + ": " + message;
    return end;
  }

  static RunEnd stopped(int signal) {
    RunEnd end;
    end.failed = true;
    end.signal = signal;
    return end;
  }

  // Writes the record to standard error, if the program holds it.
  void trace(std::int32_t record) const {
    const std::optional<ProgramRecord> r = program_.record(record);
    if (!r) return;
    // One write per line: standard error is unbuffered.
    std::cerr << "trace: " + std::to_string(record) + " " + describe_record(*r) + "\n";
  }

  // Prints or executes one command; a failure to set RC ends the run.
  std::optional<RunEnd> carry_out(std::string_view text, std::int32_t record) {
    if (!options_.exec) {
      std::cout << text << "\n";
      // Standard output is gone (a closed pipe, where no SIGPIPE stopped
      // the tool: on Windows, or with SIGPIPE ignored): the run would go on
      // with no one to see its commands.
      if (!std::cout && stop_signal() == 0)
        return failure(record, "cannot write the command: standard output is closed");
      return std::nullopt;
    }
    std::cout.flush();
    const std::string shell = shell_text(text);
    if (qv::trim_blanks(shell).empty()) return set_exit_status(0, record);
    const CommandEnd command = run_shell_command(shell);
    // A command that the user's interrupt ended (Ctrl-C, Ctrl-\, Ctrl-Break)
    // stops the run, as it stops a shell's loop.
    if (command.interrupted) {
      note_stop_signal(command.signal);
      return stopped(command.signal);
    }
    if (options_.stop_on_failure && command.status != 0) {
      RunEnd end = failure(record, "the command exited with status " + std::to_string(command.status) +
                                       " (--stop-on-failure)");
      end.exit_code = command.status;
      return end;
    }
    return set_exit_status(command.status, record);
  }

  // Puts a command's exit status into RC; a failure to set it ends the run.
  std::optional<RunEnd> set_exit_status(qv_int rc, std::int32_t record) {
    try {
      store_.set(kExitStatusVariable, rc);
    } catch (const qv::Error& e) {
      RunEnd end = failure(record, "cannot set " + std::string(kExitStatusVariable) + ": " + e.message() +
                                       " (status " + std::to_string(e.status()) + ")");
      end.store_not_written = e.status() == QV_STATUS_WRITE_FAILED;
      return end;
    }
    return std::nullopt;
  }

  const RunOptions& options_;
  const ProgramRecords& program_;
  qv::Store& store_;
  const std::string& store_path_;
  StatementTrace* statements_;  // --trace, or nullptr
};

// Why a --show name is not in the store after the run, in the user's
// terms: its case, a block variable the program's END released, a near
// name. names: the store's.
std::string missing_name_hint(const std::string& name, const std::vector<std::string>& names,
                              const std::set<std::string>& program_names) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool stored_upper = std::find(names.begin(), names.end(), upper) != names.end();
  if (!stored_upper && program_names.count(upper) != 0)
    return std::string(upper != name ? " (the program's names are upper case: " + upper + ")" : "") + "; " + upper +
           " was a block variable of the program, released at the END of its block (create it with " + upper +
           " := ... to keep it)";
  return name_hint(name, names);
}

// Prints the --show variables of the store as the run left it, before it
// is committed or rolled back; false when one cannot be read. Nothing of a
// variable that cannot be shown goes to standard output.
bool show_variables(const std::vector<std::string>& names, const qv::Store& store,
                    const std::set<std::string>& program_names) {
  bool all_found = true;
  for (const std::string& name : names) {
    const AttachedReading value = read_attached(store, name);
    if (!value.text) {
      const std::string base = name.substr(0, name.find('('));
      std::vector<std::string> stored;
      if (value.routine == "qvbkdh")
        for (const qv::Variable& v : store.variables()) stored.push_back(v.name);
      std::cout.flush();
      std::cerr << "qv: error: --show " << name << ": " << qv::status_message(value.routine, value.status)
                << (value.routine == "qvbkdh" ? missing_name_hint(base, stored, program_names) : "") << "\n";
      all_found = false;
      continue;
    }
    std::cout << name << " = " << *value.text << "\n";
  }
  return all_found;
}

// Where the program to run comes from.
struct ProgramInput {
  std::string path;         // the file to compile or run
  std::string shown;        // its name in messages
  std::string named_file;   // the file the user named, or "" (standard input, -e)
  bool compiled = false;    // it is an intermediate file already
};

// Copies a program that comes from no regular file into the scratch folder.
std::string copy_program(std::istream& in, const std::string& shown, const std::string& to) {
  std::string text;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxProgramBytes)
      throw std::runtime_error(shown + ": more than " + std::to_string(kMaxProgramBytes >> 20) +
                               " MB; no program is that long");
  }
  std::ofstream(to, std::ios::binary) << text;
  return to;
}

// Whether the line is a BEGIN statement, as the compiler reads it.
bool is_begin(const std::string& line) {
  std::string word;
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r') word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word == "BEGIN";
}

// The program of -e lines, one line each (and a line for each newline in
// them); lines without BEGIN are the body of one block.
std::string command_line_program(const std::vector<std::string>& expressions, const std::string& to) {
  std::string text;
  for (const std::string& e : expressions) text += e + "\n";
  bool has_begin = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    has_begin = has_begin || is_begin(text.substr(start, end - start));
    start = end + 1;
  }
  if (!has_begin) text = "BEGIN\n" + text + "END\n";
  std::ofstream(to, std::ios::binary) << text;
  return to;
}

ProgramInput take_program(const RunOptions& o, const ScratchDir& scratch) {
  ProgramInput in;
  if (!o.expressions.empty()) {
    in.shown = kCommandLineName;
    in.path = command_line_program(o.expressions, scratch.file("command-line.qv"));
  } else if (o.source == "-") {
    in.shown = kStdinName;
    if (input_is_terminal())
      std::cerr << "qv: reading the program from the terminal; end it with Ctrl-D (qv alone starts a prompt "
                   "that runs each statement as it is typed)\n";
    in.path = copy_program(std::cin, in.shown, scratch.file("stdin.qv"));
  } else {
    in.shown = in.path = in.named_file = o.source;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(o.source, ec);
    if (std::filesystem::is_directory(status)) throw std::runtime_error(o.source + " is a directory");
    // Standard input by name, a FIFO, a terminal: read once, as it comes.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      std::ifstream file(o.source, std::ios::binary);
      in.path = copy_program(file, in.shown, scratch.file("program.qv"));
    }
  }
  in.compiled = is_program_file(in.path);
  return in;
}

// Whether the two names lead to one file; kStdinName stands for the file
// standard input reads (a program given as "-" that is also named as an
// output would be overwritten as it is read).
bool same_file_or_input(const std::string& a, const std::string& b) {
  if (a == kStdinName) return is_standard_input(b);
  if (b == kStdinName) return is_standard_input(a);
  return same_file(a, b);
}

// Refuses a command line on which one file would be written over another
// it also names: the program, the --keep file and the store, compared by
// identity, so that other names of a file (./x, links) count too.
void refuse_same_files(const RunOptions& o, const ProgramInput& in) {
  struct Named {
    std::string role;
    std::string path;
  };
  std::vector<Named> files;
  if (!in.named_file.empty()) files.push_back({"the program", in.named_file});
  if (o.expressions.empty() && o.source == "-") files.push_back({"standard input", std::string(kStdinName)});
  if (!o.keep.empty()) files.push_back({"--keep", o.keep});
  if (!o.store.empty()) files.push_back({"--store", o.store});
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j)
      if (same_file_or_input(files[i].path, files[j].path))
        throw UsageError(files[j].role + " " + files[j].path + " is the same file as " +
                         (files[i].path == kStdinName ? "the program read from standard input"
                                                      : files[i].role + " " + files[i].path) +
                         "; it would be overwritten");
}

// The names the compiled program refers to: the targets, the variables and
// elements of its values and conditions, and the arrays it declares.
std::set<std::string> names_in_program(const ProgramRecords& program) {
  std::set<std::string> names;
  for (std::int64_t n = 1; n <= program.count(); ++n) {
    const std::optional<ProgramRecord> r = program.record(n);
    if (!r) break;
    names.insert(r->names.begin(), r->names.end());
  }
  return names;
}

// Warns about --set and --init names the program never mentions: the
// program would not see them.
void warn_unmentioned(const RunOptions& o, const ProgramInput& in, const ProgramRecords& program) {
  if ((o.sets.empty() && o.inits.empty()) || o.warnings.silent()) return;
  const std::set<std::string> names = names_in_program(program);
  auto warn = [&](const std::string& option, const std::string& reference) {
    const std::string name = reference.substr(0, reference.find('('));  // an element's array
    if (names.count(name) != 0) return;
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::cerr << "qv: warning: " << option << " " << reference << ": " << in.shown << " never mentions " << name;
    if (upper != name && names.count(upper) != 0)
      std::cerr << " (its names are upper case: " << upper << ")";
    std::cerr << "\n";
  };
  for (const Assignment& a : o.inits) warn("--init", a.name);
  for (const Assignment& a : o.sets) warn("--set", a.name);
}

// FILE:LINE: error: MESSAGE, the source line under it, and a caret under
// the variable at fault where it stands on that line.
// A failure that belongs to an operator or an operand (a division by zero,
// a value out of range) is placed where the library finds it.
void report_run_error(const ProgramInput& in, const CompileOutcome& compiled, const RunEnd& end,
                      const std::string& scratch_program) {
  Diagnostic d;
  d.file = in.shown;
  d.line = in.compiled ? 0 : line_of_record(compiled, end.record);
  d.text = end.message;
  std::string source_line = read_source_line(in.path, d.line);
  d.column = column_of_name(source_line, end.name);
  if (!in.compiled && d.column == 0 && end.status != 0) {
    const FailurePlace place = run_failure_place(in.path, scratch_program, end.record, end.status);
    if (place.first_column > 0) {
      d.line = place.line;
      d.column = place.first_column;
      d.last_column = place.last_column;
      source_line = read_source_line(in.path, d.line);
    }
  }
  print_diagnostic(std::cerr, d, source_line);
}

// Sets the --init variables the store lacks, then the --set ones; false
// (with a message) when one cannot be set.
bool set_variables(const RunOptions& o, qv::Store& store, RunEnd& end) {
  for (const Assignment& init : o.inits) {
    try {
      if (!store.exists(init.name)) set_host_value(store, init.name, init.value);
    } catch (const qv::Error& e) {
      std::cerr << "qv: error: --init " << init.name << ": " << e.message() << " (status " << e.status() << ")\n";
      end.store_not_written = e.status() == QV_STATUS_WRITE_FAILED;
      return false;
    }
  }
  for (const Assignment& set : o.sets) {
    try {
      set_host_value(store, set.name, set.value);
    } catch (const qv::Error& e) {
      std::cerr << "qv: error: --set " << set.name << ": " << e.message() << " (status " << e.status() << ")\n";
      end.store_not_written = e.status() == QV_STATUS_WRITE_FAILED;
      return false;
    }
  }
  return true;
}

// Commits the run's store or rolls it back, says which on standard error,
// and gives the exit code.
int finish_store(const std::string& name, bool keep_partial, StoreTransaction& transaction, const RunEnd& end,
                 int exit_code) {
  const std::string note = "qv: note: the store " + name;
  if (end.store_not_written) {
    transaction.roll_back();
    std::cerr << "qv: error: " << store_not_written(name, QV_STATUS_WRITE_FAILED) << "\n"
              << note << " is left as it was: nothing of this run was written\n";
    return kExitProgramError;
  }
  if (end.failed && !keep_partial) {
    transaction.roll_back();
    std::cerr << note << " is left as it was: the run did not reach its end (--keep-partial keeps the state it "
                         "stopped in)\n";
    return exit_code;
  }
  switch (finish_transaction(transaction, name, !end.failed)) {
    case TransactionEnd::kCommitted:
      if (end.failed) std::cerr << note << " holds the state the run stopped in (--keep-partial)\n";
      return exit_code;
    case TransactionEnd::kStopped: return exit_code;
    case TransactionEnd::kNotWritten: break;
  }
  return kExitProgramError;
}

}  // namespace

int run_command(const std::vector<std::string>& args) {
  bool help = false;
  RunOptions o = parse_run_options(args, help);
  if (help) {
    std::cout << help_text("run");
    return kExitSuccess;
  }
  const JsonDiagnostics json(o.format);
  ScratchDir scratch;
  const ProgramInput input = take_program(o, scratch);
  if (stop_signal() != 0) return kExitProgramError;  // Ctrl-C while the program was read; main ends by it
  refuse_same_files(o, input);
  if (input.compiled && !o.keep.empty()) throw UsageError("--keep: " + input.shown + " is compiled already");
  std::string program_path = input.path;
  CompileOutcome compiled;
  if (!input.compiled) {
    // --keep's file is written beside it and takes its name once the
    // compile succeeded: a failed compile leaves it as it was.
    std::optional<OutputFile> kept;
    if (!o.keep.empty()) kept.emplace(o.keep);
    program_path = kept ? kept->path() : scratch.file("program.qvi");
    if (!compile_reported(input.path, program_path, o.warnings, scratch.file("checked.qvi"), compiled, input.shown))
      return kExitProgramError;
    if (kept) {
      kept->commit();
      program_path = o.keep;
    }
  }
  const ProgramRecords program(program_path);
  if (program.count() == 0) {
    std::cerr << "qv: error: cannot read the compiled program " << program_path << "\n";
    return kExitProgramError;
  }
  if (!input.compiled) warn_unmentioned(o, input, program);

  // A named store is attached in place, in the library's transaction: it
  // is committed when the program reached its end (or --keep-partial asks
  // for the state it stopped in), else rolled back. A temporary one lives
  // in the scratch folder.
  const std::string scratch_store = scratch.file("store.qvs");
  std::optional<StoreTransaction> transaction;
  RunEnd end;
  bool shown = true;
  try {
    qv::ProgramFile program_file(kProgramUnit, program_path, qv::Open::existing, true);
    std::optional<qv::Store> temporary;
    if (!o.store.empty()) {
      transaction.emplace(o.store, kStoreUnit);
    } else {
      temporary.emplace(kStoreUnit, scratch_store, qv::Store::Attach::new_store);
      temporary->on_detach(qv::Store::Detach::abandon);
    }
    qv::Store& store = transaction ? transaction->store() : *temporary;
    const std::string written_out = transaction ? "" : scratch_store;  // see ProgramRun
    if (set_variables(o, store, end)) {
      // A compiled program has no source lines: its trace shows records.
      std::optional<StatementTrace> statements;
      if (o.trace && !input.compiled) statements.emplace(input.shown, input.path, compiled.record_lines);
      RunOptions run_options = o;
      run_options.trace_records = o.trace_records || (o.trace && input.compiled);
      end = ProgramRun(run_options, program, store, written_out, statements ? &*statements : nullptr).run(program_file);
    } else {
      end.failed = true;
    }
    std::cout.flush();
    // A store that could not be written is told of once, with its name.
    if (end.failed && end.signal == 0 && !end.message.empty() && !(transaction && end.store_not_written))
      report_run_error(input, compiled, end, scratch.file("placed.qvi"));
    if (end.signal == 0 && !o.shows.empty()) {
      const std::set<std::string> program_names =
          input.compiled ? std::set<std::string>() : names_in_program(program);
      shown = show_variables(o.shows, store, program_names);
    }
  } catch (const qv::Error& e) {
    std::cerr << "qv: error: " << e.message() << " (" << e.routine() << " status " << e.status() << ")\n";
    end.failed = true;
    end.exit_code = kExitProgramError;
  }
  int exit_code = end.failed ? end.exit_code : shown ? kExitSuccess : kExitProgramError;
  if (transaction) exit_code = finish_store(o.store, o.keep_partial, *transaction, end, exit_code);
  return exit_code;
}

int compile_command(const std::vector<std::string>& args) {
  Arguments a(args, with_warning_options({{"-o", true}, {"--diagnostics-format", true}}));
  if (a.help()) {
    std::cout << help_text("compile");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "PROGRAM");
  const std::string source = a.operands()[0];
  std::string output = a.value("-o");
  if (output.empty()) output = std::filesystem::path(source).replace_extension(".qvi").string();
  if (same_file(output, source))
    throw UsageError("-o " + output + " is the same file as the program " + source +
                     "; it would be overwritten (name another with -o)");
  const JsonDiagnostics json(diagnostic_format(a.value("--diagnostics-format")));
  ScratchDir scratch;
  CompileOutcome compiled;
  // The output is written beside its target and takes its name only after
  // a successful compile: a failure leaves no output and an existing
  // target as it was.
  OutputFile out(output);
  if (!compile_reported(source, out.path(), warning_controls(a), scratch.file("checked.qvi"), compiled))
    return kExitProgramError;
  out.commit();
  return kExitSuccess;
}

}  // namespace qvtool
