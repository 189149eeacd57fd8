// qv: run programs of the command language, and look inside the files they
// leave. A host of the qv library like any other: it uses the C interface
// and its C++ wrapper only.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"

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
    return "Usage: qv run PROGRAM [OPTIONS]\n"
           "Compile PROGRAM and run it. Each RUN command's text is printed on a line of its own.\n"
           "\n"
           "  --exec             carry out each command with /bin/sh -c instead of printing it; the\n"
           "                     language's apostrophes are removed first, and the command's exit\n"
           "                     status is put into the integer variable RC before the program goes on\n"
           "  --store FILE       use the store FILE: an existing one is continued, a missing one is\n"
           "                     created; its variables persist to the next run (without it the store\n"
           "                     is temporary)\n"
           "  --set NAME=VALUE   set a variable before the run (repeatable); VALUE is an integer,\n"
           "                     a real with a decimal point or exponent, or text in apostrophes\n"
           "  --show NAME        print a variable (or NAME(index)) after the run (repeatable)\n"
           "  --keep FILE        keep the compiled intermediate file as FILE\n"
           "  --max-steps N      stop with an error once N records have been executed\n"
           "  --trace            write each record executed to standard error\n";
  if (command == "debug") return debug_help_text();
  if (command == "compile")
    return "Usage: qv compile PROGRAM [-o FILE]\n"
           "Compile PROGRAM into an intermediate file: FILE, or PROGRAM with the extension .qvi.\n";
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
  try {
    return qvtool::dispatch(args);
  } catch (const qvtool::UsageError& e) {
    std::cerr << "qv: " << e.what() << "\nTry 'qv --help'.\n";
    return qvtool::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "qv: error: " << e.what() << "\n";
    return qvtool::kExitProgramError;
  }
}
