// qvxlin through the C interface: the line of each record of the last
// compilation onto a unit, kept while the file stays open there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "qv.h"
#include "qv.hpp"

extern "C" void qvxlin_(const qv_int*, const qv_int*, qv_int*, qv_int*);

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr qv_int kMustExist = 1, kReplace = 3, kReadWrite = 0, kKeep = 1;

struct Answer {
  qv_int line;
  qv_int status;
  bool operator==(const Answer&) const = default;
};

Answer line_of(qv_int unit, qv_int record, decltype(&qvxlin) routine = qvxlin) {
  Answer a{-1, -1};
  routine(&unit, &record, &a.line, &a.status);
  return a;
}

void open_program(qv_int unit, const std::string& path, qv_int how = kReplace) {
  qv_int status = -1;
  qvboex(&unit, path.data(), &how, &kReadWrite, &status, path.size());
  ASSERT_EQ(status, 0);
}

// Compiles source (written to name in dir) onto program_unit; gives the
// status.
qv_int compile_onto(const ScratchDir& dir, const std::string& name, const std::string& source,
                    qv_int source_unit, qv_int program_unit) {
  write_file(dir.file(name), source);
  const std::string path = dir.file(name);
  qv_int status = -1, lines = 0;
  qvboqu(&source_unit, path.data(), &kMustExist, &kReadWrite, &status, path.size());
  EXPECT_EQ(status, 0);
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  qv_int closed = -1;
  qvbsqu(&source_unit, &kKeep, &closed);
  return status;
}

void close_unit(qv_int unit) {
  qv_int status = -1;
  qvbsex(&unit, &kKeep, &status);
  EXPECT_EQ(status, 0);
}

TEST(Qvxlin, GivesTheLineOfEachRecordUnderBothNames) {
  ScratchDir dir;
  const qv_int source = 7201, program = 7202;
  open_program(program, dir.file("p.int"));
  ASSERT_EQ(compile_onto(dir, "p.src", "BEGIN\n\nX = 1 &\n + 2\nEND\n", source, program), 0);
  EXPECT_EQ(line_of(program, 1), (Answer{1, 0}));
  EXPECT_EQ(line_of(program, 2, qvxlin_), (Answer{3, 0}));
  EXPECT_EQ(line_of(program, 3), (Answer{5, 0}));
  EXPECT_EQ(line_of(program, 4, qvxlin_), (Answer{5, 0}));  // the end record
  for (qv_int record : {0, -1, 5, 2147483647}) EXPECT_EQ(line_of(program, record), (Answer{0, 191})) << record;
  close_unit(program);
}

TEST(Qvxlin, TheTableLastsAsLongAsTheFileStaysOpenOnTheUnit) {
  ScratchDir dir;
  const qv_int source = 7211, first = 7212, second = 7213, never = 7214;
  EXPECT_EQ(line_of(never, 1), (Answer{0, 190}));  // no file open
  open_program(never, dir.file("n.int"));
  EXPECT_EQ(line_of(never, 1), (Answer{0, 190}));  // open, never compiled onto
  close_unit(never);

  open_program(first, dir.file("a.int"));
  open_program(second, dir.file("b.int"));
  ASSERT_EQ(compile_onto(dir, "a.src", "BEGIN\nX = 1\nEND\n", source, first), 0);
  ASSERT_EQ(compile_onto(dir, "b.src", "\n\nBEGIN\nEND\n", source, second), 0);
  // Each unit keeps its own.
  EXPECT_EQ(line_of(first, 2), (Answer{2, 0}));
  EXPECT_EQ(line_of(second, 1), (Answer{3, 0}));

  // A compilation onto the unit replaces its table, a failed one too (with
  // the records it wrote).
  ASSERT_EQ(compile_onto(dir, "c.src", "BEGIN\n\n\nY = 2\nGO\n", source, first), 34);
  EXPECT_EQ(line_of(first, 2), (Answer{4, 0}));
  EXPECT_EQ(line_of(first, 3), (Answer{0, 191}));

  // Closing the unit ends the table; the same file opened again has none.
  close_unit(first);
  EXPECT_EQ(line_of(first, 1), (Answer{0, 190}));
  open_program(first, dir.file("a.int"), kMustExist);
  EXPECT_EQ(line_of(first, 1), (Answer{0, 190}));
  EXPECT_EQ(line_of(second, 1), (Answer{3, 0}));
  close_unit(first);
  close_unit(second);
}

TEST(Qvxlin, TheWrapperReadsTheWholeTable) {
  ScratchDir dir;
  write_file(dir.file("p.src"), "BEGIN\nIF (1 = 1) THEN\nRUN 'x'\nENDIF\nEND\n");
  qv::SourceFile source(7221, dir.file("p.src"));
  qv::ProgramFile program(7222, dir.file("p.int"));
  EXPECT_TRUE(qv::record_lines(program).empty());
  qv::compile(source, program);
  EXPECT_EQ(qv::record_lines(program), (std::vector<qv_int>{1, 2, 2, 3, 5, 5}));
  EXPECT_EQ(qv::status_message("qvxlin", 190), "no program was compiled onto the file open on the unit");
}

}  // namespace
