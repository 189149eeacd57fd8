// qv run --store and qv set commit through the library's own transaction:
// the store is changed in place (the same file, its permissions and
// links), a host that opened the store before a commit keeps its update, a
// full disk is told as such and leaves the last committed state, and a
// file system without locks works as it does for the library.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include "qv.h"
#include "tool_runner.h"

namespace qvtest {
namespace {

using StoreTransactionTest = ToolTest;

// The commands that commit a store, each changing N (given 1 before).
const std::vector<std::vector<std::string>> kCommits = {
    {"set", "s.qvs", "N", "2"},
    {"run", "--store", "s.qvs", "-e", "N := N + 1"},
    {"run", "--store", "s.qvs", "--set", "N=2", "-e", "M := N"},
};

std::string shown(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += a + " ";
  return out;
}

#ifndef _WIN32
TEST_F(StoreTransactionTest, ACommitChangesTheStoreFileInPlace) {
  for (const std::vector<std::string>& args : kCommits) {
    std::filesystem::remove(path("s.qvs"));
    std::filesystem::remove(path("hard.qvs"));
    ASSERT_EQ(qv({"set", "s.qvs", "N", "1"}).exit_code, 0);
    ASSERT_EQ(chmod(path("s.qvs").c_str(), 0604), 0);
    ASSERT_EQ(link(path("s.qvs").c_str(), path("hard.qvs").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(path("s.qvs").c_str(), &before), 0);
    ToolResult r = qv(args);
    EXPECT_EQ(r.exit_code, 0) << shown(args) << r.err;
    struct stat after {};
    ASSERT_EQ(stat(path("s.qvs").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << shown(args);
    EXPECT_EQ(after.st_mode, before.st_mode) << shown(args);
    EXPECT_EQ(after.st_uid, before.st_uid) << shown(args);
    // Every name of the file sees the commit.
    EXPECT_EQ(qv({"get", "hard.qvs", "N"}).out, "2\n") << shown(args);
  }
  // Through a symbolic link the file it leads to is changed, and the link
  // stays a link.
  ASSERT_EQ(symlink("s.qvs", path("soft.qvs").c_str()), 0);
  EXPECT_EQ(qv({"set", "soft.qvs", "N", "7"}).exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(path("soft.qvs")));
  EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "7\n");
}

// Whether user 65534 can execute or enter each path (asked in a child,
// which takes that user's identity).
bool nobody_can_use(const std::vector<std::string>& paths) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    for (const std::string& p : paths)
      if (access(p.c_str(), X_OK) != 0) _exit(1);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a shared folder with the sticky bit, a user may write a store that
// another user owns and made writable, but not replace it: the commit in
// place works, and the store keeps its owner.
TEST_F(StoreTransactionTest, AnotherUsersStoreInAStickyFolderIsChangedAndKeepsItsOwner) {
  if (getuid() != 0) GTEST_SKIP() << "needs root, to run the tool as another user";
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_TRUE(std::filesystem::create_directory(path("shared")));
  ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
  ASSERT_EQ(qv({"set", "shared/s.qvs", "N", "1"}).exit_code, 0);
  ASSERT_EQ(chmod(path("shared/s.qvs").c_str(), 0666), 0);
  // The checkout or the scratch folder may lie below a folder only root
  // can enter (a mktemp -d): then nobody cannot run the tool at all.
  if (!nobody_can_use({QV_TOOL_PATH, path("shared")}))
    GTEST_SKIP() << "user 65534 cannot reach the tool or the scratch folder here";
  const auto as_nobody = [] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
  };
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"set", "shared/s.qvs", "N", "2"},
                                             {"run", "--store", "shared/s.qvs", "-e", "N := N + 1"}}) {
    ToolResult r = qv(args, "", as_nobody);
    EXPECT_EQ(r.exit_code, 0) << shown(args) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(path("shared/s.qvs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << shown(args);
  }
  EXPECT_EQ(qv({"get", "shared/s.qvs", "N"}).out, "3\n");
}
#endif

// A host that opened the store file just before a commit and attaches it
// just after gets the committed store and keeps its own update: there is
// no new file that the name moved to.
TEST_F(StoreTransactionTest, AHostThatOpenedTheStoreBeforeACommitKeepsItsUpdate) {
  for (const std::vector<std::string>& args : kCommits) {
    std::filesystem::remove(path("s.qvs"));
    ASSERT_EQ(qv({"set", "s.qvs", "N", "1"}).exit_code, 0);
    const std::string file = path("s.qvs");
    const qv_int unit = 7, must_exist = 1, read_write = 0, existing = 2, keep = 1, five = 5;
    qv_int status = 0;
    qvbkos(&unit, file.data(), &must_exist, &read_write, &status, file.size());
    ASSERT_EQ(status, 0);
    ToolResult r = qv(args);
    EXPECT_EQ(r.exit_code, 0) << shown(args) << r.err;
    qvbkis(&unit, &existing, &status);
    EXPECT_EQ(status, 0);
    qvbksi(&unit, "HOST", &five, &status, 4);
    EXPECT_EQ(status, 0);
    qvbkss(&unit, &keep, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "2\n") << shown(args);
    EXPECT_EQ(qv({"get", "s.qvs", "HOST"}).out, "5\n") << shown(args);
  }
}

// Readers that read the file directly first let the library finish what
// a crash left of a commit: here a torn journal, which an attach removes.
TEST_F(StoreTransactionTest, ReadersFinishAJournalACrashLeftBeforeTheyRead) {
  write("p.qv", "BEGIN\nRUN 'x'\nEND\n");
  ASSERT_EQ(qv({"set", "s.qvs", "N", "4"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    const char* out;  // the start of what it prints
    const char* input;
  };
  const Case cases[] = {
      {{"get", "s.qvs", "N"}, "4\n", ""},
      {{"vars", "s.qvs"}, "N ", ""},
      {{"debug", "--store", "s.qvs", "p.qv"}, "p.qv: ", "print N\n"},
  };
  for (const Case& c : cases) {
    // A journal's magic, then no header that checks: a journal torn by a crash.
    write("s.qvs-journal", "qvjourn1" + std::string(692, 'x'));
    ToolResult r = qv(c.args, c.input);
    EXPECT_EQ(r.exit_code, 0) << shown(c.args) << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << shown(c.args) << r.out;
    EXPECT_FALSE(std::filesystem::exists(path("s.qvs-journal"))) << shown(c.args);
  }
}

TEST_F(StoreTransactionTest, AFailedRunOnAnEmptyFileLeavesItEmpty) {
  write("empty.qvs", "");
  write("fail.qv", "BEGIN\nA := 1\nX = 1 / 0\nEND\n");
  EXPECT_EQ(qv({"run", "--store", "empty.qvs", "fail.qv"}).exit_code, 1);
  EXPECT_EQ(read(path("empty.qvs")), "");
  EXPECT_EQ(qv({"run", "--store", "empty.qvs", "-e", "A := 1"}).exit_code, 0);
  EXPECT_EQ(qv({"get", "empty.qvs", "A"}).out, "1\n");
}

#ifndef _WIN32
// A file size limit stands for a full disk: the write that would pass it
// fails (with SIGXFSZ ignored) as one past the disk's end does.
TEST_F(StoreTransactionTest, AFullDiskIsToldAsSuchAndLeavesTheLastCommittedState) {
  write("grow.qv", "DIMCH BIG(2000)\nBEGIN\nBIG(2000) := 'x'\nCOUNT := 2\nEND\n");
  // More than 8 MiB of a block's arrays go out to disk during the run.
  std::string spill = "BEGIN\nCOUNT := 2\n";
  for (int i = 1; i <= 10; ++i) spill += "DIMCH BIG" + std::to_string(i) + "(8000)\n";
  write("spill.qv", spill + "END\n");
  const std::vector<std::string> cases[] = {
      {"run", "--store", "s.qvs", "grow.qv"},
      {"run", "--store", "s.qvs", "--keep-partial", "grow.qv"},
      {"run", "--store", "s.qvs", "spill.qv"},
      {"run", "--store", "s.qvs", "--keep-partial", "spill.qv"},
      {"set", "s.qvs", "WIDE(100)", "'far'"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::filesystem::remove(path("s.qvs"));
    ASSERT_EQ(qv({"run", "--store", "s.qvs", "-e", "DIMCH WIDE(100)", "-e", "BEGIN", "-e", "COUNT := 1", "-e",
                  "END"})
                  .exit_code,
              0);
    const std::string before = read(path("s.qvs"));
    const rlim_t limit = args[0] == "set" ? 512 : before.size();
    ToolResult r = qv(args, "", [limit] {
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit to = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &to);
    });
    EXPECT_EQ(r.exit_code, 1) << shown(args);
    EXPECT_NE(r.err.find("qv: error: the store s.qvs could not be written"), std::string::npos)
        << shown(args) << r.err;
    EXPECT_NE(r.err.find("qv: note: the store s.qvs is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not reach its end"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("holds the state the run stopped in"), std::string::npos) << r.err;
    EXPECT_EQ(qv({"get", "s.qvs", "COUNT"}).out, "1\n") << shown(args);
    EXPECT_EQ(qv({"get", "s.qvs", "WIDE(100)"}).out, "''\n") << shown(args);
  }
}

// A file system that refuses locks (here flock made to fail with ENOLCK)
// keeps none, for the tool as for the library: every command works
// without one.
TEST_F(StoreTransactionTest, WithoutLocksEveryCommandWorksAsTheLibraryDoes) {
  const auto no_locks = [] {
    setenv("LD_PRELOAD", QV_NO_LOCKS_LIBRARY, 1);
    // Under AddressSanitizer the preloaded library comes before its run-time.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
  };
  write("p.qv", "BEGIN\nRUN 'x'\nEND\n");
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"set", "s.qvs", "N", "1"}, ""},
      {{"run", "--store", "s.qvs", "-e", "N := N + 1", "--show", "N"}, "N = 2\n"},
      {{"get", "s.qvs", "N"}, "2\n"},
      {{"vars", "s.qvs"}, "N "},
      {{"debug", "--store", "s.qvs", "p.qv"}, "p.qv: "},
  };
  for (const Case& c : cases) {
    ToolResult r = qv(c.args, "", no_locks);
    EXPECT_EQ(r.exit_code, 0) << shown(c.args) << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << shown(c.args) << r.out;
  }
}
#endif

}  // namespace
}  // namespace qvtest
