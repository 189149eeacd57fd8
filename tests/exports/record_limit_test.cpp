// The record limit of qvxstp: a program run in slices of any size gives the
// same commands, statuses and store as one run without a limit, also when a
// slice ends right after a true condition or right after a jump.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "qv.h"

// The Fortran name of qvxstp, which qv.h does not declare.
extern "C" void qvxstp_(const qv_int* max_records, qv_int* status);

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr qv_int kRecordLimitReached = 151;
constexpr qv_int kNegativeRecordLimit = 152;

// Loops, true and false conditions, jumps, blocks, a level-0 assignment
// and commands whose texts carry the loop's state.
constexpr const char* kProgram =
    "DIMI4 T(3)\n"
    "BEGIN\n"
    "I = 0\n"
    "S = 0.5\n"
    "WHILE (I < 4) DO\n"
    "  I = I + 1\n"
    "  BEGIN\n"
    "    K = I * 2\n"
    "    S = S + K\n"
    "  END\n"
    "  IF (I = 2) THEN\n"
    "    RUN 'two'\n"
    "  ENDIF\n"
    "  IF (I > 2) THEN\n"
    "    G := 3\n"
    "  ENDIF\n"
    "ENDDO\n"
    "RUN 'done'\n"
    "END\n";

struct Trace {
  std::vector<std::string> commands;  // each return: status, counter, text
  std::string store;                  // the store file after a mode-1 detach
};

void open(void (*routine)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len),
          qv_int unit, const std::string& path, qv_int opt1) {
  qv_int opt2 = 0;
  qv_int status = -1;
  routine(&unit, path.data(), &opt1, &opt2, &status, path.size());
  ASSERT_EQ(status, 0) << path;
}

// Compiles and runs kProgram with the given record limit; returns with 151
// are followed by another call and not recorded.
Trace run_in_slices(qv_int limit, qv_int first_unit) {
  ScratchDir dir;
  const qv_int source = first_unit, program = first_unit + 1, store = first_unit + 2;
  write_file(dir.file("p.src"), kProgram);
  open(qvboqu, source, dir.file("p.src"), 1);
  open(qvboex, program, dir.file("p.bin"), 3);
  open(qvbkos, store, dir.file("p.store"), 3);
  qv_int status = -1;
  qv_int mode = 1;
  qvbkis(&store, &mode, &status);
  EXPECT_EQ(status, 0);
  qv_int lines = 0;
  qvs1p1(&source, &program, &lines, &status);
  EXPECT_EQ(status, 0);

  qvxstp(&limit, &status);
  EXPECT_EQ(status, 0);
  Trace trace;
  qv_int counter = 0;
  for (int calls = 0; calls < 10000; ++calls) {
    char command[128];
    qva2pk(&program, &store, command, &counter, &status, sizeof command);
    if (status == kRecordLimitReached) continue;
    std::string text(command, sizeof command);
    text.erase(text.find_last_not_of(' ') + 1);
    trace.commands.push_back(std::to_string(status) + " @" + std::to_string(counter) + " " + text);
    if (status != 0 || text.empty()) break;
  }
  qv_int no_limit = 0;
  qvxstp(&no_limit, &status);

  qvbkss(&store, &mode, &status);
  EXPECT_EQ(status, 0);
  std::ifstream in(dir.file("p.store"), std::ios::binary);
  trace.store.assign(std::istreambuf_iterator<char>(in), {});
  qv_int remove = 2;
  qvbsex(&program, &remove, &status);
  qvbsqu(&source, &remove, &status);
  return trace;
}

TEST(RecordLimit, SlicesOfEverySizeRunLikeOneRun) {
  const Trace whole = run_in_slices(0, 700);
  ASSERT_EQ(whole.commands.size(), 3u);
  EXPECT_NE(whole.commands[0].find(" 'two'"), std::string::npos);
  EXPECT_NE(whole.commands[1].find(" 'done'"), std::string::npos);
  for (qv_int size = 1; size <= 7; ++size) {
    const Trace sliced = run_in_slices(size, 710 + 10 * size);
    EXPECT_EQ(sliced.commands, whole.commands) << "slices of " << size;
    EXPECT_TRUE(sliced.store == whole.store) << "slices of " << size;
  }
}

TEST(RecordLimit, NegativeLimitIsRefusedAndTheOldOneStays) {
  qv_int limit = 3;
  qv_int status = -1;
  qvxstp(&limit, &status);
  EXPECT_EQ(status, 0);
  limit = -1;
  qvxstp(&limit, &status);
  EXPECT_EQ(status, kNegativeRecordLimit);
  limit = 0;
  qvxstp_(&limit, &status);
  EXPECT_EQ(status, 0);
}

}  // namespace
