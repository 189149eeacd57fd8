// No second writer by any route: a child forked from a host with a store
// attached takes no writes and commits nothing (163), while the parent's
// detach keeps what the parent set; a store whose name leads elsewhere by
// the time it is attached (renamed, removed, replaced) is refused (162).

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "channels/scratch_dir.h"
#include "runtime/runtime.h"
#include "variables/assignment.h"
#include "variables/reading.h"

namespace qv::reliability {
namespace {

constexpr std::int32_t kUnit = 5;

Status open_store(Runtime& rt, const std::string& path, std::int32_t disposition) {
  return rt.units.open(kUnit, path, channels::kStoreRecordLength, disposition, 0);
}

Status set_int(Runtime& rt, const std::string& name, std::int32_t value) {
  return variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(value));
}

[[maybe_unused]] std::int32_t get_int(Runtime& rt, const std::string& name) {
  std::int32_t value = 0, type = 0;
  return variables::read_as_integer(rt.store, kUnit, name, value, type) == kOk ? value : -1;
}

// A store of A = 1 and B = 2 at path.
void make_store(const std::string& path) {
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 3), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 1), kOk);
  ASSERT_EQ(set_int(rt, "A", 1), kOk);
  ASSERT_EQ(set_int(rt, "B", 2), kOk);
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);
}

[[maybe_unused]] std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SecondWriter, AForkedChildTakesNoWritesAndTheParentKeepsItsOwn) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows processes do not fork";
#else
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("forked.qvs");
  make_store(path);
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  ASSERT_EQ(set_int(rt, "A", 10), kOk);  // pending in the parent's pages
  const std::string before = bytes_of(path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Reads work; every write, a new variable, and the commit are refused;
    // a store the child attaches itself is its own.
    int code = 0;
    if (get_int(rt, "B") != 2) code |= 1;
    if (set_int(rt, "B", 20) != statuses::kForkedStore) code |= 2;
    if (set_int(rt, "NEW", 5) != statuses::kForkedStore) code |= 4;
    if (rt.store.detach(kUnit, 1) != statuses::kForkedStore) code |= 8;
    Runtime own;
    if (open_store(own, path + ".child", 3) != kOk || own.store.attach(kUnit, 1) != kOk ||
        set_int(own, "C", 3) != kOk || own.store.detach(kUnit, 1) != kOk) {
      code |= 16;
    }
    ::_exit(code);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "bits of the child's checks that failed";
  EXPECT_EQ(bytes_of(path), before) << "the child wrote the parent's store";
  // The parent's lock stayed: nobody else can attach while it holds it.
  Runtime other;
  ASSERT_EQ(open_store(other, path, 1), kOk);
  EXPECT_EQ(other.store.attach(kUnit, 2), kAttachedElsewhere);
  other.units.close(kUnit, false);
  ASSERT_EQ(set_int(rt, "B", 30), kOk);
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);

  Runtime check;
  ASSERT_EQ(open_store(check, path, 1), kOk);
  ASSERT_EQ(check.store.attach(kUnit, 2), kOk);
  EXPECT_EQ(get_int(check, "A"), 10);
  EXPECT_EQ(get_int(check, "B"), 30);
  EXPECT_EQ(get_int(check, "NEW"), -1);
  EXPECT_EQ(check.store.detach(kUnit, 3), kOk);
#endif
}

TEST(SecondWriter, AStoreWhoseNameLeadsElsewhereIsRefusedAtAttach) {
  channels::testing::ScratchDir dir;
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::string& other);
  };
  // On Windows a file open here cannot be replaced, and one deleted keeps
  // its name until its last handle closes: only the rename applies.
  const Case cases[] = {
      {"renamed", [](const std::string& path, const std::string& other) { fs::rename(path, other); }},
#ifndef _WIN32
      {"removed", [](const std::string& path, const std::string&) { fs::remove(path); }},
      {"replaced", [](const std::string& path, const std::string& other) {
         make_store(other);
         fs::rename(other, path);
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.what) + ".qvs");
    const std::string other = path + ".other";
    make_store(path);
    Runtime rt;
    ASSERT_EQ(open_store(rt, path, 1), kOk);
    c.change(path, other);
    EXPECT_EQ(rt.store.attach(kUnit, 2), kStoreMoved);
    EXPECT_NE(rt.store.make_store_current(kUnit), kOk);
    EXPECT_EQ(rt.units.close(kUnit, false), kOk);
  }
  // A store whose name still leads to it attaches as ever.
  const std::string path = dir.file("kept.qvs");
  make_store(path);
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 1), kOk);
  EXPECT_EQ(rt.store.attach(kUnit, 2), kOk);
  EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
}

}  // namespace
}  // namespace qv::reliability
