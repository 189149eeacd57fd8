// qv debug driven as its users drive it: scripted sessions on standard
// input and from a command file, and a session at a pseudo-terminal.

#include <string>

#ifndef _WIN32
#include <unistd.h>

#include "pty_session.h"
#endif
#include "tool_runner.h"

namespace {

#ifndef _WIN32
using qvtest::PtySession;
#endif
using qvtest::ToolResult;
using qvtest::ToolTest;

// A command that reads all of its standard input and prints it, in the
// shell of the system.
#ifdef _WIN32
constexpr const char* kCopyInput = "more";
#else
// A RUN statement uses this as the greediest possible reader: if it were given the session's
// standard input, it would swallow the debugger commands still waiting there.
constexpr const char* kCopyInput = "cat";
#endif

// Line numbers on the right.
constexpr const char* kLoop =
    "# count to three\n"            // 1
    "DIMI4 N(3)\n"                  // 2
    "BEGIN\n"                       // 3
    "I = 0\n"                       // 4
    "WHILE (I < 3) DO\n"            // 5
    "   I = I + 1\n"                // 6
    "   IF (I = 2) THEN\n"          // 7
    "      N(2) = I * 10\n"         // 8
    "      RUN 'echo two'\n"        // 9
    "   ENDIF\n"                    // 10
    "ENDDO\n"                       // 11
    "TOTAL := N(2) + 3\n"           // 12: N is global, declared before BEGIN
    "END\n";                        // 13

class DebugTest : public ToolTest {};

TEST_F(DebugTest, BreakpointStepIntoTheLoopPrintSetAndContinueToTheEnd) {
  write("loop.qv", kLoop);
  ToolResult r = qv({"debug", "loop.qv"},
                               "break 6\n"
                               "continue\n"
                               "print I\n"
                               "step\n"
                               "step\n"
                               "where\n"
                               "continue\n"
                               "set I 1\n"
                               "step\n"
                               "step\n"
                               "step\n"
                               "print N(2)\n"
                               "delete\n"
                               "continue\n"
                               "print TOTAL\n");
  EXPECT_EQ(r.err, "");
  // Without --exec the RUN statement only prints its command, quotes included, which is why 'echo
  // two' appears rather than two. TOTAL can be printed after the program has ended because := made
  // it global, outside the block that END closed.
  EXPECT_EQ(r.out,
            "loop.qv: 14 records; stopped before the first\n"
            "line 2, record 1, block level 0 (0 records executed)\n"
            "breakpoint 1 at line 6\n"
            "breakpoint 1, line 6: I = I + 1\n"
            "I = 0\n"
            "line 7: IF (I = 2) THEN\n"
            "line 11: ENDDO\n"  // I = 1: the IF's body is skipped
            "line 11, record 11, block level 1 (7 records executed)\n"
            "#0  line 11: ENDDO\n"  // where: the statements it stands in
            "#1  line 3: BEGIN\n"
            "breakpoint 1, line 6: I = I + 1\n"
            "line 7: IF (I = 2) THEN\n"  // I = 2 again: into the body
            "line 8: N(2) = I * 10\n"
            "line 9: RUN 'echo two'\n"
            "N(2) = 20\n"
            "every breakpoint deleted\n"
            "'echo two'\n"
            "the program ended after 24 records\n"
            "TOTAL = 23\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(DebugTest, NextStepsOverBodiesAndBlocks) {
  write("nest.qv",
        "BEGIN\n"                  // 1
        "A = 1\n"                  // 2
        "IF (A = 1) THEN\n"        // 3
        "  B = 2\n"                // 4
        "ENDIF\n"                  // 5
        "BEGIN\n"                  // 6
        "  C = 3\n"                // 7
        "END\n"                    // 8
        "WHILE (A < 3) DO\n"       // 9
        "  A = A + 1\n"            // 10
        "ENDDO\n"                  // 11
        "END\n");                  // 12
  ToolResult r = qv({"debug", "nest.qv", "--commands", write("cmds", "step\nnext\nnext\nnext\nstep\nnext\nnext\nnext\n"
                                                                      "where\nnext\nnext\nnext\nnext\nnext\nnext\n")});
  // The script holds three more 'next' than the program needs. Each is answered with this message,
  // and the session goes on and still exits with 0.
  EXPECT_EQ(r.err, "the program is not running; 'run' starts it again\n"
                   "the program is not running; 'run' starts it again\n"
                   "the program is not running; 'run' starts it again\n");
  EXPECT_EQ(r.out,
            "nest.qv: 14 records; stopped before the first\n"
            "line 1, record 1, block level 0 (0 records executed)\n"
            "line 2: A = 1\n"
            "line 3: IF (A = 1) THEN\n"
            "line 6: BEGIN\n"  // over the IF's body
            "line 8: END\n"    // BEGIN opens a block: next goes past its body
            "line 9: WHILE (A < 3) DO\n"
            "line 11: ENDDO\n"
            "line 9: WHILE (A < 3) DO\n"
            "line 11: ENDDO\n"
            "line 11, record 12, block level 1 (12 records executed)\n"
            "#0  line 11: ENDDO\n"
            "#1  line 1: BEGIN\n"
            "line 9: WHILE (A < 3) DO\n"
            "line 12: END\n"
            "the program ended after 17 records\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(DebugTest, AFailingRecordStopsTheRunAndRunStartsAgain) {
  write("fail.qv", "BEGIN\nDIMI4 A(10)\nK = 2\nX = A(12) + K\nEND\n");
  // 'print K' comes after the failure on purpose: the failed run stays as it was, at block level
  // 1, so its variables can still be looked at. Only going on is refused.
  ToolResult r = qv({"debug", "fail.qv"}, "continue\nwhere\nprint K\nstep\n");
  EXPECT_EQ(r.err,
            "fail.qv:4:5: error: record 4: index 12 outside A(10) (status 7)\n"
            " 4 | X = A(12) + K\n"
            "   |     ^\n"
            "the program is not running; 'run' starts it again\n");
  EXPECT_EQ(r.out,
            "fail.qv: 6 records; stopped before the first\n"
            "line 1, record 1, block level 0 (0 records executed)\n"
            "the run failed at record 4, line 4, block level 1; 'run' starts it again\n"
            "K = 2\n");
  EXPECT_EQ(r.exit_code, 1);  // the last run failed

  // Started again, the run is fresh: the store too.
  r = qv({"debug", "fail.qv"}, "continue\nrun\nprint K\nset A(12) 1\nbreak 4\ncontinue\nquit\n");
  // K was 2 when the run failed. Started again, the program stands before its first record, so K
  // must not exist yet; finding it would mean that the old store was carried over.
  EXPECT_NE(r.out.find("starting again, line 1: BEGIN\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("no variable of that name exists: K\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("set A(12): the index is below 1 or beyond the array's dimension"), std::string::npos);
  EXPECT_NE(r.out.find("breakpoint 1, line 4: X = A(12) + K\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 0);  // stopped at the breakpoint, not failed
}

TEST_F(DebugTest, BreakListVarsAndWrongCommands) {
  write("loop.qv", kLoop);
  // Lines without a place to stop move a breakpoint forward: 10 is the ENDIF and goes to 11, 1 is
  // a comment and goes to 2, and 99 has nothing after it and is refused. After 'delete 1' the
  // other breakpoint keeps its number 2; numbers are not dealt out again.
  ToolResult r = qv({"debug", "loop.qv", "--set", "I=7"},
                               "break 10\nbreak 1\nbreak 99\nbreak x\nbreak\nlist 3\nvars\nfly\ndelete 5\ndelete 1\nbreak\n");
  EXPECT_EQ(r.out,
            "loop.qv: 14 records; stopped before the first\n"
            "line 2, record 1, block level 0 (0 records executed)\n"
            "breakpoint 1 at line 11 (the first statement from line 10)\n"
            "breakpoint 2 at line 2 (the first statement from line 1)\n"
            "breakpoint 1 at line 11\n"
            "breakpoint 2 at line 2\n"
            "     1 | # count to three\n"
            "=>   2 | DIMI4 N(3)\n"
            "     3 | BEGIN\n"
            "     4 | I = 0\n"
            "     5 | WHILE (I < 3) DO\n"
            "     6 |    I = I + 1\n"
            "     7 |    IF (I = 2) THEN\n"
            "block level 0\n"
            "I     integer    scalar        level 0  7\n"
            "breakpoint 2 at line 2\n");
  EXPECT_EQ(r.err,
            "no statement at or after line 99\n"
            "break needs a line number, not 'x'\n"
            "no command 'fly'; 'help' lists them\n"
            "no breakpoint 5\n");
}

TEST_F(DebugTest, TheStoreFileIsNeverChangedAndCommandsDoNotReadTheSession) {
  // COUNT is changed with := so that the step writes to the global that came from the store file.
  // The two RUN statements test different things: the first tries to read input, the second gives
  // an exit code to find in RC.
  write("add.qv", std::string("BEGIN\nCOUNT := COUNT + 1\nRUN '") + kCopyInput + "'\nRUN 'exit 3'\nEND\n");
  ASSERT_EQ(qv({"set", "s.qvs", "COUNT", "5"}).exit_code, 0);
  // The bytes are kept from before the session and compared at the end, since the program really
  // adds to COUNT in between.
  const std::string before = read(path("s.qvs"));
  ToolResult r = qv({"debug", "--exec", "--store", "s.qvs", "add.qv"},
                               "step\nstep\nprint COUNT\nstep\nprint RC\nstep\nprint RC\nrun\nprint COUNT\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "add.qv: 6 records; stopped before the first\n"
            "line 1, record 1, block level 0 (0 records executed)\n"
            "line 2: COUNT := COUNT + 1\n"
            "line 3: RUN '" + std::string(kCopyInput) + "'\n"
            "COUNT = 6\n"
            "line 4: RUN 'exit 3'\n"
            "RC = 0\n"  // the command read nothing: the session's commands stay the session's
            "line 5: END\n"
            "RC = 3\n"
            "starting again, line 1: BEGIN\n"
            "COUNT = 5\n");
  EXPECT_EQ(read(path("s.qvs")), before);
}

TEST_F(DebugTest, CompileErrorsAndUsage) {
  write("bad.qv", "BEGIN\nX = 1 +\nEND\n");
  // The input is empty because the compile error ends the tool before any session could read a
  // command.
  ToolResult r = qv({"debug", "bad.qv"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("bad.qv:2:"), std::string::npos) << r.err;
  EXPECT_EQ(qv({"debug"}).exit_code, 2);
  // Neither file exists here, but the arguments are well formed, so this is a failure with 1 and
  // not a usage error with 2.
  EXPECT_EQ(qv({"debug", "x.qv", "--commands", "missing"}).exit_code, 1);
  ToolResult help = qv({"debug", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("break LINE"), std::string::npos);
}

TEST_F(DebugTest, AtATerminalItPromptsAndCtrlCStopsTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "a session at a pseudo-terminal (posix_openpt), which Windows does not have; a console "
                  "session with Ctrl-C needs a console, which the test run has none of";
#elif !defined(QV_TOOL_LINE_EDITING)
  GTEST_SKIP() << "line editing, which this build of the tool has not (libedit was not found)";
#else
  write("spin.qv", "BEGIN\nI = 0\nWHILE (I < 1) DO\n  J = 1\nENDDO\nEND\n");
  // HOME points into the test's directory, so the history file lands there and not in the user's
  // home. NO_COLOR keeps escape codes out of the text that is compared.
  PtySession session({QV_TOOL_PATH, "debug", "spin.qv"}, dir_, {"HOME=" + dir_, "TERM=xterm", "NO_COLOR=1"});
  ASSERT_TRUE(session.started());
  EXPECT_EQ(session.read_until("(qv) "),
            "spin.qv: 8 records; stopped before the first\n"
            "line 1, record 1, block level 0 (0 records executed)\n"
            "(qv) ");
  // The line editor shows what is typed.
  session.type("break 4\n");
  EXPECT_EQ(session.read_until("(qv) "), "break 4\nbreakpoint 1 at line 4\n(qv) ");
  session.type("continue\n");
  EXPECT_EQ(session.read_until("(qv) "), "continue\nbreakpoint 1, line 4: J = 1\n(qv) ");
  session.type("delete\n");
  EXPECT_EQ(session.read_until("(qv) "), "delete\nevery breakpoint deleted\n(qv) ");
  session.type("continue\n");
  // Waiting for the echo makes sure the line has been taken in before Ctrl-C is sent; the pause
  // after it gives the program time to be running, as the loop prints nothing to wait for.
  session.read_until("continue\n");
  usleep(200 * 1000);  // the loop runs
  // Byte 3 is what a terminal sends for Ctrl-C. The line the program is caught at depends on
  // timing, so the check below leaves the number open.
  session.type("\x03");
  const std::string stopped = session.read_until("(qv) ");
  EXPECT_NE(stopped.find("interrupted, line "), std::string::npos) << stopped;
  session.type("print J\nquit\n");
  EXPECT_EQ(session.read_until("\n\n"), "print J\nJ = 1\n(qv) quit\n\n");
  EXPECT_EQ(session.wait_exit(), 0);
#endif
}

// The habits of other debuggers: backtrace, info, display, watch, finish,
// tbreak, until, a list that goes on, hints for names and commands.
TEST_F(DebugTest, BacktraceInfoDisplayWatchFinishTbreakAndUntil) {
  write("loop.qv", kLoop);
  ToolResult r = qv({"debug", "loop.qv"},
                    "tbreak 8\n"
                    "info breakpoints\n"
                    "continue\n"
                    "info breakpoints\n"
                    "bt\n"
                    "display I\n"
                    "info locals\n"
                    "finish\n"
                    "watch TOTAL\n"
                    "until\n"
                    "continue\n"
                    "info watchpoints\n"
                    "p i\n"
                    "stpe\n"
                    "info frob\n");
  // The watchpoint is number 2 although breakpoint 1 is already gone: both kinds share one count.
  // A display is shown when it is set and again at each later stop, while 'info locals' leaves out
  // N, which belongs to level 0.
  EXPECT_EQ(r.out,
            "loop.qv: 14 records; stopped before the first\n"
            "line 2, record 1, block level 0 (0 records executed)\n"
            "temporary breakpoint 1 at line 8\n"
            "temporary breakpoint 1 at line 8\n"
            "temporary breakpoint 1, line 8: N(2) = I * 10\n"
            "no breakpoints\n"  // hit, and so deleted
            "#0  line 8: N(2) = I * 10\n"
            "#1  line 7: IF (I = 2) THEN\n"
            "#2  line 5: WHILE (I < 3) DO\n"
            "#3  line 3: BEGIN\n"
            "1: I = 2\n"
            "block level 1\n"
            "I     integer    scalar        level 1  2\n"
            "'echo two'\n"
            "line 11: ENDDO\n"  // finish: out of the IF's body
            "1: I = 2\n"
            "watchpoint 2: TOTAL (no such variable yet)\n"
            "line 12: TOTAL := N(2) + 3\n"  // until: past the loop, not back to its WHILE
            "1: I = 3\n"
            "watchpoint 2: TOTAL comes into being: 23\n"
            "line 13: END\n"
            "1: I = 3\n"
            "watchpoint 2: TOTAL = 23\n");
  EXPECT_EQ(r.err,
            "no variable of that name exists: i (the program's names are upper case: I)\n"
            "no command 'stpe'; did you mean 'step'?\n"
            "no info 'frob'; they are breakpoints, locals, display, watchpoints and variables\n");
}

TEST_F(DebugTest, ListGoesOnAndSaysWhereTheProgramEnds) {
  write("loop.qv", kLoop);
  ToolResult r = qv({"debug", "loop.qv"}, "list 1\nlist\nlist\nlist 100\n");
  EXPECT_EQ(r.out,
            "loop.qv: 14 records; stopped before the first\n"
            "line 2, record 1, block level 0 (0 records executed)\n"
            "     1 | # count to three\n"
            "=>   2 | DIMI4 N(3)\n"
            "     3 | BEGIN\n"
            "     4 | I = 0\n"
            "     5 | WHILE (I < 3) DO\n"
            "     6 |    I = I + 1\n"
            "     7 |    IF (I = 2) THEN\n"
            "     8 |       N(2) = I * 10\n"
            "     9 |       RUN 'echo two'\n"
            "    10 |    ENDIF\n"
            "    11 | ENDDO\n"
            "    12 | TOTAL := N(2) + 3\n"
            "    13 | END\n");
  EXPECT_EQ(r.err,
            "line 14 is past the end of loop.qv (13 lines)\n"
            "line 100 is past the end of loop.qv (13 lines)\n");
}

// A failure of an operator is placed under it, as qv run places it.
TEST_F(DebugTest, AFailingOperatorIsShownWhereQvRunShowsIt) {
  write("div.qv", "BEGIN\nR = 2\nX = R / 0\nEND\n");
  // Column 7 is the division sign in "X = R / 0", not the start of the statement at column 1. One
  // string serves both commands, so their messages cannot drift apart unnoticed.
  const std::string told = "div.qv:3:7: error: record 3: division by zero (status 11)\n 3 | X = R / 0\n   |       ^\n";
  EXPECT_EQ(qv({"debug", "div.qv"}, "continue\n").err, told);
  EXPECT_EQ(qv({"run", "div.qv"}).err, told);
}

// The warnings qv run prints are shown before the session starts.
TEST_F(DebugTest, TheCompilesWarningsComeFirst) {
  write("ne.qv", "BEGIN\nI = 0\nIF (I != 1) THEN\nI = 2\nENDIF\nEND\n");
  ToolResult r = qv({"debug", "ne.qv"}, "quit\n");
  // The warning must stand at position 0, ahead of anything the session writes to standard error.
  // Column 7 is the '!' in "IF (I != 1)".
  EXPECT_EQ(r.err.rfind("ne.qv:3:7: warning: '!=' is no operator of the language", 0), 0u) << r.err;
  EXPECT_EQ(qv({"debug", "ne.qv", "-Wno-condition-operator"}, "quit\n").err, "");
  // With -Werror the warning counts as an error, so the exit code is 1 although the only command
  // is 'quit'.
  EXPECT_EQ(qv({"debug", "ne.qv", "-Werror"}, "quit\n").exit_code, 1);
}

TEST_F(DebugTest, AtATerminalEnterRepeatsAndTheHistoryIsKept) {
#ifdef _WIN32
  GTEST_SKIP() << "a session at a pseudo-terminal (posix_openpt), which Windows does not have";
#elif !defined(QV_TOOL_LINE_EDITING)
  GTEST_SKIP() << "line editing, which this build of the tool has not (libedit was not found)";
#else
  write("loop.qv", kLoop);
  PtySession session({QV_TOOL_PATH, "debug", "loop.qv"}, dir_, {"HOME=" + dir_, "TERM=xterm", "NO_COLOR=1"});
  ASSERT_TRUE(session.started());
  session.read_until("(qv) ");
  session.type("step\n");
  EXPECT_EQ(session.read_until("(qv) "), "step\nline 3: BEGIN\n(qv) ");
  session.type("\n");  // Enter: step again
  EXPECT_EQ(session.read_until("(qv) "), "\nline 4: I = 0\n(qv) ");
  session.type("next\n");
  session.read_until("(qv) ");
  session.type("\n");
  EXPECT_EQ(session.read_until("(qv) "), "\nline 11: ENDDO\n(qv) ");  // next again: over the loop's body
  // Ctrl-C at the prompt gives a new one.
  session.type("prin");
  // The half-typed word must have been echoed before Ctrl-C is sent, so that the key finds a line
  // to throw away.
  session.read_until("prin");
  session.type("\x03");
  session.read_until("(qv) ");
  // Up brings back the last line: next.
  session.type("\x1b[A\n");
  EXPECT_NE(session.read_until("(qv) ").find("line 5: WHILE (I < 3) DO\n"), std::string::npos);
  session.type("quit\n");
  EXPECT_EQ(session.wait_exit(), 0);
  // The file is read only after the tool has exited, when the history is sure to have been saved.
  // It is found in the test's directory because HOME was set to it.
  EXPECT_NE(read(path(".qv_debug_history")).find("next"), std::string::npos);
#endif
}

}  // namespace
