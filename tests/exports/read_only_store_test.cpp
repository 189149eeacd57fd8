// A store whose file is open read-only: everything that reads works, every
// write is refused at once with 153 and changes nothing, in the session or
// on disk, and a mode-1 detach with nothing to write succeeds.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "channels/scratch_dir.h"
#include "host_session.h"
#include "qv.h"

namespace {

using qv::channels::testing::ScratchDir;

// Units of this file alone: the library's state is process-wide.
constexpr qv_int kStore = 9201, kSource = 9202, kProgram = 9203;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

qv_int open_store(const std::string& path, qv_int opt1, qv_int opt2) {
  qv_int status = -1, unit = kStore;
  qvbkos(&unit, path.data(), &opt1, &opt2, &status, path.size());
  return status;
}

qv_int attach(qv_int mode) {
  qv_int status = -1, unit = kStore;
  qvbkis(&unit, &mode, &status);
  return status;
}

qv_int detach(qv_int mode) {
  qv_int status = -1, unit = kStore;
  qvbkss(&unit, &mode, &status);
  return status;
}

qv_int set_int(const std::string& name, qv_int value) {
  qv_int status = -1, unit = kStore;
  qvbksi(&unit, name.data(), &value, &status, name.size());
  return status;
}

qv_int get_int(const std::string& name, qv_int& value) {
  qv_int status = -1, unit = kStore, type = 0;
  qvbkli(&unit, name.data(), &value, &type, &status, name.size());
  return status;
}

// Compiles the source and runs it until its first stop: the status.
qv_int run(ScratchDir& dir, const std::string& source) {
  qv_int unit = kSource, program = kProgram;
  qv_int status = qv::exports::testing::compile_source(dir.file("p.src"), dir.file("p.bin"), unit, program, source);
  EXPECT_EQ(status, 0);
  char command[32];
  qv_int counter = 0, store = kStore;
  qva2pk(&program, &store, command, &counter, &status, sizeof command);
  qv_int keep = 1, ignored = 0;
  qvbsex(&program, &keep, &ignored);
  qvbsqu(&unit, &keep, &ignored);
  return status;
}

class ReadOnlyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_store(path, 3, 0), 0);
    ASSERT_EQ(attach(1), 0);
    ASSERT_EQ(set_int("KEPT", 41), 0);
    ASSERT_EQ(set_int("N", 2), 0);
    ASSERT_EQ(detach(1), 0);
    before = slurp(path);
    ASSERT_EQ(open_store(path, 1, 1), 0);
    ASSERT_EQ(attach(2), 0);
  }

  ScratchDir dir;
  std::string path = dir.file("ro.qvs");
  std::string before;
};

TEST_F(ReadOnlyStore, ReadsWorkAndEveryWriteIsRefusedAtOnce) {
  qv_int value = 0;
  EXPECT_EQ(get_int("KEPT", value), 0);
  EXPECT_EQ(value, 41);
  EXPECT_EQ(set_int("KEPT", 42), QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(set_int("NEW", 1), QV_STATUS_READ_ONLY_STORE);
  qv_int status = -1, unit = kStore;
  const qv_real real = 1.5f;
  qvbksr(&unit, "KEPT", &real, &status, 4);
  EXPECT_EQ(status, QV_STATUS_READ_ONLY_STORE);
  qvbksc(&unit, "TEXT", "words", &status, 4, 5);
  EXPECT_EQ(status, QV_STATUS_READ_ONLY_STORE);
  const qv_int type = 3;
  qvbkdm(&unit, "ARR(4)", &type, &status, 6);
  EXPECT_EQ(status, QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(get_int("KEPT", value), 0);
  EXPECT_EQ(value, 41);  // the refused writes changed nothing in the session
  EXPECT_EQ(get_int("NEW", value), 1);
  EXPECT_EQ(detach(1), 0);  // nothing to write
  EXPECT_EQ(slurp(path), before);
}

TEST_F(ReadOnlyStore, AProgramReadsButItsAssignmentsAreRefused) {
  // A block and a condition that only read run as ever.
  EXPECT_EQ(run(dir, "BEGIN\nIF (KEPT = 41) THEN\n  RUN YES\nENDIF\nEND\n"), 0);
  EXPECT_EQ(run(dir, "BEGIN\nKEPT = KEPT + 1\nEND\n"), QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(run(dir, "BEGIN\nI := 1\nEND\n"), QV_STATUS_READ_ONLY_STORE);
  qv_int value = 0;
  EXPECT_EQ(get_int("KEPT", value), 0);
  EXPECT_EQ(value, 41);
  EXPECT_EQ(get_int("I", value), 1);
  // The failed runs left their blocks open, so the header would have to
  // change: the detach says it cannot, and the file is as it was.
  EXPECT_EQ(detach(1), QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(slurp(path), before);
}

TEST_F(ReadOnlyStore, AModeOneDetachThatWouldChangeTheHeaderSaysSo) {
  EXPECT_EQ(detach(3), 0);
  ASSERT_EQ(open_store(path, 1, 1), 0);
  ASSERT_EQ(attach(1), 0);  // a new store over the file: its header would be new
  EXPECT_EQ(set_int("X", 1), QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(detach(1), QV_STATUS_READ_ONLY_STORE);
  EXPECT_EQ(slurp(path), before);
}

}  // namespace
