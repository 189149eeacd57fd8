// qv run as a user meets it: the command stream, stores across runs, --set
// and --show, --exec with RC, the step budget, the trace, and how compile
// and run-time errors are reported.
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

TEST_F(RunTest, NamedStoreCarriesVariablesToTheNextRunAndATemporaryOneDoesNot) {
  write("first.qv", "BEGIN\nA := 5\nEND\n");
  write("second.qv", "BEGIN\nIF (A = 5) THEN\nRUN SEEN\nENDIF\nEND\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "first.qv"}).exit_code, 0);
  ToolResult second = qv({"run", "--store", "s.qvs", "second.qv"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "SEEN\n");

  ASSERT_EQ(qv({"run", "first.qv"}).exit_code, 0);
  ToolResult fresh = qv({"run", "second.qv"});
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_NE(fresh.err.find("no variable of that name exists: A (status 1)"), std::string::npos) << fresh.err;
}

TEST_F(RunTest, SetGivesTheProgramValuesAndShowPrintsThemAfterwards) {
  write("p.qv", "BEGIN\nM := N * 2\nH := R + 1\nEND\n");
  ToolResult r = qv({"run", "p.qv", "--set", "N=21", "--set", "R=1.5", "--set", "T='a b'", "--show", "M",
                     "--show", "H", "--show", "T", "--show", "N"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "M = 42\nH = 2.5\nT = 'a b'\nN = 21\n");
}

TEST_F(RunTest, ShowOfAMissingVariableIsAnError) {
  write("p.qv", "BEGIN\nEND\n");
  ToolResult r = qv({"run", "p.qv", "--show", "NOPE"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("NOPE"), std::string::npos);
}

TEST_F(RunTest, ExecRunsCommandsWithoutTheLanguagesApostrophesAndSetsRc) {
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
  EXPECT_EQ(exec.out, "hi there\nthree\n");
  // Without --exec nothing runs: the texts come out as the library gave them.
  ToolResult plain = qv({"run", "p.qv", "--set", "RC=3"});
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
  ToolResult short_budget = qv({"run", "--max-steps", "21", example("count.qv")});
  EXPECT_EQ(short_budget.exit_code, 1);
  EXPECT_EQ(short_budget.out, "'say two'\n");
}

TEST_F(RunTest, TraceWritesEveryRecordExecutedInOrder) {
  ToolResult r = qv({"run", "--trace", example("count.qv")});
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
  EXPECT_NE(qv({"run", "--trace", "fails.qv"}).err.find("trace: 7 ZU: X = [R 0:integer /]\nfails.qv:6: error: record 7"),
            std::string::npos);
}

struct CompileErrorCase {
  const char* source;
  const char* expected;  // the start of the message after the file name
};

TEST_F(RunTest, CompileErrorsNameFileAndLine) {
  const CompileErrorCase cases[] = {
      {"BEGIN\nX = 1 +\nEND\n", ":2: error: faulty assignment (status 18)"},
      {"BEGIN\n\nIF (A) THEN\nENDIF\nEND\n", ":3: error: faulty IF statement or condition (status 14)"},
      {"X = 1\nBEGIN\nEND\n", ":1: error: only comments and declarations may come before the first BEGIN (status 44)"},
      {"BEGIN\nX = 1\n", ":2: error: the source ends while a BEGIN, IF or WHILE is still open (status 29)"},
      {"BEGIN\nENDDO\nEND\n", ":2: error: ENDDO without a matching WHILE (status 33)"},
      {"BEGIN\nEND\nX = 1\n", ":3: error: the program does not end with END (status 45)"},
      {"BEGIN\n\nX = 1 &\n", ":3: error: the source ends inside a continued statement (status 21)"},
      {"BEGIN\nX = 1 &\n+ 1 &\n+ 1 &\n+ 1 &\n+ 1 &\n+ 1\nEND\n", ":2: error: a statement spans more than 5 lines (status 20)"},
  };
  for (const CompileErrorCase& c : cases) {
    write("bad.qv", c.source);
    ToolResult r = qv({"run", "bad.qv"});
    EXPECT_EQ(r.exit_code, 1) << c.source;
    EXPECT_EQ(r.err, std::string("bad.qv") + c.expected + "\n") << c.source;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(RunTest, RunTimeErrorsNameRecordMessageAndLine) {
  write("err.qv", "# divides by zero in a loop\nBEGIN\nI = 0\nWHILE (I < 3) DO\n  I = I + 1\n  J = 6 / &\n    (I - 2)\nENDDO\nEND\n");
  ToolResult r = qv({"run", "err.qv"});
  EXPECT_EQ(r.exit_code, 1);
  // A continued statement is reported at its first line.
  EXPECT_EQ(r.err, "err.qv:6: error: record 6: division by zero (status 11)\n 6 |   J = 6 / &\n   | \n");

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
  EXPECT_EQ(std::filesystem::file_size(path("count.qvi")), 12u * 800u);
  ToolResult listing = qv({"list", "count.qvi"});
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.out.find("  12  PE: end of program\n"), std::string::npos);
}

TEST_F(RunTest, MissingProgramIsAnErrorNotAUsageError) {
  ToolResult r = qv({"run", "nothing-here.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("nothing-here.qv"), std::string::npos);
}

}  // namespace
}  // namespace qvtest
