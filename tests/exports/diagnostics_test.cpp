// qvxdgn and qvxdgi through the C interface: the errors, warnings and notes
// of the last compilation onto a unit, kept while the file stays open there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "qv.h"

extern "C" void qvxdgn_(const qv_int*, qv_int*, qv_int*);
extern "C" void qvxdgi_(const qv_int*, const qv_int*, qv_int*, qv_int*, qv_int*, qv_int*, char*, char*, qv_int*,
                        qv_len, qv_len);

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr qv_int kMustExist = 1, kReplace = 3, kReadWrite = 0, kKeep = 1;

struct Seen {
  qv_int line = 0, first = 0, last = 0, severity = 0;
  std::string name, message;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& d) {
  return out << d.line << ":" << d.first << "-" << d.last << " s" << d.severity << " [" << d.name << "] "
             << d.message;
}

std::string trimmed(const char* text, std::size_t n) {
  std::string s(text, n);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void open_program(qv_int unit, const std::string& path) {
  qv_int status = -1;
  qvboex(&unit, path.data(), &kReplace, &kReadWrite, &status, path.size());
  ASSERT_EQ(status, 0);
}

void close_unit(qv_int unit) {
  qv_int status = -1;
  qvbsex(&unit, &kKeep, &status);
  EXPECT_EQ(status, 0);
}

// Compiles source onto program_unit; gives qvs1p1's status.
qv_int compile_onto(const ScratchDir& dir, const std::string& source, qv_int program_unit) {
  const std::string path = dir.file("p.src");
  write_file(path, source);
  qv_int unit = program_unit + 1, status = -1, lines = 0, closed = -1;
  qvboqu(&unit, path.data(), &kMustExist, &kReadWrite, &status, path.size());
  EXPECT_EQ(status, 0);
  qvs1p1(&unit, &program_unit, &lines, &status);
  qvbsqu(&unit, &kKeep, &closed);
  return status;
}

// Every diagnostic of the last compilation onto the unit.
std::vector<Seen> diagnostics_of(qv_int unit, bool underscored = false) {
  qv_int count = -1, status = -1;
  (underscored ? qvxdgn_ : qvxdgn)(&unit, &count, &status);
  EXPECT_EQ(status, 0);
  std::vector<Seen> all;
  for (qv_int i = 1; i <= count; ++i) {
    Seen d;
    char name[QV_DIAGNOSTIC_NAME_LENGTH], message[QV_DIAGNOSTIC_LENGTH];
    (underscored ? qvxdgi_ : qvxdgi)(&unit, &i, &d.line, &d.first, &d.last, &d.severity, name, message, &status,
                                     sizeof name, sizeof message);
    EXPECT_EQ(status, 0);
    d.name = trimmed(name, sizeof name);
    d.message = trimmed(message, sizeof message);
    all.push_back(d);
  }
  return all;
}

constexpr qv_int E = QV_SEVERITY_ERROR, W = QV_SEVERITY_WARNING, N = QV_SEVERITY_NOTE;

struct Case {
  const char* source;
  qv_int status;
  std::vector<Seen> diagnostics;
};

TEST(Diagnostics, EachCompilationKeepsItsErrorsWarningsAndNotes) {
  const Case cases[] = {
      {"BEGIN\nX = 1\nEND\n", 0, {}},
      // A successful compilation keeps its warnings; a place may span columns.
      {"BEGIN\nX = 1 2\nEND\n",
       0,
       {{2, 5, 7, W, "blank-in-number", "blanks inside a number are removed: this is the one number 12"}}},
      {"BEGIN\nA\xC2\xA0= 1\nEND\n",  // the no-break space's two bytes
       18,
       {{2, 2, 3, W, "non-ascii", "no-break space: the compiler takes it for a character, not for a blank"},
        {2, 1, 1, E, "",
         "faulty assignment: the target A\xC2\xA0 is no name or element (a name, or a name with a digit index "
         "such as A(3)) (status 18)"}}},
      {"BEGIN\nRUN  ls -l\nEND\n",
       0,
       {{2, 6, 6, W, "unquoted-command",
         "outside apostrophes the command loses its blanks and lower case: the host gets LS-L; write it in "
         "apostrophes"}}},
      // Warnings come first, in the order of their places, then the error.
      {"BEGIN\n* a\tcomment\nY = 1 2\nIF (A = 1 AND B = 1) THEN\nENDIF\nEND\n",
       14,
       {{3, 5, 7, W, "blank-in-number", "blanks inside a number are removed: this is the one number 12"},
        {4, 11, 13, W, "logical-operator",
         "the language has no AND or OR: a condition is one comparison; for AND put one IF inside the other, for "
         "OR give each comparison an IF of its own"},
        {4, 11, 11, E, "", "faulty IF statement or condition: 'A' cannot follow 1: an operator is missing (status 14)"}}},
      {"BEGIN\nX = 1\t+ 2\nEND\n",
       18,
       {{2, 6, 6, W, "tabs",
         "tab character: the compiler takes a tab for a character, not for a blank; indent with blanks"},
        {2, 6, 6, E, "", "faulty assignment: the byte 0x09 cannot follow 1: an operator is missing (status 18)"}}},
      // A note follows the error it belongs to.
      {"BEGIN\nIF (A = 1) THEN\nX = 1\nEND\n",
       31,
       {{2, 1, 1, E, "", "this IF has no ENDIF: END on line 4 comes while it is open (status 31)"},
        {4, 1, 1, N, "", "END is here"}}},
      // The warnings of the lines after a failed statement are there too.
      {"BEGIN\nX = \nY = 1 2\nEND\n",
       18,
       {{3, 5, 7, W, "blank-in-number", "blanks inside a number are removed: this is the one number 12"},
        {2, 3, 3, E, "", "faulty assignment: nothing after '=' (status 18)"}}},
      // An error that concerns no statement has a line but no column.
      {"BEGIN\nX = 1\n", 29, {{1, 1, 1, E, "", "this BEGIN has no END: the source ends while it is open (status 29)"}}},
      {"X = 1\n", 44, {{1, 1, 1, E, "", "only comments and declarations may come before the first BEGIN (status 44)"}}},
      {"", 45, {{0, 0, 0, E, "", "the program does not end with END: the source holds no statement (status 45)"}}},
  };
  ScratchDir dir;
  const qv_int program = 7301;
  open_program(program, dir.file("p.int"));
  for (const Case& c : cases) {
    EXPECT_EQ(compile_onto(dir, c.source, program), c.status) << c.source;
    EXPECT_EQ(diagnostics_of(program), c.diagnostics) << c.source;
    EXPECT_EQ(diagnostics_of(program, true), c.diagnostics) << c.source;
  }
  close_unit(program);
}

// The reasons say what the language has instead, and name its limits.
TEST(Diagnostics, ReasonsNameTheLimitAndWhatToWriteInstead) {
  struct Reason {
    const char* source;
    qv_int status;
    Seen diagnostic;  // the last one
  };
  const Reason cases[] = {
      {"BEGIN\nIF (A = 1) THEN\nELSE\nENDIF\nEND\n", 34,
       {3, 1, 1, E, "", "statement of no known kind: the language has no ELSE: end the IF with ENDIF and follow it "
                        "with a second IF that tests the opposite condition (status 34)"}},
      {"BEGIN\nVERYLONGNAME123 = 1\nEND\n", 18,
       {2, 1, 1, E, "", "faulty assignment: the name VERYLONGNAME123 is longer than 12 characters, the most a name "
                        "may have (status 18)"}},
      {"DIMI4 A(-3)\nBEGIN\nEND\n", 36,
       {1, 9, 9, E, "", "faulty declaration: the dimension is a whole number from 1 to 32767 written in digits, "
                        "not -3 (status 36)"}},
      {"DIMI4 A(0)\nBEGIN\nEND\n", 0,
       {1, 9, 9, W, "empty-array", "A(0) declares an array of no elements, so every A(index) fails (an index to a "
                                   "name that is not an array); give a dimension from 1 to 32767"}},
      {"BEGIN\nWHILLE (X < 3) DO\nENDDO\nEND\n", 34,
       {2, 1, 1, E, "", "statement of no known kind: it is no statement of the language, and no assignment (it "
                        "has no '=') (did you mean WHILE?) (status 34)"}},
      {"BEGN\nEND\n", 44,
       {1, 1, 1, E, "", "only comments and declarations may come before the first BEGIN: it is no comment or "
                        "declaration (did you mean BEGIN?) (status 44)"}},
      {"BEGIN\nIF (A = 1 OR B = 1) THEN\nENDIF\nEND\n", 14,
       {2, 11, 11, E, "", "faulty IF statement or condition: 'O' cannot follow 1: an operator is missing (status 14)"}},
  };
  ScratchDir dir;
  const qv_int program = 7331;
  open_program(program, dir.file("p.int"));
  for (const Reason& c : cases) {
    EXPECT_EQ(compile_onto(dir, c.source, program), c.status) << c.source;
    const std::vector<Seen> all = diagnostics_of(program);
    ASSERT_FALSE(all.empty()) << c.source;
    EXPECT_EQ(all.back(), c.diagnostic) << c.source;
  }
  close_unit(program);
}

// A compiled program given as source is told as such, at no line: its
// "lines" are records, not text to show.
TEST(Diagnostics, ACompiledProgramGivenAsSourceIsToldAsSuch) {
  ScratchDir dir;
  const qv_int program = 7341, again = 7343;
  open_program(program, dir.file("p.int"));
  ASSERT_EQ(compile_onto(dir, "BEGIN\nX = 1\nEND\n", program), 0);
  close_unit(program);
  const std::string compiled = qv::channels::testing::read_file(dir.file("p.int"));
  open_program(again, dir.file("q.int"));
  EXPECT_NE(compile_onto(dir, compiled, again), 0);
  const std::vector<Seen> all = diagnostics_of(again);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].line, 0);
  EXPECT_NE(all[0].message.find(": the file is a compiled program (the records of an intermediate file), not source "
                                "text (status "),
            std::string::npos)
      << all[0].message;
  close_unit(again);
}

TEST(Diagnostics, PositionsOutsideTheListAndUnitsWithoutACompilationAreRefused) {
  ScratchDir dir;
  const qv_int program = 7311, never = 7313;
  qv_int count = -1, status = -1;
  qvxdgn(&never, &count, &status);
  EXPECT_EQ(status, 190);
  EXPECT_EQ(count, 0);
  open_program(program, dir.file("p.int"));
  qvxdgn(&program, &count, &status);
  EXPECT_EQ(status, 190);  // open, never compiled onto
  ASSERT_EQ(compile_onto(dir, "BEGIN\nX = 1 2\nEND\n", program), 0);
  qvxdgn(&program, &count, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 1);
  for (qv_int position : {0, -1, 2, 2147483647}) {
    qv_int line = -1, first = -1, last = -1, severity = -1;
    char name[4] = {'x', 'x', 'x', 'x'}, message[8];
    qvxdgi(&program, &position, &line, &first, &last, &severity, name, message, &status, sizeof name,
           sizeof message);
    EXPECT_EQ(status, QV_STATUS_NO_DIAGNOSTIC) << position;
    EXPECT_EQ((Seen{line, first, last, severity, trimmed(name, 4), trimmed(message, 8)}), Seen{}) << position;
  }
  // Cut to the lengths passed, past which nothing is written.
  qv_int one = 1, line = 0, first = 0, last = 0, severity = 0;
  char buffer[12] = "...........";
  qvxdgi(&program, &one, &line, &first, &last, &severity, buffer, buffer + 6, &status, 5, 5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer, 11), "blank.blank");
  // Closing the unit ends the list.
  close_unit(program);
  qvxdgn(&program, &count, &status);
  EXPECT_EQ(status, 190);
}

TEST(Diagnostics, EveryMessageFitsItsLength) {
  ScratchDir dir;
  const qv_int program = 7321;
  open_program(program, dir.file("p.int"));
  // A target of nearly 400 characters, which the reason quotes.
  const std::string target(70, 'A');
  ASSERT_EQ(compile_onto(dir, "BEGIN\n" + target + "&\n" + target + "&\n" + target + "+ = 1\nEND\n", program), 18);
  const std::vector<Seen> all = diagnostics_of(program);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message.size(), std::size_t{QV_DIAGNOSTIC_LENGTH});
  EXPECT_TRUE(all[0].message.ends_with("...")) << all[0].message;
  close_unit(program);
}

}  // namespace

namespace {

// qvxrfp: the place of a run-time failure in the statement its record came
// from, for the statuses that belong to an operator or an operand.
TEST(RunFailurePlace, PointsAtTheOneOperatorOrOperandTheFailureBelongsTo) {
  ScratchDir dir;
  const qv_int program = 7351;
  open_program(program, dir.file("p.int"));
  ASSERT_EQ(compile_onto(dir,
                         "BEGIN\n"                    // record 1
                         "X = 0\n"                    // 2
                         "Y = 5 / X\n"                // 3
                         "Z = 1 + 4 / X / 2\n"        // 4
                         "W = 2000000000 * 2\n"       // 5
                         "V = X\n"                    // 6
                         "U = 1 &\n"                  // 7
                         "  / X\n"
                         "END\n",
                         program),
            0);
  struct Case {
    qv_int record, of_status, line, first, last, status;
  };
  const Case cases[] = {
      {3, 11, 3, 7, 7, 0},  {4, 11, 4, 0, 0, 0},  // two "/": no single place
      {5, 18, 5, 16, 16, 0}, {6, 18, 6, 5, 5, 0},  // the operator; the value
      {4, 18, 4, 0, 0, 0},  {3, 14, 3, 0, 0, 0},  // another status
      {7, 11, 8, 3, 3, 0},                        // on the continuation line
      {99, 11, 0, 0, 0, 191},
  };
  for (const Case& c : cases) {
    qv_int line = -1, first = -1, last = -1, status = -1;
    qvxrfp(&program, &c.record, &c.of_status, &line, &first, &last, &status);
    EXPECT_EQ((std::vector<qv_int>{line, first, last, status}), (std::vector<qv_int>{c.line, c.first, c.last, c.status}))
        << "record " << c.record << " status " << c.of_status;
  }
  close_unit(program);
}

}  // namespace
