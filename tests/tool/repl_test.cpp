// The prompt of qv (qv alone, qv repl): statements from standard input
// without a terminal, and a session at a pseudo-terminal with line
// editing, history and Ctrl-C.
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "pty_session.h"
#endif
#include "tool_runner.h"

namespace qvtest {
namespace {

using ReplTest = ToolTest;

struct Session {
  std::vector<std::string> args;
  const char* input;
  const char* out;
  const char* err;
  int exit_code;
};

TEST_F(ReplTest, StatementsFromStandardInputRunAsTheyCome) {
  write("three.qv", "BEGIN\nRUN 'loaded'\nK := 3\nEND\n");
  const Session cases[] = {
      // What the prompt creates lives on; an IF, WHILE or BEGIN collects
      // lines up to its end.
      {{}, "I = 0\nWHILE (I < 3) DO\n  I = I + 1\n  RUN 'step'\nENDDO\n.show I\n",
       "'step'\n'step'\n'step'\nI = 3\n", "", 0},
      {{"repl"}, "DIMI4 A(2)\nA(2) = 7\nBEGIN\nB = 1\nEND\n.show A\n.show B\n", "A = [undefined, 7]\n",
       "no variable of that name exists: B\n", 0},
      {{}, ".load three.qv\n.show K\n", "'loaded'\nK = 3\n", "", 0},
      // An error is told at the line typed, and the prompt goes on.
      {{}, "X = 1\nY = X / 0\nZ = 2 +\n.show Z\n.show x\n", "",
       "<stdin>:2:7: error: division by zero (status 11)\n"
       " 2 | Y = X / 0\n"
       "   |       ^\n"
       "<stdin>:3:7: error: faulty assignment: the expression ends after the operator '+' (status 18)\n"
       " 3 | Z = 2 +\n"
       "   |       ^\n"
       "no variable of that name exists: Z\n"
       "no variable of that name exists: x (the program's names are upper case: X)\n",
       1},
      // An END that closes nothing is an error, not the start of an entry.
      {{}, "END\nRUN 'after'\n", "'after'\n",
       "<stdin>:1:1: error: END without a matching BEGIN (status 31)\n"
       " 1 | END\n"
       "   | ^\n",
       1},
      {{}, "IF (1 = 1) THEN\nRUN 'never'\n", "",
       "<stdin>:2: error: the input ended inside the statement begun on line 1; it is not run\n", 1},
      {{}, ".shw X\n.frob\n", "", "no command '.shw'; did you mean '.show'?\nno command '.frob'; .help lists them\n", 0},
      {{}, "", "", "", 0},
      {{}, "RUN 'before'\n.quit\nRUN 'after'\n", "'before'\n", "", 0},
  };
  for (const Session& c : cases) {
    ToolResult r = qv(c.args, c.input);
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.input;
  }
}

// Each statement is committed as it completes; one that fails changes
// nothing, also what it assigned before it failed.
TEST_F(ReplTest, EachStatementThatCompletesIsCommittedAndAFailingOneChangesNothing) {
  ToolResult r = qv({"repl", "--store", "s.qvs"}, "N := 1\nN = 2\nBEGIN\nN := 5\nX = 1 / 0\nEND\n");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("division by zero"), std::string::npos) << r.err;
  EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "2\n");
}

TEST_F(ReplTest, StoreKeepsTheVariablesForTheNextSession) {
  ASSERT_EQ(qv({"repl", "--store", "s.qvs"}, "N := 1\nT = 'kept'\n").exit_code, 0);
  ToolResult next = qv({"repl", "--store", "s.qvs"}, "N = N + 1\n.show N\n.show T\n");
  EXPECT_EQ(next.out, "N = 2\nT = 'kept'\n") << next.err;
  EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "2\n");
  // .vars lists them as qv vars does.
  EXPECT_EQ(qv({"repl", "--store", "s.qvs"}, ".vars\n").out, qv({"vars", "s.qvs"}).out);
}

#ifndef _WIN32
// The settings of a session at the terminal: the history in the scratch
// folder, a terminal libedit knows, no colours unless a case asks.
std::vector<std::string> terminal_environment(const std::string& home) {
  return {"HOME=" + home, "TERM=xterm", "NO_COLOR=1"};
}
#endif

TEST_F(ReplTest, AtATerminalItPromptsEditsRemembersAndCtrlCCancels) {
#ifdef _WIN32
  GTEST_SKIP() << "a session at a pseudo-terminal (posix_openpt), which Windows does not have";
#elif !defined(QV_TOOL_LINE_EDITING)
  GTEST_SKIP() << "line editing, which this build of the tool has not (libedit was not found)";
#else
  PtySession session({QV_TOOL_PATH}, dir_, terminal_environment(dir_));
  ASSERT_TRUE(session.started());
  const std::string banner = session.read_until("qv> ");
  EXPECT_NE(banner.find(".help for more, Ctrl-D to end\n"), std::string::npos) << banner;
  session.type("I = 41\n");
  EXPECT_NE(session.read_until("qv> ").find("I = 41\n"), std::string::npos);  // the editor shows what is typed
  session.type("IF (I = 41) THEN\n");
  EXPECT_NE(session.read_until("...> ").find("IF (I = 41) THEN\n"), std::string::npos);
  session.type("I = I + 1\nENDIF\n");
  session.read_until("qv> ");
  // The Up arrow brings back the line before: I = I + 1 once more.
  session.type("\x1b[A\x1b[A\n");
  session.read_until("qv> ");
  session.type(".show I\n");
  const std::string recalled = session.read_until("qv> ");
  EXPECT_NE(recalled.find("I = 43\n"), std::string::npos) << recalled;
  // Ctrl-A goes to the start of the line, Ctrl-E to its end.
  session.type("show I\x01.\x05\n");
  EXPECT_NE(session.read_until("qv> ").find("I = 43\n"), std::string::npos);
  // Ctrl-C cancels the line being typed...
  session.type("I = 1000");
  session.read_until("1000");
  session.type("\x03");
  session.read_until("qv> ");
  session.type(".show I\n");
  EXPECT_NE(session.read_until("qv> ").find("I = 43\n"), std::string::npos);
  // ...and stops a running loop, whose changes are not kept.
  session.type("WHILE (1 = 1) DO\nJ = 1\nENDDO\n");
  session.read_until("ENDDO\n");
  usleep(200 * 1000);
  session.type("\x03");
  const std::string stopped = session.read_until("qv> ");
  EXPECT_NE(stopped.find("interrupted at line "), std::string::npos) << stopped;
  session.type(".show J\n");
  EXPECT_NE(session.read_until("qv> ").find("no variable of that name exists: J"), std::string::npos);
  session.type("\x04");  // Ctrl-D ends the prompt
  EXPECT_EQ(session.wait_exit(), 0) << session.read_until("");
  // The history is the user's alone, and the next session has it.
  struct stat st {};
  ASSERT_EQ(stat(path(".qv_history").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(read(path(".qv_history")).find(".show"), std::string::npos);
  PtySession again({QV_TOOL_PATH, "repl"}, dir_, terminal_environment(dir_));
  again.read_until("qv> ");
  again.type("\x1b[A\n");  // the last line of the session before: .show J
  EXPECT_NE(again.read_until("qv> ").find("no variable of that name exists: J"), std::string::npos);
  again.type(".quit\n");
  EXPECT_EQ(again.wait_exit(), 0);
#endif
}

// Messages on a terminal are in colour, unless NO_COLOR is set or
// --color=never given.
TEST_F(ReplTest, ColoursOnATerminalByDefault) {
#ifdef _WIN32
  GTEST_SKIP() << "a session at a pseudo-terminal (posix_openpt), which Windows does not have";
#else
  write("tab.qv", "BEGIN\n\tX = 1\nEND\n");
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> args;
    bool coloured;
  };
  const Case cases[] = {
      {{"TERM=xterm"}, {QV_TOOL_PATH, "check", "tab.qv"}, true},
      {{"TERM=xterm", "NO_COLOR=1"}, {QV_TOOL_PATH, "check", "tab.qv"}, false},
      {{"TERM=xterm"}, {QV_TOOL_PATH, "check", "--color=never", "tab.qv"}, false},
      {{"TERM=dumb"}, {QV_TOOL_PATH, "check", "tab.qv"}, false},
      {{"TERM=xterm", "NO_COLOR=1"}, {QV_TOOL_PATH, "check", "--color=always", "tab.qv"}, true},
  };
  for (const Case& c : cases) {
    PtySession session(c.args, dir_, c.env);
    ASSERT_TRUE(session.started());
    const std::string shown = session.read_until("]\n");
    EXPECT_EQ(shown.find("\x1b[1;35mwarning:") != std::string::npos, c.coloured) << c.env.back() << shown;
    session.wait_exit();
  }
#endif
}

}  // namespace
}  // namespace qvtest
