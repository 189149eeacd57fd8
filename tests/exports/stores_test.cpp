// Attaching and detaching stores through the C interface: the statuses of
// qvbkis and qvbkss under both names, and a variable kept across a mode-1
// detach and a mode-2 attach.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "channels/scratch_dir.h"
#include "qv.h"
#include "store_calls.h"

extern "C" {
void qvbkis_(const qv_int* unit, const qv_int* mode, qv_int* status);
void qvbkss_(const qv_int* unit, const qv_int* mode, qv_int* status);
}

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;
using qv::exports::testing::attach;
using qv::exports::testing::detach;
using qv::exports::testing::open_store;

// Units of this file alone: the library's state is process-wide.
constexpr qv_int kUnit = 9101;
constexpr qv_int kOtherUnit = 9102;

TEST(Stores, StatusesOfAttachAndDetach) {
  ScratchDir dir;
  const std::string path = dir.file("s");
  ASSERT_EQ(open_store(kUnit, path, 3), 0);
  EXPECT_EQ(attach(kUnit, 2), 76);  // an empty file has no header
  EXPECT_EQ(attach(kUnit, 0), 75);
  ASSERT_EQ(attach(kUnit, 1), 0);
  EXPECT_EQ(attach(kUnit, 1), 79);
  EXPECT_EQ(detach(kUnit, 4), 77);
  EXPECT_EQ(detach(0, 1), 0);
  EXPECT_EQ(detach(kUnit, 3), 0);
  EXPECT_EQ(detach(kUnit, 3), 81);  // the unit was closed by the detach
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(Stores, AVariableSurvivesAModeOneDetachUnderEitherName) {
  ScratchDir dir;
  const std::string path = dir.file("s");
  ASSERT_EQ(open_store(kOtherUnit, path, 3), 0);
  qv_int status = -1;
  const qv_int attach_new = 1, keep = 1, attach_existing = 2, discard = 2;
  qvbkis_(&kOtherUnit, &attach_new, &status);
  ASSERT_EQ(status, 0);
  const std::string name = "KEPT";
  const qv_int value = 4711;
  qvbksi(&kOtherUnit, name.data(), &value, &status, name.size());
  ASSERT_EQ(status, 0);
  qvbkss_(&kOtherUnit, &keep, &status);
  ASSERT_EQ(status, 0);

  ASSERT_EQ(open_store(kOtherUnit, path, 1), 0);
  qvbkis_(&kOtherUnit, &attach_existing, &status);
  ASSERT_EQ(status, 0);
  qv_int back = 0, type = 0;
  qvbkli(&kOtherUnit, name.data(), &back, &type, &status, name.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back, value);
  EXPECT_EQ(type, 3);
  qvbkss_(&kOtherUnit, &discard, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Stores, AnImpossibleHeaderIsRefused) {
  ScratchDir dir;
  const std::string path = dir.file("s");
  std::string record(256, ' ');
  record.replace(0, 28, std::string(28, '\0'));  // block base 0
  write_file(path, record);
  ASSERT_EQ(open_store(kUnit, path, 1), 0);
  EXPECT_EQ(attach(kUnit, 2), 76);
  EXPECT_EQ(detach(kUnit, 1), 0);  // not attached: only closed
  EXPECT_EQ(std::filesystem::file_size(path), 256u);
}

}  // namespace
