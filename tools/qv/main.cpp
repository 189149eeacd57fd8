// qv: run programs of the command language, and look inside the files they
// leave. A host of the qv library like any other: it uses the C interface
// and its C++ wrapper only.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "shell_command.h"
#include "signals.h"
#include "terminal.h"

#ifndef QV_TOOL_VERSION
#define QV_TOOL_VERSION "unknown"
#endif

namespace qvtool {

std::string help_text(const std::string& command) {
  if (command.empty())
    return "Usage: qv COMMAND [OPTIONS] ...\n"
           "Run programs of the qv command language and look inside their files.\n"
           "\n"
           "Commands:\n"
           "  run PROGRAM        compile and run a program, printing its commands\n"
           "  compile PROGRAM    compile a program into an intermediate file\n"
           "  check PROGRAM...   print the warnings and the compile error of programs\n"
           "  debug PROGRAM      run a program statement by statement, with breakpoints\n"
           "  list FILE          show an intermediate file (or a program) record by record\n"
           "  vars STORE         list the variables of a store file\n"
           "  get STORE NAME     print one variable of a store file\n"
           "  set STORE NAME VALUE  set one variable of a store file\n"
           "\n"
           "  qv COMMAND --help  help for one command\n"
           "  qv --version       the tool's version\n"
           "\n"
           "Exit status: 0 success, 1 an error of the program or its files, 2 a wrong command line.\n";
  if (command == "run")
    return std::string("Usage: qv run PROGRAM [OPTIONS]\n"
           "       qv run -e 'STATEMENTS' [-e ...] [OPTIONS]\n"
           "Compile PROGRAM and run it. Each RUN command's text is printed on a line of its own.\n"
           "PROGRAM is a source program or a compiled (intermediate) file, told apart by its content;\n"
           "'-' reads it from standard input. Each -e gives one line of a program; lines without\n"
           "BEGIN are run as the body of one block.\n"
           "\n"
           "  --exec             carry out each command with ") + std::string(shell_invocation()) +
           " instead of printing it; the\n"
           "                     language's apostrophes are removed first, and the command's exit\n"
           "                     status is put into the integer variable RC before the program goes on\n"
           "  --stop-on-failure  with --exec, stop at the first command that exits non-zero; qv then\n"
           "                     exits with that command's status\n"
           "  --store FILE       use the store FILE: an existing one is continued, a missing one is\n"
           "                     created; the run's changes are committed to FILE only when the\n"
           "                     program reaches its end (without --store the store is temporary)\n"
           "  --keep-partial     with --store, keep the state a failed or stopped run ended in\n"
           "  --set NAME=VALUE   set a variable before the run (repeatable); VALUE is an integer,\n"
           "                     a real with a decimal point or exponent, or text in apostrophes\n"
           "  --init NAME=VALUE  the same, but only when the store does not hold NAME yet: a counter\n"
           "                     starts with it on a fresh store and goes on in every later run\n"
           "  --show NAME        print a variable (or NAME(index)) after the run (repeatable)\n"
           "  --keep FILE        keep the compiled intermediate file as FILE\n"
           "  --max-steps N      stop with an error once N records have been executed\n"
           "  --trace            write each record executed to standard error\n"
           "  -w                 print no warnings about the program\n"
           "  --warnings-as-errors  stop with exit status 1 when there are warnings\n"
           "  --diagnostics-format=json  print the warnings and errors as one JSON array on\n"
           "                     standard error, for editors and CI (text is the default)\n"
           "\n"
           "Exit status: 0 when the program reached its end (whatever its commands returned: it sees\n"
           "them in RC), 1 for a compile or run-time error or a stop, the failing command's status\n"
           "with --stop-on-failure, 2 for a wrong command line; a run ended by a signal ends qv by\n"
           "the same signal (130 in the shell for Ctrl-C).\n";
  if (command == "debug") return debug_help_text();
  if (command == "compile")
    return "Usage: qv compile PROGRAM [-o FILE] [-w] [--warnings-as-errors] [--diagnostics-format=json]\n"
           "Compile PROGRAM into an intermediate file: FILE, or PROGRAM with the extension .qvi.\n"
           "Warnings about the program are printed first (-w: none; --warnings-as-errors: they fail);\n"
           "--diagnostics-format=json prints them and the error as one JSON array.\n";
  if (command == "check")
    return "Usage: qv check PROGRAM... [--diagnostics-format=json]\n"
           "Print the warnings about each PROGRAM (source that compiles but likely does not mean what\n"
           "it says), and its compile error if it has one, as FILE:LINE:COL: warning: TEXT [-Wname]\n"
           "with the source line and a caret, or all of them as one JSON array on standard error\n"
           "(--diagnostics-format=json). Exit status 1 when there is any, else 0.\n";
  if (command == "list")
    return "Usage: qv list FILE\n"
           "Print the intermediate file FILE record by record: tags, value texts item by item,\n"
           "conditions with their operator, jump targets and command texts. A source program is\n"
           "compiled first.\n";
  if (command == "vars")
    return "Usage: qv vars STORE [--json]\n"
           "List the variables of the store file STORE: name, type, scalar or array with its\n"
           "dimension, block level and value. --json prints the same as one JSON object.\n";
  if (command == "get")
    return "Usage: qv get STORE NAME\n"
           "Print the variable NAME (or the element NAME(index)) of the store file STORE.\n";
  if (command == "set")
    return "Usage: qv set STORE NAME VALUE\n"
           "Set the variable NAME (or the element NAME(index)) of the store file STORE, creating the\n"
           "store when it does not exist. VALUE is an integer, a real with a decimal point or exponent,\n"
           "or text in apostrophes ('like this', quoted for the shell).\n";
  return "";
}

namespace {

int dispatch(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::string text = help_text(args.size() > 1 && command == "help" ? args[1] : "");
    if (text.empty()) throw UsageError("no command '" + args[1] + "'");
    std::cout << text;
    return kExitSuccess;
  }
  if (command == "--version") {
    std::cout << "qv " << QV_TOOL_VERSION << "\n";
    return kExitSuccess;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "run") return run_command(rest);
  if (command == "compile") return compile_command(rest);
  if (command == "check") return check_command(rest);
  if (command == "debug") return debug_command(rest);
  if (command == "list") return list_command(rest);
  if (command == "vars") return vars_command(rest);
  if (command == "get") return get_command(rest);
  if (command == "set") return set_command(rest);
  throw UsageError("no command '" + command + "'");
}

}  // namespace

}  // namespace qvtool

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qvtool::prepare_standard_streams();
  qvtool::catch_stop_signals();
  qvtool::note_inherited_descriptors();
  int exit_code = qvtool::kExitProgramError;
  try {
    exit_code = qvtool::dispatch(args);
  } catch (const qvtool::UsageError& e) {
    std::cerr << "qv: " << e.what() << "\nTry 'qv --help'.\n";
    exit_code = qvtool::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "qv: error: " << e.what() << "\n";
  }
  // Everything is cleaned up by now; a stop signal ends the tool as it
  // would have without its handler.
  if (const int signal = qvtool::stop_signal()) qvtool::end_by_signal(signal);
  return exit_code;
}
