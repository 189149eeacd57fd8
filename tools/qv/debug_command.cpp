// qv debug: run a program statement by statement, with breakpoints, and look
// at its variables on the way.
#include <fstream>
#include <iostream>

#include "cli.h"
#include "commands.h"
#include "compile_report.h"
#include "debugger.h"
#include "file_checks.h"
#include "line_editor.h"
#include "program_files.h"
#include "shell_command.h"
#include "signals.h"
#include "terminal.h"
#include "warning_options.h"

namespace qvtool {

// Runs a debugging session: the options and files are checked, the source is compiled into a
// scratch directory, and the records read back from there go to a Debugger. That object then gets
// one command line at a time until it returns false or the input ends. Commands come from a
// terminal, from redirected standard input or from a file, and this choice also settles prompting,
// history and whether an empty line repeats. Usage errors are thrown, while other failures before
// the session print a message and give kExitProgramError.
std::string debug_help_text() {
  // The first piece is made a std::string because + cannot join two literals, and the shell's name
  // is put in at run time.
  return std::string("Usage: qv debug PROGRAM [OPTIONS]\n"
         "Compile PROGRAM and run it under control, statement by statement. Commands are read\n"
         "from the terminal (with a prompt), from standard input, or from the file of --commands.\n"
         "\n"
         "  --store FILE       start each run from the variables of FILE (FILE itself is never\n"
         "                     changed: the session works on a copy)\n") +
         "  --set NAME=VALUE   set a variable before each run (repeatable)\n"
         "  --exec             carry out each command with " +
         std::string(shell_invocation()) + ", as qv run --exec does\n"
         "  --commands FILE, -x FILE  read the session's commands from FILE\n"
         "  -w, -Wname, -Wno-name, -Werror=name  the warnings shown at the start, as for qv run\n"
         "\n"
         "Commands (the first letter is enough for most):\n"
         "  break LINE         stop before the statement at LINE (or the first one after it);\n"
         "                     break alone lists the breakpoints\n"
         "  tbreak LINE        the same, deleted once it is hit\n"
         "  delete [N...]      delete breakpoints and watchpoints N, or every breakpoint\n"
         "  step               execute one statement, into the bodies of IF and WHILE\n"
         "  next               execute one statement, over bodies and blocks it opens\n"
         "  continue           run to the next breakpoint or the end\n"
         "  finish             run to the end of the current body or block\n"
         "  until [LINE]       run to a line past the current one (out of a loop), or to LINE\n"
         "  print NAME         print a variable, an array or an element NAME(index)\n"
         "  display NAME       print NAME at every stop; undisplay [N...] stops it\n"
         "  watch NAME         stop when NAME (or NAME(index)) changes, comes or goes\n"
         "  set NAME VALUE     set a variable or element (VALUE as for --set)\n"
         "  vars               list every variable, as qv vars does\n"
         "  info TOPIC         breakpoints, locals (the variables of the current block level),\n"
         "                     display, watchpoints, variables\n"
         "  list [LINE]        show the source around the current line (or LINE); list again\n"
         "                     goes on\n"
         "  where, bt          the current line, record and block level, and the IF, WHILE and\n"
         "                     BEGIN statements it stands in\n"
         "  run                start again from the first record, on a fresh store\n"
         "  quit               end the session (so does the end of the commands, or Ctrl-D)\n"
         "\n"
         "At a terminal the line can be edited, Up and Down go through the history (kept in\n"
         "~/.qv_debug_history), and an empty line repeats the last step, next, continue, finish,\n"
         "until or list. Ctrl-C stops a running program at its next record, and at the prompt\n"
         "gives a new one. Exit status: 1 when the last run stopped at a failing record or the\n"
         "program does not compile, else 0.\n";
}

int debug_command(const std::vector<std::string>& args) {
  Arguments a(args, with_warning_options(
                        {{"--store", true}, {"--set", true}, {"--exec", false}, {"--commands", true}, {"-x", true}}));
  // Asked before the operands are counted, so "qv debug --help" works without a PROGRAM.
  if (a.help()) {
    std::cout << help_text("debug");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "PROGRAM");
  DebugOptions o;
  o.source = a.operands()[0];
  o.store = a.value("--store");
  o.exec = a.has("--exec");
  for (const std::string& set : a.all("--set")) o.sets.push_back(parse_assignment(set));
  std::string commands = a.value("--commands");
  // -x is looked at only when --commands gave no name. Either option given twice is refused by
  // value().
  if (commands.empty()) commands = a.value("-x");
  else if (a.has("-x")) throw UsageError("give --commands or -x, not both");

  // The debugger steps through source lines: it needs the program's text.
  if (std::optional<std::string> problem = not_a_regular_file(o.source)) {
    std::cerr << "qv: error: " << *problem << "\n";
    return kExitProgramError;
  }
  // A compiled program is a regular file too and passes the test above, so it needs a message of
  // its own.
  if (is_program_file(o.source)) {
    std::cerr << "qv: error: " << o.source
              << " is a compiled program; qv debug steps through a program's source lines: give it the source "
                 "file it was compiled from (qv run and qv list take the compiled one)\n";
    return kExitProgramError;
  }
  // Declared outside the if, since in may refer to it until the session ends.
  std::ifstream command_file;
  if (!commands.empty()) {
    // Opened before compiling, so a wrong name is told before any warnings are printed.
    command_file.open(commands);
    if (!command_file) {
      std::cerr << "qv: error: cannot open " << commands << "\n";
      return kExitProgramError;
    }
  }
  std::istream& in = commands.empty() ? std::cin : command_file;
  // With a command file this is false even at a terminal. For "qv debug p < cmds" it is false and
  // commands_on_input is true; with "-x cmds" both are false.
  const bool interactive = commands.empty() && input_is_terminal();
  o.commands_on_input = commands.empty() && !interactive;

  // Declared before the try, so it outlives the debugger, which is given a path inside it.
  ScratchDir scratch;
  const std::string program_path = scratch.file("program.qvi");
  CompileOutcome compiled;
  // The warnings qv run would print, before the session starts.
  if (!compile_reported(o.source, program_path, warning_controls(a), scratch.file("checked.qvi"), compiled))
    return kExitProgramError;
  std::optional<std::vector<ProgramRecord>> program = read_program_file(program_path);
  if (!program) {
    std::cerr << "qv: error: cannot read the compiled program " << program_path << "\n";
    return kExitProgramError;
  }
  // Counted now because the records are moved into the debugger below, and program must not be
  // relied on after that.
  const std::size_t records = program->size();
  try {
    Debugger debugger(o, compiled, std::move(*program), program_path);
    // Set up before the first command, so that Ctrl-C can stop a running program and leave the
    // session going.
    catch_interrupts();
    std::cout << o.source << ": " << records << " records; stopped before the first\n";
    // Shows the starting place through the same path as a typed command; the result is not needed,
    // as nothing has been asked to end.
    debugger.command("where");
    // Only at a terminal does an empty line repeat a step; a blank line in redirected commands or
    // a file must not run the program further.
    debugger.repeat_on_enter(interactive);
    // Redirected standard input goes through the editor as well, with interactive false; the loop
    // in the else branch serves the command file.
    if (commands.empty()) {
      // The history file is named only for a terminal session, so redirected commands are not
      // mixed into it.
      LineEditor editor(interactive, interactive ? history_file_in_home(".qv_debug_history") : "");
      for (;;) {
        std::string line;
        const LineEditor::Outcome read = editor.read("(qv) ", line);
        if (read == LineEditor::Outcome::kEnd) break;
        // An interrupted read drops the line and prompts again; only the end of the input leaves
        // the loop here.
        if (read == LineEditor::Outcome::kInterrupted) continue;
        // Remembered before it is carried out, so a line that ends the session has been handed to
        // the history too.
        editor.remember(line);
        if (!debugger.command(line)) break;
      }
    } else {
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a line of a Windows text file
        if (!debugger.command(line)) break;
      }
    }
    // Ctrl-D leaves the cursor behind the prompt; this keeps the shell's own prompt off that line.
    if (interactive) std::cout << "\n";
    // Leaving the session normally is not enough for success: the debugger's own record of failure
    // decides the exit code.
    return debugger.failed() ? kExitProgramError : kExitSuccess;
  } catch (const qv::Error& e) {
    // A library error that escapes the debugger's construction or one of its commands ends the
    // whole session here.
    std::cerr << "qv: error: " << e.message() << " (" << e.routine() << " status " << e.status() << ")\n";
    return kExitProgramError;
  }
}

}  // namespace qvtool
