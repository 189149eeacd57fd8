// qv repl (and qv alone): the prompt. Each entry runs as it is typed
// against the session's store (repl_entries.h says how an entry becomes a
// program); dot-commands look at the store and load programs.
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "compile_report.h"
#include "diagnostics.h"
#include "line_editor.h"
#include "program_files.h"
#include "program_listing.h"
#include "qv.hpp"
#include "repl_entries.h"
#include "run_errors.h"
#include "run_support.h"
#include "scratch.h"
#include "signals.h"
#include "store_reading.h"
#include "store_transaction.h"
#include "suggestions.h"
#include "terminal.h"
#include "warning_options.h"

#ifndef QV_TOOL_VERSION
#define QV_TOOL_VERSION "unknown"
#endif

namespace qvtool {

namespace {

// Records a run executes before the prompt looks for a Ctrl-C.
constexpr qv_int kRecordsBetweenInterruptChecks = 10000;
// The name the prompt's messages give its input.
constexpr const char* kPromptName = "<stdin>";
constexpr const char* kPrompt = "qv> ";
constexpr const char* kContinuationPrompt = "...> ";
// The file of the prompt's history, in the user's home.
constexpr const char* kHistoryName = ".qv_history";

const char* const kDotCommands[] = {".help", ".vars", ".show", ".load", ".quit"};

std::string repl_help_text() {
  return "Usage: qv [repl] [--store FILE] [--exec] [-w] [-Wname ...]\n"
         "Start a prompt: each statement runs as it is typed; an IF, WHILE or BEGIN collects\n"
         "lines up to its ENDIF, ENDDO or END (the prompt changes to '...> '). RUN commands\n"
         "are printed, or carried out with --exec (their exit status goes into RC).\n"
         "Without a terminal the statements are read from standard input without prompts.\n"
         "\n"
         "The prompt stands outside every block: a declaration or an assignment typed there\n"
         "lives on (X = 1 keeps X, as X := 1 does in a program); inside a BEGIN ... END typed\n"
         "at the prompt everything is as in a program.\n"
         "\n"
         "  --store FILE   keep the variables in the store FILE: an existing one is continued, a\n"
         "                 missing one created; each statement that reaches its end is\n"
         "                 committed to FILE, one that fails or is stopped changes nothing;\n"
         "                 without it the store is temporary\n"
         "  --exec         carry out each RUN command with the system's shell\n"
         "  -w, -Wname, -Wno-name, -Werror=name, -Wall  the warnings, as for qv run\n"
         "\n"
         "Dot-commands:\n"
         "  .help          this text\n"
         "  .vars          list the variables of the store\n"
         "  .show NAME     print a variable or an element NAME(index)\n"
         "  .load FILE     run the program FILE against the store\n"
         "  .quit          end the prompt (so does Ctrl-D)\n"
         "\n"
         "Ctrl-C cancels the line being typed or stops a running loop. The history is kept in\n"
         "~/" + std::string(kHistoryName) + ".\n"
         "Exit status: 0, or 1 without a terminal when a statement failed.\n";
}

struct ReplOptions {
  std::string store;
  bool exec = false;
  WarningControls warnings;
};

class PromptSession {
 public:
  PromptSession(const ReplOptions& options, bool interactive)
      : options_(options), interactive_(interactive) {
    store_path_ = options_.store.empty() ? scratch_.file("store.qvs") : options_.store;
  }

  // Reads and runs entries until the input ends; the exit code.
  int run() {
    LineEditor editor(interactive_, interactive_ ? history_file_in_home(kHistoryName) : "");
    if (interactive_)
      std::cout << "qv " << QV_TOOL_VERSION << ": statements run as they are typed; .help for more, Ctrl-D to end\n";
    std::vector<std::string> entry;
    int entry_start = 0;
    bool quit = false;
    while (!quit) {
      std::string line;
      const LineEditor::Outcome read = editor.read(entry.empty() ? kPrompt : kContinuationPrompt, line);
      if (read == LineEditor::Outcome::kEnd) break;
      if (read == LineEditor::Outcome::kInterrupted) {
        entry.clear();
        continue;
      }
      editor.remember(line);
      ++line_number_;
      if (entry.empty()) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line[first] == '.') {
          quit = !dot_command(line.substr(first));
          continue;
        }
        entry_start = line_number_;
      }
      entry.push_back(line);
      if (run_entry(entry, entry_start)) entry.clear();
    }
    if (!entry.empty()) {
      std::cerr << kPromptName << ":" << line_number_ << ": error: the input ended inside the statement begun on line "
                << entry_start << "; it is not run\n";
      failures_ = true;
    }
    if (interactive_ && !quit) std::cout << "\n";
    // main ends by the signal; the store holds the statements that completed
    if (stop_signal() != 0) return kExitProgramError;
    return failures_ && !interactive_ ? kExitProgramError : kExitSuccess;
  }

 private:
  // Runs the entry once it is complete; false while it needs more lines.
  bool run_entry(const std::vector<std::string>& lines, int start) {
    const EntryProgram program = entry_program(lines);
    const std::string source_path = scratch_.file("entry.qv");
    const std::string program_path = scratch_.file("entry.qvi");
    std::ofstream(source_path, std::ios::binary) << program.text;
    CompileOutcome compiled = compile_file(source_path, program_path);
    // The source ended while something typed is still open (a BEGIN, a
    // continued line, or an IF or WHILE that the END around the entry
    // found open): the entry goes on on the next line. An END of the
    // entry's own that matches nothing is an error, told at that END.
    const int closing_line = program.first_line + static_cast<int>(lines.size());
    int error_line = 0;
    for (const Diagnostic& d : compiled.diagnostics)
      if (d.severity == Severity::kError && error_line == 0) error_line = d.line;
    if (program.first_line > 1 && (compiled.status == 21 || compiled.status == 29 ||
                                   (compiled.status == 31 && error_line != closing_line)))
      return false;
    if (compiled.routine != "qvs1p1") {
      report_compile_error(source_path, compiled, kPromptName);
      failures_ = true;
      return true;
    }
    // The library's diagnostics, told at the lines and columns typed: the
    // warnings as the controls ask, then the error and its notes.
    std::vector<Diagnostic> warnings, errors;
    for (Diagnostic d : compiled.diagnostics) {
      d.file = kPromptName;
      (d.severity == Severity::kWarning ? warnings : errors).push_back(std::move(d));
    }
    const bool refused = options_.warnings.apply(warnings);
    for (const Diagnostic& d : warnings) print_typed(d, program, lines, start);
    for (const Diagnostic& d : errors) print_typed(d, program, lines, start);
    if (refused || compiled.status != 0) {
      failures_ = true;
      return true;
    }
    execute(program_path, compiled, [&](int program_line, const RunFault& fault, Diagnostic d, std::int32_t record,
                                        qv_int status) {
      int entry_line = entry_line_of(program, lines.size(), program_line);
      d.column = column_of_name(lines[static_cast<std::size_t>(entry_line)], fault.name);
      // A failure of an operator or operand, where the library places it.
      if (d.column == 0) {
        const FailurePlace place = run_failure_place(source_path, scratch_.file("place.qvi"), record, status);
        if (place.first_column > 0) {
          entry_line = entry_line_of(program, lines.size(), place.line);
          d.column = typed_column(program, entry_line, place.first_column);
          d.last_column = typed_column(program, entry_line, place.last_column);
        }
      }
      d.line = start + entry_line;
      print_diagnostic(std::cerr, d, lines[static_cast<std::size_t>(entry_line)]);
    });
    return true;
  }

  // A diagnostic about the entry's program, told at the line and column
  // the user typed.
  void print_typed(Diagnostic d, const EntryProgram& program, const std::vector<std::string>& lines, int start) {
    const int entry_line = entry_line_of(program, lines.size(), d.line);
    d.line = start + entry_line;
    d.column = typed_column(program, entry_line, d.column);
    if (d.last_column > 0) d.last_column = typed_column(program, entry_line, d.last_column);
    print_diagnostic(std::cerr, d, lines[static_cast<std::size_t>(entry_line)]);
  }

  using FaultPrinter =
      std::function<void(int program_line, const RunFault& fault, Diagnostic d, std::int32_t record, qv_int status)>;

  // Runs the compiled program at path against the store: committed to its
  // file when the program reached its end, its changes dropped when it
  // failed or Ctrl-C stopped it.
  void execute(const std::string& program_path, const CompileOutcome& compiled, const FaultPrinter& print_fault) {
    std::optional<std::vector<ProgramRecord>> records = read_program_file(program_path);
    if (!records) {
      std::cerr << "qv: error: cannot read the compiled program\n";
      failures_ = true;
      return;
    }
    try {
      qv::ProgramFile program_file(kProgramUnit, program_path, qv::Open::existing, true);
      // Each statement is a transaction of the library's on the store:
      // committed when it reached its end, rolled back (the store as the
      // statement before left it) when it failed or was stopped.
      std::optional<StoreTransaction> transaction;
      try {
        transaction.emplace(store_path_, kStoreUnit);
      } catch (const std::runtime_error& e) {
        std::cerr << "qv: error: " << e.what() << "\n";
        failures_ = true;
        return;
      }
      qv::Store& store = transaction->store();
      qv::set_record_limit(kRecordsBetweenInterruptChecks);
      qv::Run run(program_file, store);
      std::string command;
      for (;;) {
        if (take_interrupt() || stop_signal() != 0) {
          std::cout.flush();
          if (interactive_) std::cout << "\n";  // after the ^C the terminal shows
          std::cerr << "interrupted at line " << line_of_record(compiled, record_after(run.record()))
                    << "; the statement's changes are not kept\n";
          failures_ = true;
          return;
        }
        qv::Run::Stop stop;
        try {
          stop = run.step(command);
        } catch (const qv::RunError& e) {
          std::cout.flush();
          RunFault fault;
          fault.text = e.message();
          // The library reads the store as the failure left it: nothing is
          // written out, which would commit the failed statement.
          if (e.record() >= 1 && static_cast<std::size_t>(e.record()) <= records->size())
            fault = describe_run_fault(program_file.unit(), static_cast<qv_int>(e.record()), e.status(), store.unit());
          Diagnostic d;
          d.file = kPromptName;
          d.text = fault.text + missing_variable_hint(e.status(), fault.name, store) +
                   " (status " + std::to_string(e.status()) + ")";
          print_fault(line_of_record(compiled, e.record()), fault, d, e.record(), e.status());
          failures_ = true;
          return;
        }
        if (stop == qv::Run::Stop::end) break;
        if (stop == qv::Run::Stop::command) carry_out(store, command);
      }
      if (const qv_int status = transaction->commit(); status != 0) {
        std::cerr << "qv: error: " << store_not_written(store_path_, status) << "\n";
        failures_ = true;
      }
    } catch (const qv::Error& e) {
      std::cerr << "qv: error: " << e.message() << " (" << e.routine() << " status " << e.status() << ")\n";
      failures_ = true;
    }
  }

  void carry_out(qv::Store& store, const std::string& command) {
    if (!options_.exec) {
      std::cout << command << "\n" << std::flush;
      return;
    }
    std::cout.flush();
    // Without a terminal the command must not read the prompt's statements.
    const qv_int rc = run_shell(command, interactive_);
    try {
      store.set(kExitStatusVariable, rc);
    } catch (const qv::Error& e) {
      std::cerr << "qv: error: cannot set " << kExitStatusVariable << ": " << e.message() << "\n";
    }
  }

  // Carries out a dot-command; false for .quit.
  bool dot_command(const std::string& line) {
    const std::size_t blank = line.find_first_of(" \t");
    const std::string name = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : line.substr(blank);
    rest.erase(0, rest.find_first_not_of(" \t"));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    if (name == ".quit" || name == ".exit") return false;
    if (name == ".help") {
      std::cout << repl_help_text();
    } else if (name == ".vars") {
      if (std::optional<StoreImage> image = read_store()) print_text_listing(*image);
    } else if (name == ".show") {
      show(rest);
    } else if (name == ".load") {
      load(rest);
    } else {
      const std::string suggestion = did_you_mean(name, kDotCommands);
      std::cerr << "no command '" << name << "'" << (suggestion.empty() ? "; .help lists them" : suggestion) << "\n";
    }
    std::cout.flush();
    return true;
  }

  std::optional<StoreImage> read_store() {
    std::error_code ec;
    if (!std::filesystem::exists(store_path_, ec) || std::filesystem::file_size(store_path_, ec) == 0)
      return StoreImage{};  // nothing run yet: an empty store
    StoreReadResult read = read_store_file(store_path_);
    if (!read.image) std::cerr << "qv: error: " << read.error << "\n";
    return read.image;
  }

  void show(const std::string& reference) {
    if (reference.empty()) {
      std::cerr << ".show needs a NAME or NAME(index)\n";
      return;
    }
    std::optional<StoreImage> image = read_store();
    if (!image) return;
    ReferenceReading value = read_reference(*image, reference);
    if (value.text) {
      std::cout << reference << " = " << *value.text << "\n";
      return;
    }
    std::vector<std::string> names;
    for (const StoredVariable& v : image->variables) names.push_back(v.name);
    const std::string base = reference.substr(0, reference.find('('));
    std::cerr << qv::status_message(value.routine, value.status) << ": " << reference
              << (value.routine == "qvbkdh" ? name_hint(base, names) : std::string()) << "\n";
  }

  void load(const std::string& file) {
    if (file.empty()) {
      std::cerr << ".load needs a FILE\n";
      return;
    }
    const std::string program_path = scratch_.file("loaded.qvi");
    CompileOutcome compiled;
    if (!compile_reported(file, program_path, options_.warnings, scratch_.file("checked.qvi"), compiled)) {
      failures_ = true;
      return;
    }
    execute(program_path, compiled, [&](int program_line, const RunFault& fault, Diagnostic d, std::int32_t record,
                                        qv_int status) {
      d.file = file;
      d.line = program_line;
      d.column = column_of_name(read_source_line(file, program_line), fault.name);
      if (d.column == 0) {
        const FailurePlace place = run_failure_place(file, scratch_.file("place.qvi"), record, status);
        if (place.first_column > 0) {
          d.line = place.line;
          d.column = place.first_column;
          d.last_column = place.last_column;
        }
      }
      print_diagnostic(std::cerr, d, read_source_line(file, d.line));
    });
  }

  const ReplOptions& options_;
  bool interactive_;
  ScratchDir scratch_;
  std::string store_path_;
  int line_number_ = 0;
  bool failures_ = false;
};

}  // namespace

std::string repl_help() { return repl_help_text(); }

int repl_command(const std::vector<std::string>& args) {
  Arguments a(args, with_warning_options({{"--store", true}, {"--exec", false}}));
  if (a.help()) {
    std::cout << repl_help_text();
    return kExitSuccess;
  }
  a.expect_operands(0, 0, "");
  ReplOptions o;
  o.store = a.value("--store");
  o.exec = a.has("--exec");
  o.warnings = warning_controls(a);
  const bool interactive = input_is_terminal();
  catch_interrupts();
  return PromptSession(o, interactive).run();
}

}  // namespace qvtool
