// qv: run programs of the command language, and look inside the files they
// leave. A host of the qv library like any other: it uses the C interface
// and its C++ wrapper only.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "colour_output.h"
#include "commands.h"
#include "shell_command.h"
#include "signals.h"
#include "suggestions.h"
#include "terminal.h"

#ifndef QV_TOOL_VERSION
// Applies only when the build defines no version itself; "qv --version" then prints "qv unknown".
#define QV_TOOL_VERSION "unknown"
#endif

namespace qvtool {

// Returns the usage text of one command, or the tool's own text for an empty name. A name with no
// branch here yields an empty string, which dispatch takes as the sign of an unknown command, so a
// new command needs a text here before "qv help NAME" accepts it.
std::string help_text(const std::string& command) {
  if (command.empty())
    return "Usage: qv COMMAND [OPTIONS] ...\n"
           "       qv                 a prompt that runs statements as they are typed\n"
           "Run programs of the qv command language and look inside their files.\n"
           "\n"
           "Commands:\n"
           "  repl               the prompt (what qv alone starts); qv repl --help tells more\n"
           "  run PROGRAM        compile and run a program, printing its commands\n"
           "  compile PROGRAM    compile a program into an intermediate file\n"
           "  check PROGRAM...   print the warnings and the compile error of programs\n"
           "  debug PROGRAM      run a program statement by statement, with breakpoints\n"
           "  list FILE          show an intermediate file (or a program) record by record\n"
           "  vars STORE         list the variables of a store file\n"
           "  get STORE NAME     print one variable of a store file\n"
           "  set STORE NAME VALUE  set one variable of a store file\n"
           "  fmt FILE...        put programs into the canonical layout (--check: only say)\n"
           "  lsp                a language server for editors, on standard input and output\n"
           "\n"
           "  qv COMMAND --help  help for one command\n"
           "  qv --version       the tool's version (also after any command)\n"
           "\n"
           "Options of every command: --color=auto|always|never, colours in the messages (auto: on a\n"
           "terminal, unless NO_COLOR is set). The commands that compile (run, compile, check, debug,\n"
           "repl) take the warning controls -Wname, -Wno-name, -Werror, -Werror=name, -Wall and -w;\n"
           "the name of each warning is shown after it, as in [-Wtabs].\n"
           "\n"
           "Exit status: 0 success, 1 an error of the program or its files, 2 a wrong command line.\n";
  if (command == "repl") return repl_help();
  // This text is put together at run time because it names the shell that --exec really uses. The
  // leading std::string makes + join strings rather than pointers, and shell_invocation() returns
  // a view, which is copied into a string before it can be joined.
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
           "  --max-steps N      stop with an error once N records have been executed (0, the\n"
           "                     default: no limit)\n"
           "  --trace            write each statement executed to standard error, as\n"
           "                     FILE:LINE: its source text, with the values it read and wrote\n"
           "  --trace=records    write each record executed instead (number, tag and items)\n"
           "  -w                 print no warnings about the program\n"
           "  -Wname, -Wno-name  turn the warning [-Wname] on or off; -Wall turns every one on\n"
           "  -Werror[=name]     take every warning (or that one) as an error: exit status 1\n"
           "  --warnings-as-errors  the same as -Werror\n"
           "  --diagnostics-format=json  print the warnings and errors as one JSON array on\n"
           "                     standard error, for editors and CI (text is the default)\n"
           "\n"
           "Exit status: 0 when the program reached its end (whatever its commands returned: it sees\n"
           "them in RC), 1 for a compile or run-time error or a stop, the failing command's status\n"
           "with --stop-on-failure, 2 for a wrong command line; a run ended by a signal ends qv by\n"
           "the same signal (130 in the shell for Ctrl-C).\n";
  if (command == "debug") return debug_help_text();
  if (command == "fmt") return format_help_text();
  if (command == "lsp") return lsp_help_text();
  if (command == "compile")
    return "Usage: qv compile PROGRAM [-o FILE] [-w] [-Wname ...] [--warnings-as-errors]\n"
           "                  [--diagnostics-format=json]\n"
           "Compile PROGRAM into an intermediate file: FILE, or PROGRAM with the extension .qvi.\n"
           "Warnings about the program are printed first (-w: none; -Wno-name: not that one;\n"
           "-Werror or --warnings-as-errors: they fail); --diagnostics-format=json prints them and\n"
           "the error as one JSON array. The file is written under a hidden name beside FILE and\n"
           "takes its name only when the compile succeeds: after a failure there is no output, and\n"
           "an existing FILE is as it was.\n";
  if (command == "check")
    return "Usage: qv check PROGRAM... [-w] [-Wname ...] [--diagnostics-format=json]\n"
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
  // Not an error at this point: the caller knows the name as it was typed and can add a suggestion
  // to its message.
  return "";
}

namespace {

// The names that set the usage hint and that did_you_mean chooses from. The table runs nothing: a
// new command needs its entry here, a text in help_text and a branch in dispatch. With the entry
// but no branch, a name would be suggested to the user and still end in the "no command" error.
constexpr const char* kCommands[] = {"run", "compile", "check", "debug", "list", "vars", "get", "set", "repl", "fmt", "lsp", "help"};

// The command a usage error's hint names ("qv run --help"), or "" for the
// tool's own.
std::string g_usage_command;

// Whether "--version" stands among the options (before a "--").
bool asks_version(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // Tested first, so the scan ends at the separator: for "run -- --version" the answer is false
    // and the word is left to the command.
    if (a == "--") return false;
    if (a == "--version") return true;
  }
  return false;
}

// Chooses the command and returns its exit status. Failures leave as exceptions, which main turns
// into a message and a status. The vector is taken by value, so main's own copy stays as it was.
int dispatch(std::vector<std::string> args) {
  // Done before anything below can throw, so that main's hint finds the name already set. Only the
  // first argument is compared; when it matches no entry, the name stays empty and the hint falls
  // back to the tool's own help.
  if (!args.empty())
    for (const char* known : kCommands)
      if (args[0] == known) g_usage_command = known;
  const ColourChoice colour = take_colour_option(args);
  // JSON diagnostics stay plain JSON, whatever the colours.
  bool json = false;
  // Both spellings count: "--diagnostics-format=json" as one argument, or the option and "json" as
  // two. For {"check", "a", "--diagnostics-format", "json"} the match comes at i = 2, where
  // args[3] is "json". The test of i + 1 keeps an option that stands last from reading past the
  // end.
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i)
    json = json || args[i] == "--diagnostics-format=json" ||
           (args[i] == "--diagnostics-format" && i + 1 < args.size() && args[i + 1] == "json");
  if (!json && colours_wanted(colour)) colour_standard_error();
  // qv alone: the prompt (without a terminal it reads statements from
  // standard input).
  if (args.empty()) return repl_command({});
  // The return above has dealt with an empty list, so args[0] exists here, and so does the
  // position begin() + 1 used below.
  const std::string command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    // Only the word help takes a command name: "qv help run" prints the text of run, while "qv
    // --help run" prints the tool's own.
    std::string text = help_text(args.size() > 1 && command == "help" ? args[1] : "");
    // The tool's own text is never empty, so an empty one can only come from a name given after
    // help. That is why args[1] can be read here without another size check.
    if (text.empty()) throw UsageError("no command '" + args[1] + "'" + did_you_mean(args[1], kCommands));
    std::cout << text;
    return kExitSuccess;
  }
  if (command == "--version") {
    std::cout << "qv " << QV_TOOL_VERSION << "\n";
    return kExitSuccess;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Answered before the command sees its arguments, so "qv compile --version" needs no PROGRAM.
  // The test of the name keeps an unknown command an error: "qv foo --version" goes on to the
  // throw at the end.
  if (!g_usage_command.empty() && asks_version(rest)) {
    std::cout << "qv " << QV_TOOL_VERSION << "\n";
    return kExitSuccess;
  }
  // Each command gets the arguments after its own name, and its return value becomes the exit
  // status of the tool.
  if (command == "repl") return repl_command(rest);
  if (command == "run") return run_command(rest);
  if (command == "compile") return compile_command(rest);
  if (command == "check") return check_command(rest);
  if (command == "debug") return debug_command(rest);
  if (command == "list") return list_command(rest);
  if (command == "vars") return vars_command(rest);
  if (command == "get") return get_command(rest);
  if (command == "set") return set_command(rest);
  if (command == "fmt") return format_command(rest);
  if (command == "lsp") return lsp_command(rest);
  // No command matched, so g_usage_command is empty and main's hint reads "Try 'qv --help'."
  throw UsageError("no command '" + command + "'" + did_you_mean(command, kCommands));
}

}  // namespace

}  // namespace qvtool

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qvtool::prepare_standard_streams();
  // Installed before any command runs. On POSIX systems a stop signal is from here on only noted,
  // so the work unwinds normally and destructors such as OutputFile's can remove their hidden
  // files.
  qvtool::catch_stop_signals();
  // Must come before the tool opens files of its own. On POSIX systems run_shell_command closes in
  // the child every descriptor that is not on this list: if qv starts with 3 open and later opens
  // 4, a command keeps 3 and loses 4. A file opened before this call would count as inherited and
  // stay open in the commands.
  qvtool::note_inherited_descriptors();
  // The value that stands when dispatch throws, since the assignment below is then never made; the
  // general handler relies on it and sets no status.
  int exit_code = qvtool::kExitProgramError;
  // Handlers are tried in order, so the one for usage errors must stay ahead of the general one.
  try {
    exit_code = qvtool::dispatch(args);
  } catch (const qvtool::UsageError& e) {
    // A mistake in "qv run ..." points to "qv run --help". The word help is treated like no
    // command at all, so "qv help rnu" points to "qv --help".
    const std::string help = qvtool::g_usage_command.empty() || qvtool::g_usage_command == "help"
                                 ? "qv --help"
                                 : "qv " + qvtool::g_usage_command + " --help";
    std::cerr << "qv: " << e.what() << "\nTry '" << help << "'.\n";
    exit_code = qvtool::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "qv: error: " << e.what() << "\n";
  }
  // Everything is cleaned up by now; a stop signal ends the tool as it
  // would have without its handler.
  if (const int signal = qvtool::stop_signal()) qvtool::end_by_signal(signal);
  // Reached only when no stop signal was noted. On POSIX systems end_by_signal does not return: it
  // raises the signal with its default action and, should the process survive that, exits with 128
  // plus the number, 143 for SIGTERM (15). A noted signal therefore outranks the status of the
  // command.
  return exit_code;
}
