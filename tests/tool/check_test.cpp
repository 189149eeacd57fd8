// qv check, and the warnings qv run and qv compile print: source that
// compiles but into something its writer almost certainly did not mean.
#include "tool_runner.h"

namespace qvtest {
namespace {

using CheckTest = ToolTest;

// One row of the table: the source must draw this warning at this place, though it may draw others
// too.
struct WarningCase {
  const char* name;    // the warning's option, without -W
  const char* source;  // a program that compiles (or fails only as noted)
  const char* place;   // "LINE:COL"
};

// Lines and columns count from 1, as in "X = 2A", where the A is 2:6. An option has several rows
// where different sources set it off. In these strings a \x escape takes in every hex digit that
// follows, so a new row must not put a digit or a letter from A to F straight after one.
const WarningCase kWarnings[] = {
    {"condition-operator", "BEGIN\nI = 1\nIF (I != 3) THEN\nENDIF\nEND\n", "3:7"},
    {"stray-character", "BEGIN\nX = 2A\nEND\n", "2:6"},
    {"stray-character", "BEGIN\nI = 1\nX = I + 1,\nEND\n", "3:10"},
    {"stray-character", "BEGIN\nI = 1\nIF (I = 2A) THEN\nENDIF\nEND\n", "3:10"},
    {"blank-in-number", "BEGIN\nX = 1 2\nEND\n", "2:5"},
    {"blank-in-number", "BEGIN\nX = 3 + 1. 5\nEND\n", "2:9"},
    {"continued-comment", "BEGIN\n# a note &\nX = 1\nEND\n", "2:10"},
    {"long-lines", "", "2:81"},  // the source is made below
    {"unclosed-quote", "BEGIN\nRUN 'echo hi\nEND\n", "2:5"},
    {"tabs", "BEGIN\n\tX = 1\nEND\n", "2:1"},
    {"tabs", "BEGIN\nX = A\t\nEND\n", "2:6"},
    {"byte-order-mark", "\xEF\xBB\xBF# note\nBEGIN\nEND\n", "1:1"},
    {"keyword-in-condition", "BEGIN\nWHILE (NAME <> 'DONE') DO\nENDDO\nEND\n", "2:17"},
    {"keyword-in-condition", "BEGIN\nIF (ATHENA = 1) THEN\nENDIF\nEND\n", "2:6"},
    {"ctrl-z", "BEGIN\nEND\n\x1a", "3:1"},
    {"cr-line-ends", "# one\r# two\nBEGIN\nEND\n", "1:6"},
    {"logical-operator", "BEGIN\nIF (NOT A = 1) THEN\nENDIF\nEND\n", "2:5"},
    {"logical-operator", "BEGIN\nIF (A = B OR C) THEN\nENDIF\nEND\n", "2:9"},
    {"blank-in-name", "BEGIN\nMY VAR = 1\nEND\n", "2:1"},
    {"unquoted-command", "BEGIN\nRUN copy a b\nEND\n", "2:5"},
    {"command-prefix", "BEGIN\nRUNNING = 1\nEND\n", "2:1"},
    {"non-ascii", "BEGIN\nA\xC2\xA0= 1\nEND\n", "2:2"},
    {"non-ascii", "BEGIN\nRUN \xE2\x80\x98say\xE2\x80\x99\nEND\n", "2:5"},
    {"underflow", "BEGIN\nX = 1E-50\nEND\n", "2:5"},
};

TEST_F(CheckTest, EachWarningNamesItsPlaceAndItsOption) {
  for (WarningCase c : kWarnings) {
    std::string source = c.source;
    // The command line is 8 + 70 + 5 = 83 columns long, so it passes column 80 and the warning
    // stands at 81, the first column beyond.
    if (std::string(c.name) == "long-lines") source = "BEGIN\nRUN 'cp " + std::string(70, 'a') + " b c'\nEND\n";
    write("w.qv", source);
    ToolResult r = qv({"check", "w.qv"});
    // For check, a warning alone is enough for exit code 1; run and compile still give 0 for one.
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find(std::string("w.qv:") + c.place + ": warning: "), std::string::npos) << c.name << "\n" << r.err;
    // The closing bracket and newline pin the whole option name at the end of its line. This
    // search is separate from the one for the place, so the two texts need not come from the same
    // line of output.
    EXPECT_NE(r.err.find(std::string("[-W") + c.name + "]\n"), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CheckTest, AWarningShowsTheLineAndACaretUnderTheColumn) {
  write("p.qv", "BEGIN\nX = 2A\nEND\n");
  ToolResult r = qv({"check", "p.qv"});
  // The whole output is compared, so a second warning would fail this too. After the bar come one
  // blank of margin and five more, which put the caret under column 6.
  EXPECT_EQ(r.err,
            "p.qv:2:6: warning: the expression's last character 'A' is ignored: the value is 2 [-Wstray-character]\n"
            " 2 | X = 2A\n"
            "   |      ^\n");
  // A tab in the line stays a tab in the caret line, so the caret stays
  // under its character.
  write("t.qv", "BEGIN\n\tX = 1\nEND\n");
  // The tab is itself the character warned about, in column 1, so the caret comes right after the
  // margin.
  EXPECT_NE(qv({"check", "t.qv"}).err.find(" 2 | \tX = 1\n   | ^\n"), std::string::npos);
  // The caret counts a character of several UTF-8 bytes once.
  write("u.qv", "BEGIN\nX = 'caf\xC3\xA9' + 1\nEND\n");
  // The reported column counts bytes while the caret counts characters: the accented letter takes
  // bytes 9 and 10, so the + is at column 13 but is drawn as the 12th character.
  EXPECT_NE(qv({"check", "u.qv"}).err.find(":2:13: error: faulty assignment: text after the character constant (status 18)\n"
                                         " 2 | X = 'caf\xC3\xA9' + 1\n   |            ^\n"),
            std::string::npos)
      << qv({"check", "u.qv"}).err;
}

TEST_F(CheckTest, CleanProgramsGiveNothingAndExitZero) {
  for (const char* name : {"adder.qv", "arithmetic.qv", "count.qv", "counter.qv", "retry.qv"}) {
    ToolResult r = qv({"check", example(name)});
    EXPECT_EQ(r.exit_code, 0) << name << r.err;
    EXPECT_EQ(r.err, "") << name;
  }
  // Blanks and case that the language allows, apostrophes that keep them,
  // and characters dropped by no rule give no warning.
  write("ok.qv",
        "# A note with 'quotes', tabs\tand caf\xC3\xA9 is fine in a comment\n"
        "DIMR8 D (3)\n"
        "begin\n"
        "  x = - 5 * ( a + 1 )\n"
        "  y := x + 1.5D0\n"
        "  RUN 'echo \tTwo  Words'\n"
        "  RUN SEEN\n"
        "  IF (X <> -5) THEN\n"
        "  END IF\n"
        "  S = 'DONE'\n"
        "  WHILE (S <> S) DO\n"
        "  END DO\n"
        "  D(1) = 1 + &\n"
        "     2\n"
        "end\n");
  // Several lines are near misses of the table's rows: tabs inside a comment and inside quotes, an
  // unquoted command of one word, and 'DONE' in an assignment rather than in a condition. A new
  // warning that is too eager shows up here.
  ToolResult r = qv({"check", "ok.qv"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(CheckTest, CheckAlsoReportsTheCompileError) {
  write("bad.qv", "BEGIN\nX = 2A\nIF (X = 1) THEN\nEND\n");
  ToolResult r = qv({"check", "bad.qv"});
  // The warning alone would give 1 as well, so the searches below are what prove that the compile
  // error is reported beside it.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("bad.qv:2:6: warning:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.qv:3:1: error: this IF has no ENDIF"), std::string::npos) << r.err;
  // Every file named is checked.
  write("good.qv", "BEGIN\nEND\n");
  // The sound file comes first, so the exit code must come from a later file and not just from the
  // first one.
  ToolResult both = qv({"check", "good.qv", "bad.qv"});
  EXPECT_EQ(both.exit_code, 1);
  EXPECT_EQ(qv({"check", "good.qv"}).exit_code, 0);
  // Naming no file is a usage error, with a code of its own apart from the 1 for findings.
  EXPECT_EQ(qv({"check"}).exit_code, 2);
}

TEST_F(CheckTest, RunAndCompilePrintWarningsAndTheOptionsSilenceOrFailThem) {
  write("p.qv", "BEGIN\nX := 2A\nEND\n");
  // A warning does not stop the run: the A is dropped and X becomes 2. The column is 7 here, not 6
  // as in the check tests, because := is one character longer than =.
  ToolResult run = qv({"run", "p.qv", "--show", "X"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "X = 2\n");
  EXPECT_NE(run.err.find("p.qv:2:7: warning:"), std::string::npos) << run.err;

  ToolResult quiet = qv({"run", "-w", "p.qv", "--show", "X"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");

  // The warning becomes an error before anything runs, so --show prints nothing. Its text stays
  // the same and only the tags change, from warning to error and from -W to -Werror=.
  ToolResult strict = qv({"run", "--warnings-as-errors", "p.qv", "--show", "X"});
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_EQ(strict.out, "");  // not run
  EXPECT_NE(strict.err.find("p.qv:2:7: error: the expression's last character 'A' is ignored: the value is 2 "
                            "[-Werror=stray-character]"),
            std::string::npos)
      << strict.err;

  ToolResult compiled = qv({"compile", "p.qv"});
  EXPECT_EQ(compiled.exit_code, 0);
  EXPECT_NE(compiled.err.find("[-Wstray-character]"), std::string::npos);
  // Without -o the compiled program takes the source's name with the ending .qvi.
  EXPECT_TRUE(std::filesystem::exists(path("p.qvi")));
  std::filesystem::remove(path("p.qvi"));
  EXPECT_EQ(qv({"compile", "-w", "p.qv"}).err, "");
  // This removal is needed: a p.qvi left by the compile above would make the last check fail even
  // if the strict compile wrote nothing.
  std::filesystem::remove(path("p.qvi"));
  EXPECT_EQ(qv({"compile", "--warnings-as-errors", "p.qv"}).exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(path("p.qvi")));
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

using JsonDiagnosticsTest = ToolTest;

// --diagnostics-format=json: one array on standard error for the whole
// command, notes as the children of their error, nothing else printed.
TEST_F(JsonDiagnosticsTest, CheckCompileAndRunPrintOneArray) {
  write("warn.qv", "BEGIN\nX = 1 2\nEND\n");
  write("open.qv", "BEGIN\nIF (A = 1) THEN\nEND\n");
  write("good.qv", "BEGIN\nX = 1\nEND\n");
  // The caret is at the first digit and finish at the last one, itself included: "1 2" covers
  // columns 5 to 7.
  const std::string warning =
      R"j({"kind":"warning","message":"blanks inside a number are removed: this is the one number 12",)j"
      R"j("option":"-Wblank-in-number","locations":[{"caret":{"file":"warn.qv","line":2,"column":5},)j"
      R"j("finish":{"file":"warn.qv","line":2,"column":7}}],"children":[]})j";
  // The raw strings need the delimiter j because the message holds a parenthesis followed by a
  // quote, which would end a plain raw string. This error has a caret but no finish, and its note
  // is nested in children rather than listed beside it.
  const std::string error =
      R"j({"kind":"error","message":"this IF has no ENDIF: END on line 3 comes while it is open (status 31)",)j"
      R"j("locations":[{"caret":{"file":"open.qv","line":2,"column":1}}],"children":[)j"
      R"j({"kind":"note","message":"END is here","locations":[{"caret":{"file":"open.qv","line":3,"column":1}}],)j"
      R"j("children":[]}]})j";
  // An empty err means that standard error is not compared for that row, only the exit code.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // The array follows the order of the files on the command line and is printed even when empty,
  // as "[]". The exit codes are those of the text format: a warning gives 1 for check but 0 for
  // run.
  const Case cases[] = {
      {{"check", "--diagnostics-format=json", "warn.qv", "open.qv"}, 1, "[" + warning + "," + error + "]\n"},
      {{"check", "--diagnostics-format=json", "good.qv"}, 0, "[]\n"},
      {{"check", "--diagnostics-format", "text", "warn.qv"}, 1, ""},  // text: as without the option
      {{"compile", "--diagnostics-format=json", "open.qv", "-o", "open.qvi"}, 1, "[" + error + "]\n"},
      {{"run", "--diagnostics-format=json", "warn.qv"}, 0, "[" + warning + "]\n"},
      {{"run", "--diagnostics-format=json", "-w", "warn.qv"}, 0, "[]\n"},
  };
  for (const Case& c : cases) {
    ToolResult r = qv(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args.back();
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
    }
  }
  // An unknown format is refused as a usage error, with code 2, although the file itself has
  // nothing wrong.
  ToolResult wrong = qv({"check", "--diagnostics-format=xml", "good.qv"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("--diagnostics-format takes text or json, not 'xml'"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace qvtest
