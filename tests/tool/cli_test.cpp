// The command line itself: help, version, and usage errors with exit code 2.
#include "tool_runner.h"

namespace qvtest {
namespace {

using CliTest = ToolTest;

// Calling rfind with position 0 can match at the start alone, so a result of 0 means that the
// output begins with the usage line, not that it merely contains it.
TEST_F(CliTest, HelpForTheToolAndEachCommand) {
  ToolResult tool = qv({"--help"});
  EXPECT_EQ(tool.exit_code, 0);
  EXPECT_EQ(tool.out.rfind("Usage: qv COMMAND", 0), 0u);
  for (const char* command : {"run", "compile", "list", "vars", "get", "set"}) {
    ToolResult r = qv({command, "--help"});
    EXPECT_EQ(r.exit_code, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("Usage: qv ") + command, 0), 0u) << command;
  }
  EXPECT_NE(qv({"run", "--help"}).out.find("--max-steps N"), std::string::npos);
}

TEST_F(CliTest, Version) {
  ToolResult r = qv({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("qv ", 0), 0u);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // The first row is a call with no arguments. The test writes neither a.qv nor s.qvs, so exit
  // code 2 must come from the arguments themselves and not from a file's contents. The last row
  // names the source as its own output.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"run"},
      {"run", "a.qv", "b.qv"},
      {"run", "a.qv", "--bogus"},
      {"run", "a.qv", "--store"},
      {"run", "a.qv", "--max-steps", "-1"},
      {"run", "a.qv", "--max-steps", "ten"},
      {"run", "a.qv", "--set", "N"},
      {"run", "a.qv", "--set", "N=abc"},
      {"run", "a.qv", "--exec=yes"},
      {"run", "-e", "X = 1", "a.qv"},
      {"run", "a.qv", "--stop-on-failure"},
      {"run", "a.qv", "--keep-partial"},
      {"run", "a.qv", "--init", "N"},
      {"vars"},
      {"get", "s.qvs"},
      {"set", "s.qvs", "N"},
      {"compile", "a.qv", "-o", "a.qv"},
  };
  for (const std::vector<std::string>& args : cases) {
    ToolResult r = qv(args);
    // Joins the arguments, so that a failure tells which row it belongs to.
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.exit_code, 2) << shown;
    EXPECT_NE(r.err.find("Try 'qv --help'."), std::string::npos) << shown;
    // Usage errors leave standard output empty, so a script that captures it gets no stray text.
    EXPECT_EQ(r.out, "") << shown;
  }
}

}  // namespace
}  // namespace qvtest
