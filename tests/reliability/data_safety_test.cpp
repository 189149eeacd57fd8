// One writer per store file, and bounded work on crafted files. A store
// attached by one process, by another runtime of this one, or on another
// unit is refused with 160 everywhere else, and what the first writer set
// stays; the lock goes with the detach. Crafted headers and a sparse
// program with a jump to the last record number, each a few hundred bytes
// of data, run in a child under a file-size and an address-space limit.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

#include "channels/scratch_dir.h"
#include "compiler/program_record.h"
#include "variables/assignment.h"
#include "variables/reading.h"
#include "interpreter/program_cache.h"
#include "reliability/store_image.h"

namespace qv::reliability {
namespace {

constexpr std::int32_t kUnit = 41;
constexpr std::int32_t kOtherUnit = 42;
constexpr std::int32_t kProgramUnit = 43;

// The sanitizers reserve terabytes of address space up front, so an
// address-space limit is set only without them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Runs body in a child process and gives its exit code (-1 when it died of
// a signal); body returns 0 when all went well. Windows has no fork: there
// body runs in this process, and the limits of limit_child are not set.
int in_child(const std::function<int()>& body) {
#ifdef _WIN32
  return body();
#else
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int wstatus = 0;
  if (child < 0 || ::waitpid(child, &wstatus, 0) != child) return -2;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
#endif
}

Status open_store(Runtime& rt, std::int32_t unit, const std::string& path, std::int32_t disposition) {
  return rt.units.open(unit, path, channels::kStoreRecordLength, disposition, 0);
}

std::int32_t read_int(Runtime& rt, std::int32_t unit, const std::string& name, Status& status) {
  std::int32_t value = 0, type = 0;
  status = variables::read_as_integer(rt.store, unit, name, value, type);
  return value;
}

// A store with KEEP = 123, attached on kUnit of rt.
void attach_kept_store(Runtime& rt, const std::string& path) {
  ASSERT_EQ(open_store(rt, kUnit, path, 3), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 1), kOk);
  ASSERT_EQ(variables::set_number(rt.store, kUnit, "KEEP", values::TypedValue::integer(123)), kOk);
}

// Detaches, attaches again and finds KEEP = 123 and every name set.
void expect_kept(Runtime& rt, const std::string& path, const std::vector<std::string>& also) {
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);
  ASSERT_EQ(open_store(rt, kUnit, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  Status s = -1;
  EXPECT_EQ(read_int(rt, kUnit, "KEEP", s), 123);
  EXPECT_EQ(s, kOk);
  for (const std::string& name : also) {
    read_int(rt, kUnit, name, s);
    EXPECT_EQ(s, kOk) << name;
  }
  EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
}

TEST(OneWriterPerStore, AnotherProcessIsRefusedUntilTheDetach) {
#ifdef _WIN32
  GTEST_SKIP() << "the second process comes from fork, which Windows does not have; "
                  "AnotherRuntimeOrUnitOfThisProcessIsRefused takes the lock through a second handle";
#endif
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("shared.qvs");
  Runtime rt;
  attach_kept_store(rt, path);
  // The child tries both modes, then a variable through the refused unit.
  const auto second_writer = [&path] {
    Runtime child;
    if (open_store(child, kUnit, path, 1) != kOk) return 10;
    if (child.store.attach(kUnit, 2) != kAttachedElsewhere) return 11;
    if (child.store.attach(kUnit, 1) != kAttachedElsewhere) return 12;
    if (variables::set_number(child.store, kUnit, "OTHER", values::TypedValue::integer(1)) != kNotAttached) return 13;
    return 0;
  };
  EXPECT_EQ(in_child(second_writer), 0);
  ASSERT_EQ(variables::set_number(rt.store, kUnit, "AFTER", values::TypedValue::integer(2)), kOk);
  expect_kept(rt, path, {"AFTER"});
  Status s = -1;
  ASSERT_EQ(open_store(rt, kUnit, path, 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  read_int(rt, kUnit, "OTHER", s);
  EXPECT_EQ(s, store::kNotFound);
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);
  // Detached, the file takes a writer again.
  EXPECT_EQ(in_child([&path] {
              Runtime child;
              if (open_store(child, kUnit, path, 1) != kOk) return 10;
              return child.store.attach(kUnit, 2) == kOk ? 0 : 11;
            }),
            0);
}

// Two runtimes of one process, and two units of one runtime on the same
// file (the second opened through another name of it): both refused.
TEST(OneWriterPerStore, AnotherRuntimeOrUnitOfThisProcessIsRefused) {
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("shared.qvs");
  const std::string link = dir.file("link.qvs");
  Runtime rt;
  attach_kept_store(rt, path);
  // A symbolic link where the system makes one (not every Windows user
  // may), else a hard link: either is another name of the same file.
  std::error_code no_symlink;
  std::filesystem::create_symlink(path, link, no_symlink);
  if (no_symlink) std::filesystem::create_hard_link(path, link);

  Runtime other;
  ASSERT_EQ(open_store(other, kUnit, link, 1), kOk);
  EXPECT_EQ(other.store.attach(kUnit, 2), kAttachedElsewhere);
  ASSERT_EQ(open_store(rt, kOtherUnit, link, 1), kOk);
  EXPECT_EQ(rt.store.attach(kOtherUnit, 2), kAttachedElsewhere);
  EXPECT_EQ(rt.store.attach(kOtherUnit, 1), kAttachedElsewhere);
  EXPECT_EQ(variables::set_number(rt.store, kOtherUnit, "LOST", values::TypedValue::integer(1)), kNotAttached);
  ASSERT_EQ(variables::set_number(rt.store, kUnit, "AFTER", values::TypedValue::integer(2)), kOk);
  Status s = -1;
  EXPECT_EQ(read_int(rt, kUnit, "AFTER", s), 2);
  EXPECT_EQ(rt.units.close(kOtherUnit, false), kOk);
  expect_kept(rt, path, {"AFTER"});
  // The first detach let go of the lock: the other runtime attaches now.
  EXPECT_EQ(other.store.attach(kUnit, 2), kOk);
  EXPECT_EQ(other.store.detach(kUnit, 3), kOk);
}

// Files that tell their identity but keep no locks (as on some network
// file systems): two units of one table still exclude each other.
TEST(OneWriterPerStore, UnitsOfOneTableExcludeEachOtherWithoutSystemLocks) {
  testing::MemoryFileSystem fs;
  fs.tell_identity(true);
  class NoLocks final : public channels::FileSystem {
   public:
    explicit NoLocks(channels::FileSystem& inner) : inner_(inner) {}
    int open(const std::string& path, channels::Disposition d, bool read_only,
             std::unique_ptr<channels::File>* file) override {
      std::unique_ptr<channels::File> opened;
      const int s = inner_.open(path, d, read_only, &opened);
      if (s == 0) *file = std::make_unique<Unlocked>(std::move(opened));
      return s;
    }
    int remove(const std::string& path) override { return inner_.remove(path); }

   private:
    struct Unlocked final : channels::File {
      explicit Unlocked(std::unique_ptr<channels::File> f) : f_(std::move(f)) {}
      int read_at(std::uint64_t o, void* d, std::size_t n, std::size_t* done) override { return f_->read_at(o, d, n, done); }
      int write_at(std::uint64_t o, const void* d, std::size_t n) override { return f_->write_at(o, d, n); }
      int sync() override { return f_->sync(); }
      int size(std::uint64_t* bytes) override { return f_->size(bytes); }
      int close() override { return f_->close(); }
      int identity(channels::FileIdentity* id) override { return f_->identity(id); }
      std::unique_ptr<channels::File> f_;
    };
    channels::FileSystem& inner_;
  } no_locks(fs);
  Runtime rt(no_locks);
  ASSERT_EQ(open_store(rt, kUnit, "s.qvs", 3), kOk);
  ASSERT_EQ(open_store(rt, kOtherUnit, "s.qvs", 1), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 1), kOk);
  EXPECT_EQ(rt.store.attach(kOtherUnit, 1), kAttachedElsewhere);
  ASSERT_EQ(rt.store.detach(kUnit, 1), kOk);
  EXPECT_EQ(rt.store.attach(kOtherUnit, 2), kOk);
}

// ---- Crafted files ----

// Limits the child: writes beyond the file-size limit fail (EFBIG, no
// signal), allocations beyond the address-space limit fail. Windows has no
// such limits: there the checks of the file's size after the run remain.
int limit_child() {
#ifdef _WIN32
  return 0;
#else
  constexpr std::uint64_t kFileSizeLimit = std::uint64_t{8} << 20;  // two new stores' block bases
  constexpr rlim_t kAddressSpaceLimit = rlim_t{1} << 30;
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit fsize = {kFileSizeLimit, kFileSizeLimit};
  if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) return 90;
  if (kLimitAddressSpace) {
    struct rlimit as = {kAddressSpaceLimit, kAddressSpaceLimit};
    if (::setrlimit(RLIMIT_AS, &as) != 0) return 91;
  }
  return 0;
#endif
}

struct CraftedStore {
  const char* what;
  store::StoreHeader header;
  bool attaches;
  // The most records the file may hold after a host set a variable, inside
  // a block when the header opens one.
  std::uint64_t records_after;
};

std::vector<CraftedStore> crafted_stores() {
  std::vector<CraftedStore> cases;
  store::StoreHeader h;
  h.block_base = h.block_free = 2147483000;
  h.global_free = 2147480000;
  h.global_last = 1;
  h.highest_record = 1;
  cases.push_back({"a global free slot at 2147480000", h, false, 1});
  h = {};
  h.block_level = 1;
  h.block_base = h.block_free = INT32_MAX - 8;
  h.highest_record = 1;
  cases.push_back({"a block base at 2147483639", h, false, 1});
  h.block_free = h.block_base + 1;
  h.block_last = h.block_base;
  cases.push_back({"a block entry at 2147483639", h, false, 1});
  h = {};
  h.highest_record = 8000000;
  cases.push_back({"a highest record of 8000000", h, false, 1});
  h = {};
  h.block_level = 1;
  h.highest_record = 1;
  cases.push_back({"a new store's block base, inside a block", h, true, kNewBlockBase / 8 + 1});
  return cases;
}

TEST(CraftedFiles, AStoreHeaderNeverSendsWritesFarPastTheFile) {
  for (const CraftedStore& c : crafted_stores()) {
    channels::testing::ScratchDir dir;
    const std::string path = dir.file("crafted.qvs");
    channels::testing::write_file(path, records_from(0, {header_slot(c.header)}));
    const int code = in_child([&] {
      if (int s = limit_child(); s != 0) return s;
      Runtime rt;
      if (open_store(rt, kUnit, path, 1) != kOk) return 10;
      const Status attached = rt.store.attach(kUnit, 2);
      if ((attached == kOk) != c.attaches) return 11;
      if (attached != kOk) return attached == store::kNoStoreHeader ? 0 : 12;
      if (variables::set_number(rt.store, kUnit, "NEW", values::TypedValue::integer(5)) != kOk) return 13;
      return rt.store.detach(kUnit, 1) == kOk ? 0 : 14;
    });
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_LE(std::filesystem::file_size(path), c.records_after * kRecordBytes) << c.what;
  }
}

// A program file of two records: record 1 jumps to record 2147483647, the
// end record, with nothing written between (a sparse file of 1.7 TB that
// holds 1600 bytes). It runs to its end twice; the program cache keeps the
// far record without a table of two billion places.
TEST(CraftedFiles, AJumpToTheLastRecordNumberCostsNoMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "a file written at 1.7 TB is sparse on Windows only when marked so (FSCTL_SET_SPARSE), "
                  "and no address-space limit can be set for the run";
#endif
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("sparse.qvi");
  const std::uint64_t last_offset = std::uint64_t{INT32_MAX - 1} * compiler::kRecordLength;
  {
    std::string jump(compiler::kRecordLength, ' ');
    jump.replace(0, 3, "SP:");
    jump.replace(3, 4, le32(INT32_MAX));
    std::string end(compiler::kRecordLength, ' ');
    end.replace(0, 3, "PE:");
    std::ofstream out(path, std::ios::binary);
    out << jump;
    out.seekp(static_cast<std::streamoff>(last_offset));
    out << end;
    if (!out) GTEST_SKIP() << "this file system holds no 1.7 TB sparse file";
  }
  const int code = in_child([&] {
    if (int s = limit_child(); s != 0) return s;
    Runtime rt;
    if (rt.units.open(kProgramUnit, path, channels::kProgramRecordLength, 1, 1) != kOk) return 10;
    if (open_store(rt, kUnit, dir.file("s.qvs"), 3) != kOk || rt.store.attach(kUnit, 1) != kOk) return 11;
    for (int run = 0; run < 2; ++run) {
      std::string command(128, ' ');
      std::int32_t counter = 0;
      if (rt.interpreter.qva2pk(kProgramUnit, kUnit, std::span<char>(command), counter) != kOk) return 12;
    }
    interpreter::ProgramCache cache;
    const compiler::ProgramRecord end = compiler::ProgramRecord::blank();
    if (cache.insert(kProgramUnit, 1, INT32_MAX, end) == nullptr) return 13;
    if (cache.find(kProgramUnit, 1, INT32_MAX) == nullptr) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace qv::reliability
