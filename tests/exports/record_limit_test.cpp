// The record limit of qvxstp: a program run in slices of any size gives the
// same commands, statuses and store as one run without a limit, also when a
// slice ends right after a true condition or right after a jump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_session.h"
#include "qv.h"

// The Fortran name of qvxstp, which qv.h does not declare.
extern "C" void qvxstp_(const qv_int* max_records, qv_int* status);

namespace {

using qv::exports::testing::HostSession;

constexpr qv_int kRecordLimitReached = 151;
constexpr qv_int kNegativeRecordLimit = 152;

// Loops, true and false conditions, jumps, blocks, a level-0 assignment
// and commands.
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
  std::vector<std::string> returns;  // each return but 151: status, counter, text
  std::string store;                 // the store file after a mode-1 detach
};

// Compiles and runs kProgram with the given record limit; a return with
// 151 is followed by another call and not recorded.
Trace run_in_slices(qv_int limit, qv_int first_unit) {
  HostSession host(first_unit, kProgram);
  qv_int status = -1;
  qvxstp(&limit, &status);
  EXPECT_EQ(status, 0);
  Trace trace;
  qv_int counter = 0;
  std::string command;
  for (int calls = 0; calls < 10000; ++calls) {
    status = host.step(counter, command);
    if (status == kRecordLimitReached) continue;
    trace.returns.push_back(std::to_string(status) + " @" + std::to_string(counter) + " " + command);
    if (status != 0 || command.empty()) break;
  }
  qv_int no_limit = 0;
  qvxstp(&no_limit, &status);
  trace.store = host.detach_and_read_store();
  return trace;
}

TEST(RecordLimit, SlicesOfEverySizeRunLikeOneRun) {
  const Trace whole = run_in_slices(0, 700);
  ASSERT_EQ(whole.returns.size(), 3u);
  EXPECT_NE(whole.returns[0].find(" 'two'"), std::string::npos);
  EXPECT_NE(whole.returns[1].find(" 'done'"), std::string::npos);
  for (qv_int size = 1; size <= 7; ++size) {
    const Trace sliced = run_in_slices(size, 710 + 10 * size);
    EXPECT_EQ(sliced.returns, whole.returns) << "slices of " << size;
    EXPECT_TRUE(sliced.store == whole.store) << "slices of " << size;
  }
}

TEST(RecordLimit, NegativeLimitIsRefusedAndTheOldOneStays) {
  HostSession host(790, kProgram);
  qv_int limit = 2;
  qv_int status = -1;
  qvxstp(&limit, &status);
  EXPECT_EQ(status, 0);
  limit = -1;
  qvxstp(&limit, &status);
  EXPECT_EQ(status, kNegativeRecordLimit);
  qv_int counter = 0;
  std::string command;
  EXPECT_EQ(host.step(counter, command), kRecordLimitReached);  // still 2
  EXPECT_EQ(counter, 2);
  limit = 0;
  qvxstp_(&limit, &status);  // the Fortran name sets the same limit
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.step(counter, command), 0);
  EXPECT_EQ(command, "'two'");
}

}  // namespace
