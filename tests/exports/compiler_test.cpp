// qvs1p1 through the C interface: the status and the line count reach the
// host, under both exported names.

#include <gtest/gtest.h>

#include <string>

#include "channels/scratch_dir.h"
#include "qv.h"

extern "C" void qvs1p1_(const qv_int*, const qv_int*, qv_int*, qv_int*);

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

using CompileRoutine = void (*)(const qv_int*, const qv_int*, qv_int*, qv_int*);

// Opens source and intermediate file on fresh units and compiles.
void compile(CompileRoutine routine, qv_int first_unit, const std::string& source,
             qv_int& status, qv_int& lines) {
  ScratchDir dir;
  const std::string source_path = dir.file("p.src");
  const std::string program_path = dir.file("p.int");
  write_file(source_path, source);
  const qv_int source_unit = first_unit;
  const qv_int program_unit = first_unit + 1;
  const qv_int must_exist = 1, replace = 3, read_write = 0;
  qv_int s = -1;
  qvboqu(&source_unit, source_path.data(), &must_exist, &read_write, &s, source_path.size());
  ASSERT_EQ(s, 0);
  qvboex(&program_unit, program_path.data(), &replace, &read_write, &s, program_path.size());
  ASSERT_EQ(s, 0);
  status = -1;
  lines = -1;
  routine(&source_unit, &program_unit, &lines, &status);
  const qv_int remove = 2;
  qvbsqu(&source_unit, &remove, &s);
  qvbsex(&program_unit, &remove, &s);
}

TEST(Qvs1p1, StatusAndLineCountReachTheHost) {
  struct Case {
    CompileRoutine routine;
    const char* source;
    qv_int status;
    qv_int lines;
  };
  const Case cases[] = {
      {qvs1p1, "BEGIN\nX = 1\nEND\n\n", 0, 4},
      {qvs1p1_, "BEGIN\nX = 1\nEND\n", 0, 3},
      {qvs1p1, "BEGIN\nX = 1\n", 29, 2},
      {qvs1p1_, "BEGIN\nGO\nEND\n", 34, 2},
  };
  qv_int unit = 7100;
  for (const Case& c : cases) {
    qv_int status = -1, lines = -1;
    compile(c.routine, unit, c.source, status, lines);
    unit += 2;
    EXPECT_EQ(status, c.status) << c.source;
    EXPECT_EQ(lines, c.lines) << c.source;
  }
}

TEST(Qvs1p1, UnitsWithoutFilesGiveStatuses) {
  const qv_int none = 7190;
  qv_int status = -1, lines = -1;
  qvs1p1(&none, &none, &lines, &status);
  EXPECT_EQ(status, 42);
  EXPECT_EQ(lines, 0);
}

}  // namespace
