// qv run as a user meets it: the command stream, stores across runs, --set
// and --show, --exec with RC, the step budget, the trace, and how compile
// and run-time errors are reported.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <regex>
#include <sstream>

#include "tool_runner.h"

namespace qvtest {
namespace {

using RunTest = ToolTest;

TEST_F(RunTest, PrintsEachCommandOnALineOfItsOwn) {
  ToolResult r = qv({"run", example("count.qv")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "'say two'\n");
  EXPECT_EQ(r.err, "");
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// A compiled program is read record by record as the run needs it: a
// sparse 2 GB file whose first records end the program runs in an address
// space of 256 MB. (AddressSanitizer reserves far more, so the test is
// left out under it.)
TEST_F(RunTest, ACompiledProgramIsReadOneRecordAtATime) {
  write("hi.qv", "BEGIN\nRUN HI\nEND\n");
  ASSERT_EQ(qv({"compile", "hi.qv"}).exit_code, 0);
  std::filesystem::resize_file(path("hi.qvi"), 2'500'000ull * 800);
  ToolResult r = qv({"run", "hi.qvi"}, "", [] {
    const struct rlimit to = {256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &to);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "HI\n");
}
#endif

TEST_F(RunTest, NamedStoreCarriesVariablesToTheNextRunAndATemporaryOneDoesNot) {
  // A is assigned with := so that it outlives the block; a variable made with a plain = inside a
  // block is gone after its END. second.qv reads A without assigning it, so its outcome depends on
  // the store alone.
  write("first.qv", "BEGIN\nA := 5\nEND\n");
  write("second.qv", "BEGIN\nIF (A = 5) THEN\nRUN SEEN\nENDIF\nEND\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "first.qv"}).exit_code, 0);
  ToolResult second = qv({"run", "--store", "s.qvs", "second.qv"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "SEEN\n");

  ASSERT_EQ(qv({"run", "first.qv"}).exit_code, 0);
  // s.qvs still holds A at this point. The failure therefore shows that a run without --store
  // neither picks up that file nor keeps what the previous unnamed run left.
  ToolResult fresh = qv({"run", "second.qv"});
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_NE(fresh.err.find("no variable of that name exists: A (status 1)"), std::string::npos) << fresh.err;
}

TEST_F(RunTest, SetGivesTheProgramValuesAndShowPrintsThemAfterwards) {
  write("p.qv", "BEGIN\nM := N * 2\nH := R + 1\nEND\n");
  // The program turns N=21 into M = 42 and R=1.5 into H = 2.5. The values are printed in the order
  // of the --show options, not in the order they were set. The program never mentions T, which
  // draws a warning, so standard error is not compared here.
  ToolResult r = qv({"run", "p.qv", "--set", "N=21", "--set", "R=1.5", "--set", "T='a b'", "--show", "M",
                     "--show", "H", "--show", "T", "--show", "N"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "M = 42\nH = 2.5\nT = 'a b'\nN = 21\n");
}

TEST_F(RunTest, ShowOfAMissingVariableIsAnError) {
  write("p.qv", "BEGIN\nEND\n");
  // The program itself succeeds; the exit status of 1 comes from the --show that finds nothing.
  ToolResult r = qv({"run", "p.qv", "--show", "NOPE"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("NOPE"), std::string::npos);
}

// A name the store does not hold gets the nearest one it holds, in qv
// run, qv debug and at the prompt alike.
TEST_F(RunTest, AMisspeltVariableGetsTheNearestName) {
  write("typo.qv", "BEGIN\nCOUNT = 1\nX = COUNTT + 1\nEND\n");
  const std::string told = "no variable of that name exists: COUNTT (did you mean COUNT?) (status 1)\n";
  EXPECT_NE(qv({"run", "typo.qv"}).err.find(told), std::string::npos);
  EXPECT_NE(qv({"debug", "typo.qv"}, "continue\n").err.find(told), std::string::npos);
  EXPECT_NE(qv({}, "COUNT = 1\nX = COUNTT + 1\n").err.find(told), std::string::npos);
}

// What the user did wrong is said: the case of a name, a block variable
// released at END, a near name; nothing of it goes to standard output.
TEST_F(RunTest, ShowSaysWhyAVariableIsMissing) {
  write("lower.qv", "DIMI4 N(3)\nBEGIN\nCOUNT := 1\ni = 1\nEND\n");
  const std::pair<const char*, const char*> cases[] = {
      {"i", "qv: error: --show i: no variable of that name exists (the program's names are upper case: I); I was a "
            "block variable of the program, released at the END of its block (create it with I := ... to keep it)\n"},
      {"count", "qv: error: --show count: no variable of that name exists (the program's names are upper case: "
                "COUNT)\n"},
      {"COUNTT", "qv: error: --show COUNTT: no variable of that name exists (did you mean COUNT?)\n"},
      {"N(5)", "qv: error: --show N(5): the index is below 1 or beyond the array's dimension\n"},
  };
  for (const auto& [name, err] : cases) {
    ToolResult r = qv({"run", "lower.qv", "--show", name});
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, err);
  }
}

TEST_F(RunTest, ExecRunsCommandsWithoutTheLanguagesApostrophesAndSetsRc) {
  // The command 'exit 3' does not end the run but leaves 3 in RC, where the IF reads it before
  // 'echo three' can change it. The three blanks in the first command tell whether a shell has
  // split the words.
  write("p.qv",
        "BEGIN\n"
        "RUN 'echo hi   there'\n"
        "RUN 'exit 3'\n"
        "IF (RC = 3) THEN\n"
        "RUN 'echo three'\n"
        "ENDIF\n"
        "END\n");
  ToolResult exec = qv({"run", "--exec", "p.qv"});
  EXPECT_EQ(exec.exit_code, 0) << exec.err;
#ifdef _WIN32
  EXPECT_EQ(exec.out, "hi   there\nthree\n");  // cmd.exe's echo keeps the blanks
#else
  EXPECT_EQ(exec.out, "hi there\nthree\n");
#endif
  // Without --exec nothing runs: the texts come out as the library gave them.
  ToolResult plain = qv({"run", "p.qv", "--set", "RC=3"});
  // No command runs here, so nothing would give RC a value. It is set to 3 by hand; otherwise the
  // IF would stop at an unknown variable.
  EXPECT_EQ(plain.out, "'echo hi   there'\n'exit 3'\n'echo three'\n");
}

TEST_F(RunTest, MaxStepsStopsARunawayLoopWithItsLine) {
  write("loop.qv", "BEGIN\nI = 0\nWHILE (I < 1) DO\nJ = 1\nENDDO\nEND\n");
  ToolResult r = qv({"run", "--max-steps", "100", "loop.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(std::regex_search(r.err, std::regex("^loop\\.qv:[345]: error: record [3-6]: stopped after 100 records")))
      << r.err;
}

TEST_F(RunTest, MaxStepsLetsAProgramWithinItsBudgetFinish) {
  // The count-to-three program executes 22 records.
  EXPECT_EQ(qv({"run", "--max-steps", "22", example("count.qv")}).exit_code, 0);
  // One step less leaves out record 12, the end of the program. The command has been printed by
  // then, yet the run still counts as stopped. Together with the call above this fixes the limit:
  // a budget equal to the number of records is enough.
  ToolResult short_budget = qv({"run", "--max-steps", "21", example("count.qv")});
  EXPECT_EQ(short_budget.exit_code, 1);
  EXPECT_EQ(short_budget.out, "'say two'\n");
}

TEST_F(RunTest, TraceWritesEveryRecordExecutedInOrder) {
  ToolResult r = qv({"run", "--trace=records", example("count.qv")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "'say two'\n");
  std::vector<int> order;
  std::istringstream lines(r.err);
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("trace: ", 0), 0u) << line;
    order.push_back(std::stoi(line.substr(7)));
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 10, 4, 6, 7, 9, 10, 4, 6, 7, 8, 10, 4, 5, 11, 12}));
  EXPECT_NE(r.err.find("trace: 4 WH: while I < 3:integer\n"), std::string::npos);
}

// --trace: each statement as FILE:LINE: its text, with the values of the
// names on its line, and how the statement changed them.
TEST_F(RunTest, TraceShowsEachStatementWithTheValuesItReadAndWrote) {
  write("t.qv",
        "DIMI4 N(2)\n"
        "BEGIN\n"
        "I = 4\n"
        "I = I + 1\n"
        "N(2) = I * 10\n"
        "IF (I = 5) THEN\n"
        "  RUN 'five'\n"
        "ENDIF\n"
        "T = 'a b'\n"
        "END\n");
  ToolResult r = qv({"run", "--trace", "t.qv"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "'five'\n");
  EXPECT_EQ(r.err,
            "t.qv:1: DIMI4 N(2)   [N: (none) -> [undefined, undefined]]\n"
            "t.qv:2: BEGIN\n"
            "t.qv:3: I = 4   [I: (none) -> 4]\n"
            "t.qv:4: I = I + 1   [I: 4 -> 5]\n"
            "t.qv:5: N(2) = I * 10   [N(2): undefined -> 50, I: 5]\n"
            "t.qv:6: IF (I = 5) THEN   [I: 5]\n"
            "t.qv:7: RUN 'five'\n"
            "t.qv:9: T = 'a b'   [T: (none) -> 'a b']\n"
            "t.qv:10: END\n");
  // A failing statement is the last one traced, with the values it read.
  write("fails.qv", "BEGIN\nR = 2\nX = R / 0\nEND\n");
  ToolResult fails = qv({"run", "--trace", "fails.qv"});
  EXPECT_NE(fails.err.find("fails.qv:3: X = R / 0   [R: 2]\nfails.qv:3:7: error: "), std::string::npos) << fails.err;
  EXPECT_EQ(qv({"run", "--trace=lines", "t.qv"}).exit_code, 2);
}

// Counting and tracing run the program one record per call of the
// interpreter; it must behave as a plain run does, also with empty bodies,
// empty commands, nested loops and a run-time error.
TEST_F(RunTest, RecordByRecordRunBehavesLikeThePlainRun) {
  write("shapes.qv",
        "BEGIN\n"
        "I = 0\n"
        "IF (I = 0) THEN\n"
        "ENDIF\n"
        "IF (I = 1) THEN\n"
        "ENDIF\n"
        "RUN\n"
        "WHILE (I < 2) DO\n"
        "  J = 0\n"
        "  WHILE (J < I) DO\n"
        "    J = J + 1\n"
        "    RUN INNER\n"
        "  ENDDO\n"
        "  I = I + 1\n"
        "  RUN OUTER\n"
        "ENDDO\n"
        "WHILE (I < 0) DO\n"
        "ENDDO\n"
        "R := 2\n"
        "END\n");
  write("fails.qv", "BEGIN\nR := 1\nWHILE (R < 3) DO\nR := R + 1\nENDDO\nX = R / 0\nEND\n");
  for (const std::string& program : {path("shapes.qv"), path("fails.qv"), example("count.qv"),
                                     example("arithmetic.qv"), example("retry.qv")}) {
    ToolResult plain = qv({"run", program, "--show", "R"});
    ToolResult stepped = qv({"run", "--trace", "--max-steps", "100000", program, "--show", "R"});
    EXPECT_EQ(plain.out, stepped.out) << program;
    EXPECT_EQ(plain.exit_code, stepped.exit_code) << program;
    // The trace comes first, then the same error report.
    ASSERT_GE(stepped.err.size(), plain.err.size()) << program;
    EXPECT_EQ(stepped.err.substr(stepped.err.size() - plain.err.size()), plain.err) << program;
  }
  EXPECT_EQ(qv({"run", "shapes.qv", "--show", "R"}).out, "\nOUTER\nINNER\nOUTER\nR = 2\n");
  // The failing record is the last one traced.
  EXPECT_NE(qv({"run", "--trace=records", "fails.qv"}).err.find("trace: 7 ZU: X = [R 0:integer /]\nfails.qv:6:7: error: record 7"),
            std::string::npos);
}

struct CompileErrorCase {
  const char* source;
  const char* expected;  // the first line of the message after the file name
};

// Each error names the line and column of the statement that caused it,
// with a reason, and shows the line with a caret.
TEST_F(RunTest, CompileErrorsNameFileLineAndColumn) {
  // Lines and columns count from 1, and the column points at the faulty part: in "X = 1 +" the
  // operator stands in column 7. In the WHILE case column 17 is the DO inside 'DONE'. Errors that
  // show only later are reported where the construct starts: an unclosed BEGIN at 1:1, a statement
  // of six lines at its first. Many reasons share one status, such as 18 for faulty assignments,
  // so the reason text is what tells them apart.
  const CompileErrorCase cases[] = {
      {"BEGIN\nX = 1 +\nEND\n", ":2:7: error: faulty assignment: the expression ends after the operator '+' (status 18)"},
      {"BEGIN\nX := 1E50\nEND\n",
       ":2:6: error: faulty assignment: 1E50 is beyond the largest 4-byte real (about 3.4E38); a double is written "
       "with D, as in 1D50 (status 18)"},
      {"BEGIN\nX = 2147483648\nEND\n",
       ":2:5: error: faulty assignment: 2147483648 lies outside the integers of 4 bytes (-2147483648 to 2147483647) "
       "(status 18)"},
      {"BEGIN\nX = 12345678901234\nEND\n",
       ":2:5: error: faulty assignment: the integer 12345678901234 has more than 11 characters (status 18)"},
      {"BEGIN\nX = 2 * -5\nEND\n",
       ":2:9: error: faulty assignment: a sign after an operator is written in parentheses, as in 2*(-5) (status 18)"},
      {"BEGIN\n  X = (A + B\nEND\n", ":2:7: error: faulty assignment: '(' is never closed (status 18)"},
      {"BEGIN\nX(I) = 1\nEND\n",
       ":2:1: error: faulty assignment: the target X(I) is no name or element (a name, or a name with a digit index "
       "such as A(3)) (status 18)"},
      {"BEGIN\nX = 'AB' + 1\nEND\n", ":2:10: error: faulty assignment: text after the character constant (status 18)"},
      {"BEGIN\n\nIF (A) THEN\nENDIF\nEND\n",
       ":3:5: error: faulty IF statement or condition: no comparison: a condition compares two operands with =, <>, "
       "<, <=, > or >= (status 14)"},
      {"BEGIN\nIF (A = 1) THEN X\nENDIF\nEND\n", ":2:17: error: faulty IF statement or condition: text after THEN (status 14)"},
      {"BEGIN\nIF ('A' = 1) THEN\nENDIF\nEND\n",
       ":2:5: error: faulty IF statement or condition: a character constant is compared with an arithmetic "
       "expression (status 14)"},
      {"BEGIN\nWHILE (NAME <> 'DONE') DO\nENDDO\nEND\n",
       ":2:17: error: faulty WHILE statement or condition: the first DO (inside a character constant) ends the "
       "condition, and no ')' stands before it (status 16)"},
      {"DIMI4 A\nBEGIN\nEND\n", ":1:8: error: faulty declaration: the array needs its dimension, as in A(10) (status 36)"},
      {"BEGIN\n\tX = 1\nEND\n",
       ":2:1: error: faulty assignment: it begins with a tab, which the compiler takes for a character, not for a "
       "blank (status 18)"},
      {"BEGIN\nhello\nEND\n",
       ":2:1: error: statement of no known kind: it is no statement of the language, and no assignment (it has no "
       "'=') (status 34)"},
      {"X = 1\nBEGIN\nEND\n", ":1:1: error: only comments and declarations may come before the first BEGIN (status 44)"},
      {"BEGIN\nX = 1\n", ":1:1: error: this BEGIN has no END: the source ends while it is open (status 29)"},
      {"BEGIN\nENDDO\nEND\n", ":2:1: error: ENDDO without a matching WHILE (status 33)"},
      {"BEGIN\nEND\nX = 1\n", ":3:1: error: the program does not end with END: only blank lines may follow the last END (status 45)"},
      {"# only a comment\n", ":1:1: error: the program does not end with END: the source holds no BEGIN ... END block (status 45)"},
      {"BEGIN\n\nX = 1 &\n", ":3:7: error: the source ends inside a continued statement: this line ends in '&' (status 21)"},
      {"BEGIN\nX = 1 &\n+ 1 &\n+ 1 &\n+ 1 &\n+ 1 &\n+ 1\nEND\n",
       ":2:1: error: a statement spans more than 5 lines: this one goes on past its fifth line (status 20)"},
  };
  for (const CompileErrorCase& c : cases) {
    write("bad.qv", c.source);
    ToolResult r = qv({"run", "-w", "bad.qv"});
    EXPECT_EQ(r.exit_code, 1) << c.source;
    // Only the first line is compared, not the source line and caret below it. If standard error
    // is empty, npos + 1 wraps to 0 and the empty text simply fails the comparison.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string("bad.qv") + c.expected + "\n") << c.source;
    // A program that does not compile must not start, so no command may have been printed.
    EXPECT_EQ(r.out, "");
  }
}

// A block left open is reported at the IF or WHILE that opened it, with a
// note at the statement where the compiler found it open.
TEST_F(RunTest, ABlockLeftOpenIsReportedAtItsOpeningStatement) {
  write("open.qv", "BEGIN\nI = 0\n  IF (I = 0) THEN\n  I = 1\nEND\n");
  ToolResult r = qv({"compile", "open.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "open.qv:3:3: error: this IF has no ENDIF: END on line 5 comes while it is open (status 31)\n"
            " 3 |   IF (I = 0) THEN\n"
            "   |   ^\n"
            "open.qv:5:1: note: END is here\n"
            " 5 | END\n"
            "   | ^\n");
  // Here a closing word of the wrong kind meets the open block. This check and the next compare
  // just the start of the message, since rfind with position 0 matches only there.
  write("while.qv", "BEGIN\nWHILE (I < 3) DO\nENDIF\nEND\n");
  EXPECT_EQ(qv({"compile", "while.qv"}).err.rfind(
                "while.qv:2:1: error: this WHILE has no ENDDO: ENDIF on line 3 comes while it is open (status 32)\n", 0),
            0u);
  // Both the BEGIN and the IF are open when the source ends; the inner one is reported.
  write("end.qv", "BEGIN\nIF (I < 3) THEN\n");
  EXPECT_EQ(qv({"compile", "end.qv"}).err.rfind(
                "end.qv:2:1: error: this IF has no ENDIF: the source ends while it is open (status 29)\n", 0),
            0u);
}

TEST_F(RunTest, RunTimeErrorsNameRecordMessageAndLine) {
  write("err.qv", "# divides by zero in a loop\nBEGIN\nI = 0\nWHILE (I < 3) DO\n  I = I + 1\n  J = 6 / &\n    (I - 2)\nENDDO\nEND\n");
  ToolResult r = qv({"run", "err.qv"});
  EXPECT_EQ(r.exit_code, 1);
  // A continued statement is reported at its first line.
  EXPECT_EQ(r.err, "err.qv:6:9: error: record 6: division by zero (status 11)\n 6 |   J = 6 / &\n   |         ^\n");

  write("cond.qv", "BEGIN\nS = 'TEXT'\nIF (S = 1) THEN\nENDIF\nEND\n");
  r = qv({"run", "cond.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "cond.qv:3:5: error: record 3: a text is compared with a number: S (status 50)\n"
            " 3 | IF (S = 1) THEN\n"
            "   |     ^\n");
}

TEST_F(RunTest, KeepLeavesTheIntermediateFile) {
  ASSERT_EQ(qv({"run", "--keep", "count.qvi", example("count.qv")}).exit_code, 0);
  // The file is nothing but records of 800 bytes each, one for each of the 12 lines that qv list
  // prints for this program.
  EXPECT_EQ(std::filesystem::file_size(path("count.qvi")), 12u * 800u);
  ToolResult listing = qv({"list", "count.qvi"});
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.out.find("  12  PE: end of program\n"), std::string::npos);
}

TEST_F(RunTest, RunsACompiledProgramToldByItsContentNotItsName) {
  ASSERT_EQ(qv({"compile", example("count.qv"), "-o", "count.bin"}).exit_code, 0);
  const std::string compiled = read(path("count.bin"));
  // Both ways in are tried: a file whose ending says nothing about its content, and standard
  // input, which has no name to go by. Both runs are finished before the loop body checks the
  // first.
  for (const ToolResult& r : {qv({"run", "count.bin"}), qv({"run", "-"}, compiled)}) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "'say two'\n");
  }
  // Keeping what is compiled already says so.
  EXPECT_EQ(qv({"run", "--keep", "again.qvi", "count.bin"}).exit_code, 2);
}

// An empty err also means that the run must succeed. As the text is compared as a prefix, such a
// case accepts anything on standard error; out is compared in full.
struct ProgramFrom {
  std::vector<std::string> args;
  std::string input;
  const char* out;
  const char* err;  // the start of standard error
};

TEST_F(RunTest, TakesTheProgramFromStandardInputOrTheCommandLine) {
  const std::string count = read(example("count.qv"));
  const ProgramFrom cases[] = {
      {{"run", "-"}, count, "'say two'\n", ""},
      {{"run", "-e", "X := 6 * 7", "--show", "X"}, "", "X = 42\n", ""},
      {{"run", "-e", "RUN 'one'", "-e", "RUN 'two'"}, "", "'one'\n'two'\n", ""},
      {{"run", "-e", "DIMI4 A(1)\nBEGIN\nA(1) := 3\nEND", "--show", "A"}, "", "A = [3]\n", ""},
      {{"run", "-"}, "BEGIN\nX = 1 +\nEND\n", "", "<stdin>:2:7: error: faulty assignment: the expression ends after the operator '+' (status 18)"},
      {{"run", "-e", "X = 1 / 0"}, "", "", "-e:2:7: error: record 2: division by zero (status 11)"},
  };
  for (const ProgramFrom& c : cases) {
    ToolResult r = qv(c.args, c.input);
    EXPECT_EQ(r.exit_code, std::string(c.err).empty() ? 0 : 1) << c.args[1] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args[1] << ": " << r.err;
  }
}

// Standard input named as a file, read once as it comes.
TEST_F(RunTest, TakesTheProgramFromStandardInputByName) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/stdin, which Windows does not have ('-' names standard input there as well)";
#else
  // Unlike "-", this name goes in as an ordinary path. Where it leads to a pipe, what has been
  // read once cannot be read again.
  ToolResult r = qv({"run", "/dev/stdin"}, read(example("count.qv")));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "'say two'\n");
#endif
}

TEST_F(RunTest, StopOnFailureEndsTheRunWithTheFailingCommandsStatus) {
  write("p.qv", "BEGIN\nRUN 'echo one'\nRUN 'exit 3'\nRUN 'echo after'\nEND\n");
  // By default a failing command does not affect the result: the next one runs and the exit status
  // is 0.
  ToolResult going_on = qv({"run", "--exec", "p.qv"});
  EXPECT_EQ(going_on.exit_code, 0);
  EXPECT_EQ(going_on.out, "one\nafter\n");
  ToolResult stopped = qv({"run", "--exec", "--stop-on-failure", "p.qv"});
  // The exit status is the command's own, 3, and not the 1 of a run-time error. Output from before
  // the failure stays, and 'echo after' is never reached.
  EXPECT_EQ(stopped.exit_code, 3);
  EXPECT_EQ(stopped.out, "one\n");
  EXPECT_EQ(stopped.err, "p.qv:3: error: record 3: the command exited with status 3 (--stop-on-failure)\n 3 | RUN 'exit 3'\n");
}

TEST_F(RunTest, SetAndInitWarnAboutANameTheProgramNeverMentions) {
  // K occurs only inside the text of a RUN, which does not count as a mention of the name. N is
  // used, so --set N=4 draws no warning and gives M = 8.
  write("p.qv", "DIMI4 A(2)\nBEGIN\nM := N * 2\nRUN 'K is not a name here'\nEND\n");
  ToolResult r = qv({"run", "p.qv", "--set", "n=3", "--set", "N=4", "--init", "K=1", "--show", "M"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "'K is not a name here'\nM = 8\n");
  // Names are told apart by case, so n does not reach the program's N; the hint in parentheses
  // appears because the upper-case name does occur. The --init warning comes first although --set
  // stands earlier on the command line. Neither warning changes the exit status.
  EXPECT_EQ(r.err,
            "qv: warning: --init K: p.qv never mentions K\n"
            "qv: warning: --set n: p.qv never mentions n (its names are upper case: N)\n");
}

TEST_F(RunTest, MissingProgramIsAnErrorNotAUsageError) {
  ToolResult r = qv({"run", "nothing-here.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("nothing-here.qv"), std::string::npos);
  // The library's status is told with its routine: no exit status.
  EXPECT_NE(r.err.find(" (qvboqu status 2)\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qvtest
