// The command line itself: help, version, and usage errors with exit code 2.
#include "tool_runner.h"

namespace qvtest {
namespace {

using CliTest = ToolTest;

TEST_F(CliTest, HelpForTheToolAndEachCommand) {
  ToolResult tool = qv({"--help"});
  EXPECT_EQ(tool.exit_code, 0);
  // Searching with rfind from position 0 can only match at the very start, so this is a prefix
  // test: the rest of the help text may change without breaking it.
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
  // Only the leading name is pinned, not the number, so a new version needs no change here. The
  // loop below then holds every command to exactly this text.
  EXPECT_EQ(r.out.rfind("qv ", 0), 0u);
  // After any command too, as its other options are.
  for (const char* command : {"run", "compile", "check", "debug", "list", "vars", "get", "set", "repl"}) {
    // No file is given here, and 'run' or 'vars' alone is a usage error with exit code 2, so
    // --version has to be acted on before the operands are checked.
    ToolResult after = qv({command, "--version"});
    EXPECT_EQ(after.exit_code, 0) << command << after.err;
    EXPECT_EQ(after.out, r.out) << command;
  }
}

TEST_F(CliTest, MisspelledCommandsAndOptionsAreSuggested) {
  write("a.qv", "BEGIN\nEND\n");
  // Each case holds the whole of standard error, so an extra line fails too, and so does a guess
  // where nothing is close: 'xyzzy' and '--zzzzzz' must get no suggestion.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"runn", "a.qv"}, "qv: no command 'runn'; did you mean 'run'?\nTry 'qv --help'.\n"},
      {{"complie", "a.qv"}, "qv: no command 'complie'; did you mean 'compile'?\nTry 'qv --help'.\n"},
      {{"help", "debgu"}, "qv: no command 'debgu'; did you mean 'debug'?\nTry 'qv --help'.\n"},
      {{"run", "a.qv", "--exce"}, "qv: unknown option '--exce'; did you mean '--exec'?\nTry 'qv run --help'.\n"},
      {{"debug", "a.qv", "--stor", "s"}, "qv: unknown option '--stor'; did you mean '--store'?\nTry 'qv debug --help'.\n"},
      {{"run", "a.qv", "--zzzzzz"}, "qv: unknown option '--zzzzzz'\nTry 'qv run --help'.\n"},
      {{"xyzzy"}, "qv: no command 'xyzzy'\nTry 'qv --help'.\n"},
  };
  for (const auto& [args, err] : cases) {
    ToolResult r = qv(args);
    EXPECT_EQ(r.exit_code, 2) << args[0];
    EXPECT_EQ(r.err, err);
  }
}

// --color=always puts the colours in, never and auto (standard error is no
// terminal here) leave them out.
TEST_F(CliTest, ColoursInMessagesAsAsked) {
  write("tab.qv", "BEGIN\n\tX = 1\nEND\n");
  const ToolResult always = qv({"check", "--color=always", "tab.qv"});
  EXPECT_NE(always.err.find("\x1b[1mtab.qv:2:1:\x1b[0m \x1b[1;35mwarning:\x1b[0m tab character"), std::string::npos)
      << always.err;
  EXPECT_NE(always.err.find("[\x1b[1;35m-Wtabs\x1b[0m]"), std::string::npos) << always.err;
  EXPECT_NE(always.err.find("\x1b[1;31merror:\x1b[0m"), std::string::npos) << always.err;
  // JSON output must stay free of escape bytes even when colour is forced.
  EXPECT_EQ(qv({"check", "--color=always", "--diagnostics-format=json", "tab.qv"}).err.find('\x1b'), std::string::npos);
  for (const char* choice : {"--color=never", "--color=auto", "--colour=never"}) {
    const ToolResult plain = qv({"check", choice, "tab.qv"});
    EXPECT_EQ(plain.err.find('\x1b'), std::string::npos) << choice;
    EXPECT_NE(plain.err.find("tab.qv:2:1: warning: tab character"), std::string::npos) << choice;
  }
}

// The hint names the command's own help.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // The test writes no a.qv, so each case has to be refused for its arguments alone, before a file
  // is opened.
  const std::vector<std::vector<std::string>> cases = {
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
      {"run", "a.qv", "-W"},
      {"run", "a.qv", "--color=sometimes"},
      {"vars"},
      {"get", "s.qvs"},
      {"set", "s.qvs", "N"},
      {"compile", "a.qv", "-o", "a.qv"},
      {"repl", "extra"},
  };
  for (const std::vector<std::string>& args : cases) {
    ToolResult r = qv(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.exit_code, 2) << shown;
    // A word that is no command has no help of its own, so 'frobnicate' gets the general hint,
    // while {"vars"} must get "Try 'qv vars --help'."
    const std::string hint = args[0] == "frobnicate" ? "Try 'qv --help'." : "Try 'qv " + args[0] + " --help'.";
    EXPECT_NE(r.err.find(hint), std::string::npos) << shown << r.err;
    // A usage error leaves standard output empty, so whatever reads the tool's output is not
    // handed the message as data.
    EXPECT_EQ(r.out, "") << shown;
  }
}

}  // namespace
}  // namespace qvtest
