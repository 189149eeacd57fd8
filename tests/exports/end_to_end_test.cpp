// Whole programs through the C interface: compile a source with qvs1p1, run
// it with qva2pk, and work on its variables between the calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_session.h"

namespace {

using qv::exports::testing::HostSession;
using qv::exports::testing::kCommandLength;

TEST(EndToEnd, CountToThreeStopsAtItsCommandAndItsEnd) {
  HostSession host(601,
                   "# count to three\n"
                   "DIMI4 N(1)\n"
                   "BEGIN\n"
                   "I = 0\n"
                   "WHILE (I < 3) DO\n"
                   "I = I + 1\n"
                   "IF (I = 2) THEN\n"
                   "RUN 'say two'\n"
                   "ENDIF\n"
                   "ENDDO\n"
                   "END\n");
  qv_int counter = 0;
  std::string command;
  ASSERT_EQ(host.step(counter, command), 0);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(command, "'say two'");
  qv_int i = 0;
  ASSERT_EQ(host.get("I", i), 0);  // the host reads while the program waits
  EXPECT_EQ(i, 2);

  ASSERT_EQ(host.step(counter, command), 0);
  EXPECT_EQ(counter, 12);
  EXPECT_EQ(command, "");
  // Called again after the end: the file ends there.
  EXPECT_EQ(host.step(counter, command), 58);
}

TEST(EndToEnd, ProgramReactsToWhatTheHostSetsBetweenCommands) {
  HostSession host(611,
                   "BEGIN\n"
                   "N := 0\n"
                   "WHILE (STOP = 0) DO\n"
                   "N := N + 1\n"
                   "RUN 'tick'\n"
                   "ENDDO\n"
                   "END\n");
  ASSERT_EQ(host.set("STOP", 0), 0);
  qv_int counter = 0;
  std::string command;
  int ticks = 0;
  for (;;) {
    ASSERT_EQ(host.step(counter, command), 0);
    if (command.empty()) break;
    ASSERT_EQ(command, "'tick'");
    ++ticks;
    ASSERT_LT(ticks, 10);
    qv_int n = 0;
    ASSERT_EQ(host.get("N", n), 0);
    EXPECT_EQ(n, ticks);
    if (n == 3) {
      ASSERT_EQ(host.set("STOP", 1), 0);
    }
  }
  EXPECT_EQ(ticks, 3);
  qv_int n = 0;
  ASSERT_EQ(host.get("N", n), 0);  // created at level 0, it outlives the block
  EXPECT_EQ(n, 3);
}

TEST(EndToEnd, StoreNotAttachedLeavesEverythingAsItWas) {
  char buffer[kCommandLength];
  std::memset(buffer, '?', sizeof buffer);
  qv_int program_unit = 621;
  qv_int store_unit = 622;
  qv_int counter = 5;
  qv_int status = -1;
  qva2pk(&program_unit, &store_unit, buffer, &counter, &status, sizeof buffer);
  EXPECT_EQ(status, 84);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '?'));
}

}  // namespace
