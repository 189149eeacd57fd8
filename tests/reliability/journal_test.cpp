// The journal beside a store: the spill past 8 MiB never overwrites a
// committed record, so a mode-3 detach or a lost process leaves the
// committed store; a commit whose journal is sealed stands even when
// writing it into the store fails, and a read-only attach reads the store
// through that journal while a writable one completes it.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "channels/scratch_dir.h"
#include "runtime/runtime.h"
#include "support/faulty_file_system.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"

namespace qv::reliability {
namespace {

constexpr std::int32_t kUnit = 6;

Status open_store(Runtime& rt, const std::string& path, std::int32_t disposition, std::int32_t read_only = 0) {
  return rt.units.open(kUnit, path, channels::kStoreRecordLength, disposition, read_only);
}

Status set_int(Runtime& rt, const std::string& name, std::int32_t value) {
  return variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(value));
}

std::int32_t get_int(Runtime& rt, const std::string& name) {
  std::int32_t value = 0, type = 0;
  return variables::read_as_integer(rt.store, kUnit, name, value, type) == kOk ? value : -1;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A store of V0 to V39 = 0 to 39 over several records.
void make_store(const std::string& path) {
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 3), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 1), kOk);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(set_int(rt, "V" + std::to_string(i), i), kOk);
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);
}

// Ten character arrays of 8000 elements inside a block: more than 8 MiB of
// changed records, which spill, with a committed variable changed (or, in
// a new store over the old one, made) before.
void spill(Runtime& rt) {
  ASSERT_EQ(set_int(rt, "V0", 1000), kOk);
  ASSERT_EQ(rt.store.enter_block(), kOk);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(variables::declare_array(rt.store, kUnit, "BIG" + std::to_string(i) + "(8000)", 8), kOk);
  }
  ASSERT_EQ(set_int(rt, "V39", 3900), kOk);
}

TEST(Journal, TheSpillNeverOverwritesACommittedRecord) {
  for (const std::int32_t mode : {2, 1})
  for (const bool detach : {true, false}) {
    SCOPED_TRACE(std::string(detach ? "detached in mode 3" : "the process lost") + ", attached in mode " +
                 std::to_string(mode));
    channels::testing::ScratchDir dir;
    const std::string path = dir.file("spill.qvs");
    make_store(path);
    const std::string committed = bytes_of(path);
    {
      Runtime rt;
      ASSERT_EQ(open_store(rt, path, 1), kOk);
      ASSERT_EQ(rt.store.attach(kUnit, mode), kOk);
      spill(rt);
      EXPECT_EQ(get_int(rt, "V0"), 1000);  // read back through the journal
      EXPECT_EQ(bytes_of(path).substr(0, committed.size()), committed);
      if (detach) {
        EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
      }
    }  // a runtime that goes away closes its files and writes nothing
    EXPECT_EQ(bytes_of(path).substr(0, committed.size()), committed);
    Runtime check;
    ASSERT_EQ(open_store(check, path, 1), kOk);
    ASSERT_EQ(check.store.attach(kUnit, 2), kOk);
    EXPECT_EQ(get_int(check, "V0"), 0);
    EXPECT_EQ(get_int(check, "V39"), 39);
    EXPECT_EQ(check.store.header().block_level, 0);
    EXPECT_EQ(check.store.detach(kUnit, 3), kOk);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << "an unsealed journal outlived the next attach";
    EXPECT_EQ(bytes_of(path).substr(0, committed.size()), committed);
  }
}

// Every write of the store file fails once the journal is sealed: the
// detach is committed all the same (0), and the journal stays.
void commit_with_store_writes_failing(const std::string& path) {
  testing::FaultyFileSystem fs;
  Runtime rt(fs);
  ASSERT_EQ(open_store(rt, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  ASSERT_EQ(set_int(rt, "V0", -1), kOk);
  ASSERT_EQ(set_int(rt, "V39", -39), kOk);
  fs.only_for(path);
  fs.fail_writes(EIO);
  EXPECT_EQ(rt.store.detach(kUnit, 1), kOk);
  EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
}

TEST(Journal, ASealedJournalIsReadByAReadOnlyAttachAndCompletedByAWritableOne) {
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("sealed.qvs");
  make_store(path);
  const std::string committed = bytes_of(path);
  commit_with_store_writes_failing(path);
  ASSERT_EQ(bytes_of(path), committed);
  {
    Runtime reader;
    ASSERT_EQ(open_store(reader, path, 1, 1), kOk);
    ASSERT_EQ(reader.store.attach(kUnit, 2), kOk);
    EXPECT_EQ(get_int(reader, "V0"), -1);
    EXPECT_EQ(get_int(reader, "V39"), -39);
    EXPECT_EQ(get_int(reader, "V20"), 20);
    EXPECT_EQ(reader.store.detach(kUnit, 1), kOk);
  }
  EXPECT_EQ(bytes_of(path), committed);
  EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
  {
    // A writable attach whose completion fails refuses, keeping the journal.
    testing::FaultyFileSystem fs;
    Runtime rt(fs);
    ASSERT_EQ(open_store(rt, path, 1), kOk);
    fs.only_for(path);
    fs.fail_writes(ENOSPC);
    EXPECT_EQ(rt.store.attach(kUnit, 2), kWriteFailed);
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
  }
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  EXPECT_EQ(get_int(rt, "V0"), -1);
  EXPECT_EQ(get_int(rt, "V39"), -39);
  EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
}

// A journal that is not sealed, or sealed for another state of the store,
// is never applied, and a writable attach removes it; a file of the
// journal's name that is no journal at all is left alone.
TEST(Journal, AJournalThatIsNotTheStoresIsRemovedUnapplied) {
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("foreign.qvs");
  make_store(path);
  commit_with_store_writes_failing(path);
  const std::string sealed = bytes_of(path + "-journal");
  struct Case {
    const char* what;
    std::string journal;
    bool removed;
  };
  std::string other_state = sealed;
  other_state[32] ^= 1;  // the old header it names, and so its checksum
  const Case cases[] = {
      {"empty", "", true},
      {"torn", sealed.substr(0, sealed.size() - 100), true},
      {"a header alone", sealed.substr(0, 512), true},
      {"unsealed", std::string(512, '\0') + sealed.substr(512), true},
      {"its checksum wrong", other_state, true},
      {"another program's file", std::string(4096, 'x'), false},
  };
  const std::string committed = bytes_of(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path + "-journal", std::ios::binary | std::ios::trunc) << c.journal;
    Runtime rt;
    ASSERT_EQ(open_store(rt, path, 1), kOk);
    ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
    EXPECT_EQ(get_int(rt, "V0"), 0);
    EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
    EXPECT_EQ(std::filesystem::exists(path + "-journal"), !c.removed);
    EXPECT_EQ(bytes_of(path), committed);
  }
}

// A store that another store's name puts where its journal would go: the
// commit that needs a journal refuses (150) rather than empty the other
// store, and both files stay as they were.
TEST(Journal, AFileInTheJournalsPlaceThatIsNoJournalIsNeverOverwritten) {
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("x.qvs");
  make_store(path);
  make_store(path + "-journal");
  const std::string committed = bytes_of(path), other = bytes_of(path + "-journal");
  Runtime rt;
  ASSERT_EQ(open_store(rt, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  ASSERT_EQ(set_int(rt, "V39", -1), kOk);
  EXPECT_EQ(rt.store.detach(kUnit, 1), kWriteFailed);
  EXPECT_EQ(bytes_of(path), committed);
  EXPECT_EQ(bytes_of(path + "-journal"), other);
}

}  // namespace
}  // namespace qv::reliability
