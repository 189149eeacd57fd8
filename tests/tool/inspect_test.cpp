// Looking inside the files a program leaves: qv list, qv vars (also as
// JSON), qv get and qv set.
#include "tool_runner.h"

namespace qvtest {
namespace {

using InspectTest = ToolTest;

// The whole listing is compared, so a change of column width, record number or wording fails here.
// The jumps show how control runs: when the condition of record 4 or 7 holds, the record after it
// is skipped, so 4 goes on to 6 and 7 to 9. When it fails, that next record jumps away, from 5 to
// 11 or from 8 to 10. Record 10 closes the loop by jumping back to 4.
TEST_F(InspectTest, ListDecodesEveryRecordOfTheCountProgram) {
  ASSERT_EQ(qv({"compile", example("count.qv"), "-o", "count.qvi"}).exit_code, 0);
  ToolResult r = qv({"list", "count.qvi"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "   1  D3: declare integer array N(1)\n"
            "   2  BE: begin block\n"
            "   3  ZU: I = 0:integer\n"
            "   4  WH: while I < 3:integer\n"
            "   5  SP: jump to 11\n"
            "   6  ZU: I = [I 1:integer +]\n"
            "   7  IF: if I = 2:integer\n"
            "   8  SP: jump to 10\n"
            "   9  RU: run 'say two'\n"
            "  10  SP: jump to 4\n"
            "  11  EN: end block\n"
            "  12  PE: end of program\n");
}

// Each expected text is looked for on its own, so record numbers and the records in between may
// change without failing this test.
TEST_F(InspectTest, ListShowsConstantsOfEveryTypeOperatorsAndTargets) {
  write("p.qv",
        "DIMCH T(2)\n"
        "BEGIN\n"
        "A(3) = -(B + 2.5) * 1E2 / 1.5D0\n"
        "G := (1,-2) - 59\n"
        "S = 'A;B'\n"
        "IF ('X' <> S) THEN\n"
        "ENDIF\n"
        "END\n");
  ToolResult r = qv({"list", "p.qv"});  // a source program is compiled first
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("D8: declare character array T(2)"), std::string::npos) << r.out;
  // Expressions are listed in postfix order, each constant tagged with its type. The minus before
  // the parenthesis becomes NEG after the sum it applies to, 1E2 is shown by its value as
  // 100:real, and the D in 1.5D0 makes it a double.
  EXPECT_NE(r.out.find("ZU: A(3) = [B 2.5:real + NEG 100:real * 1.5:double /]"), std::string::npos) << r.out;
  // An assignment with := is listed as ZG, one with = as ZU. The pair (1,-2) is a single complex
  // constant, not an expression.
  EXPECT_NE(r.out.find("ZG: G := [(1,-2):complex 59:integer -]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ZU: S = 'A;B'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IF: if 'X' <> S"), std::string::npos) << r.out;
}

// D and S are assigned with := because a variable created by = inside the block is released at END
// and would not be in the store afterwards. The arrays are declared before BEGIN and outlive the
// block as well.
TEST_F(InspectTest, VarsListsNameTypeShapeLevelAndValue) {
  write("p.qv",
        "DIMI4 A(3)\n"
        "DIMCX Z(1)\n"
        "BEGIN\n"
        "A(2) = 7\n"
        "Z(1) = (1.5,-2)\n"
        "D := 0.1D0\n"
        "S := 'hi there'\n"
        "END\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "p.qv"}).exit_code, 0);
  ToolResult text = qv({"vars", "s.qvs"});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.out,
            "A     integer    array(3)      level 0  [undefined, 7, undefined]\n"
            "Z     complex    array(1)      level 0  [(1.5,-2)]\n"
            "D     double     scalar        level 0  0.1\n"
            "S     character  scalar        level 0  'hi there'\n");
  // In JSON an element never assigned is null, a complex value is an object with re and im, and
  // only arrays carry a dimension. The text loses its apostrophes, since the JSON quotes already
  // mark it.
  ToolResult json = qv({"vars", "--json", "s.qvs"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json.out,
            "{\"block_level\":0,\"variables\":["
            "{\"name\":\"A\",\"type\":\"integer\",\"type_code\":3,\"array\":true,\"dimension\":3,\"level\":0,"
            "\"value\":[null,7,null]},"
            "{\"name\":\"Z\",\"type\":\"complex\",\"type_code\":7,\"array\":true,\"dimension\":1,\"level\":0,"
            "\"value\":[{\"re\":1.5,\"im\":-2}]},"
            "{\"name\":\"D\",\"type\":\"double\",\"type_code\":6,\"array\":false,\"level\":0,\"value\":0.1},"
            "{\"name\":\"S\",\"type\":\"character\",\"type_code\":8,\"array\":false,\"level\":0,"
            "\"value\":\"hi there\"}]}\n");
}

TEST_F(InspectTest, JsonWritesUtf8TextsAsTheyStandAndOtherBytesOneByOne) {
  ASSERT_EQ(qv({"set", "s.qvs", "U", "'caf\xc3\xa9 \xe2\x82\xac'"}).exit_code, 0);
  ASSERT_EQ(qv({"set", "s.qvs", "L", "'caf\xe9'"}).exit_code, 0);  // Latin-1, no UTF-8
  // The \t is a real tab byte by the time the tool gets it; the output must hold a backslash and a
  // t, as JSON allows no raw control characters in strings.
  ASSERT_EQ(qv({"set", "s.qvs", "C", "'tab\there'"}).exit_code, 0);
  ToolResult json = qv({"vars", "--json", "s.qvs"});
  EXPECT_NE(json.out.find("\"value\":\"caf\xc3\xa9 \xe2\x82\xac\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"value\":\"caf\\u00e9\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"value\":\"tab\\there\""), std::string::npos) << json.out;
}

TEST_F(InspectTest, VarsRefusesAFileThatHoldsNoStore) {
  write("junk.qvs", std::string(256, 'x'));
  ToolResult r = qv({"vars", "junk.qvs"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("junk.qvs"), std::string::npos);
  EXPECT_EQ(qv({"vars", "missing.qvs"}).exit_code, 1);
  // A file of blanks is named as such.
  write("blank.qvs", std::string(256, ' '));
  ToolResult blank = qv({"vars", "blank.qvs"});
  EXPECT_EQ(blank.exit_code, 1);
  EXPECT_NE(blank.err.find("blank.qvs holds a blank store header"), std::string::npos) << blank.err;
}

// A name holding a control byte (a store written by another host) is shown
// escaped, so that it cannot move the terminal's cursor.
TEST_F(InspectTest, VarsShowsControlBytesInNamesEscaped) {
  ASSERT_EQ(qv({"set", "c.qvs", "XY", "1"}).exit_code, 0);
  std::string bytes = read(path("c.qvs"));
  // The name stands in the file as plain bytes, so it can be found and patched in place. Replacing
  // one byte by one byte keeps the file's length and layout.
  const std::size_t at = bytes.find("XY");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = '\x1b';
  write("c.qvs", bytes);
  ToolResult r = qv({"vars", "c.qvs"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // A search backwards from position 0 can match only at the start, so this asks that the output
  // begins with the escaped name.
  EXPECT_EQ(r.out.rfind("X\\x1b  integer", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST_F(InspectTest, SetAndGetThroughTheShell) {
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  };
  // The value shown is the stored one, not the text typed: 1e3 comes back as 1000. The row "lower"
  // shows that a name is taken in the case given.
  const Case cases[] = {
      {"N", "-12", "-12"}, {"R", "2.5", "2.5"}, {"E", "1e3", "1000"}, {"T", "'a text'", "'a text'"}, {"lower", "1", "1"},
  };
  for (const Case& c : cases) {
    ToolResult set = qv({"set", "s.qvs", c.name, c.value});
    EXPECT_EQ(set.exit_code, 0) << c.name << set.err;
    ToolResult get = qv({"get", "s.qvs", c.name});
    EXPECT_EQ(get.exit_code, 0) << c.name << get.err;
    EXPECT_EQ(get.out, std::string(c.shown) + "\n") << c.name;
  }
  // An existing variable keeps its type.
  ASSERT_EQ(qv({"set", "s.qvs", "N", "7.9"}).exit_code, 0);
  // N was created as an integer by -12, so 7.9 loses its fraction; rounding would give 8.
  EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "7\n");
}

TEST_F(InspectTest, GetShowsArraysElementsAndExactDoubles) {
  write("p.qv", "DIMI4 A(2)\nDIMR8 D(2)\nBEGIN\nA(1) = 4\nD(2) = 0.1D0\nEND\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "p.qv"}).exit_code, 0);
  EXPECT_EQ(qv({"get", "s.qvs", "A"}).out, "[4, undefined]\n");
  EXPECT_EQ(qv({"get", "s.qvs", "A(1)"}).out, "4\n");
  // Reading an element never assigned prints the word undefined, the same as inside the whole
  // array.
  EXPECT_EQ(qv({"get", "s.qvs", "A(2)"}).out, "undefined\n");
  EXPECT_EQ(qv({"get", "s.qvs", "D(2)"}).out, "0.1\n");
  ASSERT_EQ(qv({"set", "s.qvs", "A(2)", "9"}).exit_code, 0);
  EXPECT_EQ(qv({"get", "s.qvs", "A"}).out, "[4, 9]\n");
}

TEST_F(InspectTest, SetGoesThroughDoublesSoADoubleKeepsEveryDigit) {
  write("p.qv", "DIMR8 DA(2)\nDIMCX Z(1)\nBEGIN\nZ(1) = (1.5,-2)\nEND\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "p.qv"}).exit_code, 0);
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  };
  // The order of the rows matters. NEW is created as a real by 0.1, while NEWD is created as a
  // double by the D in its first value and stays one when 0.1 follows without a D. DA(2) takes
  // 1e300 without a D because the array is already declared double.
  const Case cases[] = {
      {"DA(1)", "0.1", "0.1"},         {"DA(2)", "1e300", "1e+300"}, {"NEW", "0.1", "0.1"},
      {"NEWD", "-2.5D-300", "-2.5e-300"}, {"NEWD", "0.1", "0.1"},
  };
  for (const Case& c : cases) {
    ToolResult set = qv({"set", "s.qvs", c.name, c.value});
    EXPECT_EQ(set.exit_code, 0) << c.name << set.err;
    EXPECT_EQ(qv({"get", "s.qvs", c.name}).out, std::string(c.shown) + "\n") << c.name;
  }
  EXPECT_EQ(qv({"get", "s.qvs", "Z"}).out, "[(1.5,-2)]\n");
  // A new name from a number without D is a real, as in a program (so it
  // refuses 1e300); with D a double.
  EXPECT_EQ(qv({"set", "s.qvs", "NEW", "1e300"}).exit_code, 1);
  // BIG does not exist yet, so the value itself is refused with status 2; NEW exists, and there
  // the assignment fails with status 1.
  EXPECT_EQ(qv({"set", "s.qvs", "BIG", "1e300"}).exit_code, 2);
  // The message speaks of a double although 0.5 has no D, because set hands numbers over as
  // doubles.
  ToolResult refused = qv({"set", "s.qvs", "Z(1)", "0.5"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Z(1): a double cannot be converted to complex"), std::string::npos) << refused.err;
}

// The library's words for what it refused, without the names of its
// routines, and what the user may have meant.
TEST_F(InspectTest, GetAndSetSayWhatTheLibraryRefusedAndWhatWasMeant) {
  ASSERT_EQ(qv({"set", "s.qvs", "N", "1"}).exit_code, 0);
  // COUNT is there for the row that asks for "count": the hint about case needs a stored name that
  // differs only in case.
  ASSERT_EQ(qv({"set", "s.qvs", "COUNT", "1"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  // Status 1 stands for a name, store or assignment that was refused, status 2 for a value on the
  // command line that cannot be taken at all, such as 1e400, which is beyond a double.
  const Case cases[] = {
      {{"get", "s.qvs", "NOPE"}, 1, "s.qvs: NOPE: no variable of that name exists\n"},
      {{"get", "s.qvs", "count"}, 1, "no variable of that name exists (names are told apart by case: the store has COUNT)"},
      {{"get", "s.qvs", "N(1)"}, 1, "an index is given to a name that is not an array"},
      {{"set", "s.qvs", "N", "'text'"}, 1, "s.qvs: N: a text cannot be assigned to a numeric variable\n"},
      {{"set", "s.qvs", "1X", "1"}, 1, "not a valid reference"},
      {{"get", "missing.qvs", "N"}, 1, "missing.qvs"},
      // The shell took the apostrophes away: the message shows what it got.
      {{"set", "s.qvs", "T", "hello"}, 2,
       "VALUE hello is no integer, real or text; a text is written in apostrophes, which the shell keeps only "
       "inside its quotes: \"'hello'\""},
      {{"set", "s.qvs", "D", "1e400"}, 2, "VALUE 1e400 is out of range"},
      {{"set", "s.qvs", "I", "99999999999"}, 2, "beyond the range of an integer"},
      {{"run", "-e", "X = 1", "--set", "X=1D999"}, 2, "--set X: 1D999 is out of range"},
  };
  for (const Case& c : cases) {
    ToolResult r = qv(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[2];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[2] << ": " << r.err;
    // No message may carry the library's status number, which a user could mistake for the exit
    // status.
    EXPECT_EQ(r.err.find(" status "), std::string::npos) << c.args[2] << ": " << r.err;
  }
}

TEST_F(InspectTest, SetWarnsThatATextBeyond128CharactersIsCut) {
  // Two characters more than a variable holds, so the cut is visible in both the warning and the
  // stored text.
  const std::string text(130, 'a');
  ToolResult r = qv({"set", "s.qvs", "T", "'" + text + "'"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("warning: the text has 130 characters; T keeps its first 128"), std::string::npos) << r.err;
  EXPECT_EQ(qv({"get", "s.qvs", "T"}).out, "'" + text.substr(0, 128) + "'\n");
  // Exactly 128 characters still fit, so nothing is cut and no warning may appear.
  EXPECT_EQ(qv({"set", "s.qvs", "T", "'" + text.substr(0, 128) + "'"}).err, "");
}

}  // namespace
}  // namespace qvtest
