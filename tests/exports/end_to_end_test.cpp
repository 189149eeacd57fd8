// Whole programs through the C interface: compile a source with qvs1p1, run
// it with qva2pk, and work on its variables between the calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "channels/scratch_dir.h"
#include "qv.h"

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr qv_len kCommandLength = 128;

// Opens, compiles and attaches; closes and detaches at the end. Each test
// uses its own units, as the library's state is process-wide.
class HostSession {
 public:
  HostSession(qv_int first_unit, const std::string& source)
      : source_unit_(first_unit), program_unit_(first_unit + 1), store_unit_(first_unit + 2) {
    write_file(dir_.file("prog.src"), source);
    open(qvboqu, source_unit_, dir_.file("prog.src"), 1);
    open(qvboex, program_unit_, dir_.file("prog.bin"), 3);
    open(qvbkos, store_unit_, dir_.file("prog.store"), 3);
    qv_int status = -1;
    qv_int mode = 1;
    qvbkis(&store_unit_, &mode, &status);
    EXPECT_EQ(status, 0);
    qv_int lines = 0;
    qvs1p1(&source_unit_, &program_unit_, &lines, &status);
    EXPECT_EQ(status, 0);
  }

  ~HostSession() {
    qv_int status = -1;
    qv_int mode = 2;
    qvbkss(&store_unit_, &mode, &status);
    qvbsex(&program_unit_, &mode, &status);
    qvbsqu(&source_unit_, &mode, &status);
  }

  // One call of qva2pk; the command text up to its last non-blank.
  qv_int step(qv_int& counter, std::string& command) {
    char buffer[kCommandLength];
    std::memset(buffer, '?', sizeof buffer);
    qv_int status = -1;
    qva2pk(&program_unit_, &store_unit_, buffer, &counter, &status, sizeof buffer);
    command.assign(buffer, sizeof buffer);
    command.erase(command.find_last_not_of(' ') + 1);
    return status;
  }

  qv_int get(const char* name, qv_int& value) {
    qv_int type = 0;
    qv_int status = -1;
    qvbkli(&store_unit_, name, &value, &type, &status, std::strlen(name));
    return status;
  }

  qv_int set(const char* name, qv_int value) {
    qv_int status = -1;
    qvbksi(&store_unit_, name, &value, &status, std::strlen(name));
    return status;
  }

 private:
  using OpenRoutine = void (*)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len);
  static void open(OpenRoutine routine, qv_int unit, const std::string& path, qv_int opt1) {
    qv_int opt2 = 0;
    qv_int status = -1;
    routine(&unit, path.data(), &opt1, &opt2, &status, path.size());
    ASSERT_EQ(status, 0) << path;
  }

  ScratchDir dir_;
  qv_int source_unit_;
  qv_int program_unit_;
  qv_int store_unit_;
};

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
