// qv run --store and qv set change a store as a whole or not at all: a run
// that fails or stops leaves the store file byte for byte as it was, an
// exclusive lock keeps a second writer out, --init starts a counter on a
// fresh store, and no command line lets the tool write over its own inputs.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "tool_runner.h"

namespace qvtest {
namespace {

using StoreSafetyTest = ToolTest;

// The names in the scratch directory that a run left beside the store.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".qv-") != std::string::npos) out.push_back(name);
  }
  return out;
}

struct FailingRun {
  const char* program;
  std::vector<std::string> options;
  const char* message;  // part of the error
};

TEST_F(StoreSafetyTest, AFailedOrStoppedRunLeavesTheStoreByteForByte) {
  write("start.qv", "BEGIN\nCOUNT := 1\nEND\n");
  const FailingRun cases[] = {
      // A variable set inside a block before a run-time error.
      {"BEGIN\nK = 5\nCOUNT := COUNT + 1\nX = 1 / 0\nEND\n", {}, "division by zero"},
      {"BEGIN\nCOUNT := COUNT + 1\nWHILE (COUNT > 0) DO\nK = 1\nENDDO\nEND\n", {"--max-steps", "50"},
       "stopped after 50 records"},
      {"BEGIN\nCOUNT := COUNT + 1\nRUN 'exit 4'\nEND\n", {"--exec", "--stop-on-failure"},
       "the command exited with status 4"},
      {"BEGIN\nCOUNT := COUNT + 1\nEND\n", {"--set", "COUNT='text'"}, "--set COUNT"},
  };
  for (const FailingRun& c : cases) {
    ASSERT_EQ(qv({"run", "--store", "s.qvs", "start.qv"}).exit_code, 0);
    const std::string before = read(path("s.qvs"));
    write("fail.qv", c.program);
    std::vector<std::string> args = {"run", "--store", "s.qvs", "fail.qv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolResult r = qv(args);
    EXPECT_NE(r.exit_code, 0) << c.program;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qv: note: the store s.qvs is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(read(path("s.qvs")), before) << c.program;
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{}) << c.program;
    // The next run finds the store as the last good run left it: outside
    // every block, without the failed run's block variables.
    write("after.qv", "BEGIN\nIF (COUNT = 1) THEN\nRUN SAME\nENDIF\nEND\n");
    ToolResult after = qv({"run", "--store", "s.qvs", "after.qv", "--show", "K"});
    EXPECT_EQ(after.out, "SAME\n") << c.program;
    EXPECT_NE(after.err.find("--show K: no variable of that name exists"), std::string::npos) << after.err;
    EXPECT_NE(qv({"vars", "--json", "s.qvs"}).out.find("\"block_level\":0,"), std::string::npos);
  }
}

TEST_F(StoreSafetyTest, AFailedRunOnAMissingStoreLeavesNoFile) {
  write("fail.qv", "BEGIN\nX = 1 / 0\nEND\n");
  EXPECT_EQ(qv({"run", "--store", "new.qvs", "fail.qv"}).exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(path("new.qvs")));
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
}

TEST_F(StoreSafetyTest, KeepPartialKeepsTheStateTheRunStoppedIn) {
  write("fail.qv", "BEGIN\nA := 1\nX = 1 / 0\nEND\n");
  ToolResult r = qv({"run", "--store", "s.qvs", "--keep-partial", "fail.qv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("qv: note: the store s.qvs holds the state the run stopped in (--keep-partial)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(qv({"get", "s.qvs", "A"}).out, "1\n");
}

TEST_F(StoreSafetyTest, InitStartsACounterOnAFreshStoreAndLeavesItAloneAfterwards) {
  for (int run = 1; run <= 3; ++run) {
    ToolResult r = qv({"run", "--store", "c.qvs", "--init", "COUNT=0", example("counter.qv"), "--show", "COUNT"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(run == 1 ? "'echo first run'\n" : "'echo run again'\n") + "COUNT = " +
                         std::to_string(run) + "\n");
    EXPECT_EQ(r.err, "");
  }
}

// The commands of the README's tour, run as written from the top of a copy
// of the source tree's sample programs, twice: the first run on a fresh
// store and a later one.
TEST_F(StoreSafetyTest, TheReadmesCommandsRunAsWritten) {
  std::ifstream readme(std::string(QV_EXAMPLES_DIR) + "/../README.md");
  std::vector<std::vector<std::string>> commands;
  std::string line;
  constexpr const char* kTool = "    build/tools/qv";
  while (std::getline(readme, line)) {
    if (line.rfind(kTool, 0) != 0) continue;
    std::istringstream words(line.substr(std::char_traits<char>::length(kTool)));
    std::vector<std::string> args;
    for (std::string w; words >> w && w != "#";) args.push_back(w);
    commands.push_back(args);
  }
  ASSERT_GE(commands.size(), 5u);
  std::filesystem::create_directories(path("examples/programs"));
  for (const auto& e : std::filesystem::directory_iterator(std::string(QV_EXAMPLES_DIR) + "/programs"))
    std::filesystem::copy_file(e.path(), path("examples/programs/" + e.path().filename().string()));
  for (int round = 1; round <= 2; ++round)
    for (const std::vector<std::string>& args : commands) {
      ToolResult r = qv(args);
      std::string shown;
      for (const std::string& a : args) shown += a + " ";
      EXPECT_EQ(r.exit_code, 0) << "round " << round << ": qv " << shown << "\n" << r.err;
    }
}

// A file lock held by this test process stands for another process that
// has the store attached (or a run of it under way): the lock the library
// takes, flock on POSIX systems, a range lock of the byte at 2^48 on
// Windows.
constexpr bool kExclusive = true, kShared = false;
class HeldLock {
 public:
#ifdef _WIN32
  HeldLock(const std::string& file, bool exclusive)
      : handle_(::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    OVERLAPPED at{};
    at.OffsetHigh = 1u << 16;  // 2^48
    EXPECT_TRUE(::LockFileEx(handle_, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                             0, &at));
  }
  ~HeldLock() { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
#else
  HeldLock(const std::string& file, bool exclusive) : fd_(open(file.c_str(), O_RDONLY)) {
    EXPECT_EQ(flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB), 0);
  }
  ~HeldLock() { close(fd_); }

 private:
  int fd_;
#endif
};

TEST_F(StoreSafetyTest, AStoreInUseElsewhereIsRefusedWithItsName) {
  ASSERT_EQ(qv({"set", "s.qvs", "N", "1"}).exit_code, 0);
  const std::string before = read(path("s.qvs"));
  const char* in_use = "s.qvs: the store file is attached elsewhere";
  {
    HeldLock lock(path("s.qvs"), kExclusive);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"run", "--store", "s.qvs", example("count.qv")},
                                               {"set", "s.qvs", "N", "2"},
                                               {"vars", "s.qvs"},
                                               {"get", "s.qvs", "N"},
                                               {"debug", "--store", "s.qvs", example("count.qv")}}) {
      ToolResult r = qv(args);
      EXPECT_EQ(r.exit_code, 1) << args[0];
      EXPECT_NE(r.err.find(in_use), std::string::npos) << args[0] << ": " << r.err;
    }
  }
  EXPECT_EQ(read(path("s.qvs")), before);
  // Readers share: a reader holding the file keeps writers out, not readers.
  HeldLock shared(path("s.qvs"), kShared);
  EXPECT_EQ(qv({"get", "s.qvs", "N"}).out, "1\n");
  EXPECT_NE(qv({"debug", "--store", "s.qvs", example("count.qv")}, "print N\n").out.find("N = 1"), std::string::npos);
  EXPECT_NE(qv({"set", "s.qvs", "N", "2"}).err.find(in_use), std::string::npos);
}

TEST_F(StoreSafetyTest, ASecondWriterWhileARunWaitsAtACommandIsRefusedAndNothingIsLost) {
  // The run creates 60 variables, then waits in a command for the go file.
  std::string program = "BEGIN\n";
  for (int i = 1; i <= 60; ++i) program += "V" + std::to_string(i) + " := " + std::to_string(i) + "\n";
#ifdef _WIN32
  // cmd.exe has no sleep: the waiting batch file pings itself for a second.
  write("wait.cmd", "@echo off\r\necho x>started\r\n:again\r\nif exist go exit 0\r\n"
                    "ping -n 2 127.0.0.1 >nul\r\ngoto again\r\n");
  program += "RUN 'wait.cmd'\nEND\n";
#else
  program += "RUN 'touch started; while [ ! -e go ]; do sleep 0.01; done'\nEND\n";
#endif
  write("many.qv", program);
  const std::string out = path("first.out");
#ifdef _WIN32
  HANDLE first = start_windows({QV_TOOL_PATH, "run", "--exec", "--store", "cc.qvs", "many.qv"},
                               write(".stdin-first", ""), out, path("first.err"));
  ASSERT_NE(first, nullptr);
#else
  pid_t first = fork();
  if (first == 0) {
    if (chdir(dir_.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
      _exit(127);
    execl(QV_TOOL_PATH, "qv", "run", "--exec", "--store", "cc.qvs", "many.qv", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(first, 0);
#endif
  for (int i = 0; i < 1000 && !std::filesystem::exists(path("started")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(path("started")));
  write("other.qv", "BEGIN\nW := 1\nEND\n");
  ToolResult second = qv({"run", "--store", "cc.qvs", "other.qv"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("cc.qvs: the store file is attached elsewhere"), std::string::npos) << second.err;
  ToolResult set = qv({"set", "cc.qvs", "Y", "5"});
  EXPECT_EQ(set.exit_code, 1);
  write("go", "");
#ifdef _WIN32
  EXPECT_EQ(finish_windows(first), 0) << read(out) << read(path("first.err"));
#else
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_EQ(shell_status(status), 0) << read(out);
#endif
  ToolResult vars = qv({"vars", "cc.qvs"});
  EXPECT_EQ(vars.exit_code, 0) << vars.err;
  EXPECT_NE(vars.out.find("V60 "), std::string::npos);
  EXPECT_EQ(qv({"get", "cc.qvs", "V60"}).out, "60\n");
  // Once the run is done the store takes writers again.
  EXPECT_EQ(qv({"set", "cc.qvs", "Y", "5"}).exit_code, 0);
  EXPECT_EQ(qv({"run", "--store", "cc.qvs", "other.qv", "--show", "V1"}).out, "V1 = 1\n");
}

TEST_F(StoreSafetyTest, ACommandLeftRunningHoldsNoneOfTheToolsFiles) {
#ifdef _WIN32
  // The command goes on in the background for two seconds (start /b). Had
  // it inherited a handle on the store, the next run could not replace it.
  // (Wine's start passes no handles on, so under Wine this shows only that
  // the store is free at once.)
  write("p.qv", "BEGIN\nN := 1\nRUN 'start /b ping -n 3 127.0.0.1 <nul >nul 2>&1'\nEND\n");
  ASSERT_EQ(qv({"run", "--exec", "--store", "s.qvs", "p.qv"}).exit_code, 0);
  const auto started = std::chrono::steady_clock::now();
  ToolResult next = qv({"run", "--store", "s.qvs", "-e", "N := N + 1", "--show", "N"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.out, "N = 2\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "the command ended first";
  std::this_thread::sleep_for(std::chrono::seconds(2));  // its end, before the folder goes
#else
  write("p.qv", "BEGIN\nN := 1\nRUN 'ls -l /proc/self/fd >fds; sleep 3 >/dev/null 2>&1 &'\nEND\n");
  ASSERT_EQ(qv({"run", "--exec", "--store", "s.qvs", "p.qv"}).exit_code, 0);
  const std::string fds = read(path("fds"));
  EXPECT_NE(fds.find("fds"), std::string::npos) << fds;  // the command's own output
  for (const char* file : {"s.qvs", ".qv-", "p.qv"}) EXPECT_EQ(fds.find(file), std::string::npos) << file << "\n" << fds;
  // The store is free at once, though the command still runs.
  ToolResult next = qv({"run", "--store", "s.qvs", "-e", "N := N + 1", "--show", "N"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.out, "N = 2\n");
#endif
}

TEST_F(StoreSafetyTest, TheToolNeverWritesOverItsOwnInputs) {
  const std::string program = read(example("count.qv"));
  write("mine.qv", program);
  // On Windows a symbolic link needs a privilege (or developer mode), and
  // Wine makes none; without one the cases through the link cannot exist,
  // and the test says so at its end.
  std::string no_link;
#ifdef _WIN32
  if (!::CreateSymbolicLinkA(path("link.qv").c_str(), "mine.qv", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    no_link = std::system_category().message(static_cast<int>(::GetLastError()));
  else if (read(path("link.qv")) != program)
    no_link = "the link made does not lead to its target";
#else
  ASSERT_EQ(symlink("mine.qv", path("link.qv").c_str()), 0);
#endif
  ASSERT_EQ(qv({"set", "keep.qvs", "N", "1"}).exit_code, 0);
  const std::string store = read(path("keep.qvs"));
  const std::vector<std::vector<std::string>> cases = {
      {"run", "--keep", "mine.qv", "mine.qv"},
      {"run", "--keep", "./mine.qv", "link.qv"},
      {"compile", "mine.qv", "-o", "./mine.qv"},
      {"compile", "mine.qv", "-o", "link.qv"},
      {"compile", "link.qv", "-o", dir_ + "/mine.qv"},
      {"run", "--keep", "keep.qvs", "--store", "keep.qvs", "mine.qv"},
      {"run", "--keep", "fresh.qvs", "--store", "./fresh.qvs", "mine.qv"},
      {"run", "--store", "mine.qv", "mine.qv"},
  };
  for (const std::vector<std::string>& args : cases) {
    if (!no_link.empty() && std::find(args.begin(), args.end(), "link.qv") != args.end()) continue;
    ToolResult r = qv(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.exit_code, 2) << shown;
    EXPECT_NE(r.err.find("it would be overwritten"), std::string::npos) << shown << r.err;
    EXPECT_EQ(read(path("mine.qv")), program) << shown;
    EXPECT_EQ(read(path("keep.qvs")), store) << shown;
    EXPECT_FALSE(std::filesystem::exists(path("fresh.qvs"))) << shown;
  }
  // Standard input counts as its file: the test's input is the file
  // .stdin of the scratch folder.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"run", "--keep", ".stdin", "-"}, {"run", "--keep", "./.stdin", "-"}, {"run", "--store", ".stdin", "-"}}) {
    ToolResult r = qv(args, program);
    EXPECT_EQ(r.exit_code, 2) << args[1] << " " << args[2];
    EXPECT_NE(r.err.find("is the same file as the program read from standard input; it would be overwritten"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read(path(".stdin")), program) << args[1] << " " << args[2];
  }
  if (!no_link.empty()) GTEST_SKIP() << "the cases through a symbolic link: " << no_link;
}

// A compile that fails leaves no output, and an existing one as it was;
// an output that cannot be written is named.
TEST_F(StoreSafetyTest, AFailedCompileLeavesNoHalfWrittenOutput) {
  write("bad.qv", "BEGIN\nIF (I == 1) THEN\nENDIF\nEND\n");
  write("old.qvi", "the earlier output");
  struct Case {
    std::vector<std::string> args;
    const char* target;
    const char* before;  // the target's content before; nullptr: none
  };
  const Case cases[] = {
      {{"compile", "bad.qv"}, "bad.qvi", nullptr},
      {{"compile", "bad.qv", "-o", "old.qvi"}, "old.qvi", "the earlier output"},
      {{"run", "--keep", "kept.qvi", "bad.qv"}, "kept.qvi", nullptr},
      {{"run", "--keep", "old.qvi", "bad.qv"}, "old.qvi", "the earlier output"},
  };
  for (const Case& c : cases) {
    ToolResult r = qv(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0] << " " << c.target << r.err;
    if (c.before == nullptr)
      EXPECT_FALSE(std::filesystem::exists(path(c.target))) << c.target;
    else
      EXPECT_EQ(read(path(c.target)), c.before) << c.target;
    // Nothing hidden is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".qv-"), std::string::npos) << entry.path();
  }
  write("good.qv", "BEGIN\nRUN 'x'\nEND\n");
  ASSERT_EQ(qv({"compile", "good.qv", "-o", "old.qvi"}).exit_code, 0);
  EXPECT_EQ(std::filesystem::file_size(path("old.qvi")) % 800u, 0u);
  ToolResult nowhere = qv({"compile", "good.qv", "-o", path("no/such/folder/x.qvi")});
  EXPECT_EQ(nowhere.exit_code, 1);
  EXPECT_NE(nowhere.err.find("cannot write " + path("no/such/folder/x.qvi") + ": "), std::string::npos)
      << nowhere.err;
}

TEST_F(StoreSafetyTest, ReadersRefuseDevicesFifosAndFoldersAtOnce) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The debugger steps through source lines, which a compiled program has
  // lost.
  write("p.qv", "BEGIN\nRUN X\nEND\n");
  ASSERT_EQ(qv({"compile", "p.qv"}).exit_code, 0);
  const Case everywhere[] = {
      {{"compile", "."}, "cannot open .: is a directory"},
      {{"debug", "."}, ". is a directory"},
      {{"debug", "p.qvi"}, "p.qvi is a compiled program; qv debug steps through a program's source lines"},
  };
  for (const Case& c : everywhere) {
    ToolResult r = qv(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
#ifdef _WIN32
  // Windows has no FIFOs among the files of a folder; its null device is NUL.
  const Case cases[] = {
      {{"vars", "NUL"}, "NUL is a device, not a regular file"},
      {{"get", "NUL", "N"}, "NUL is a device, not a regular file"},
      {{"list", "NUL"}, "NUL is a device, not a regular file"},
      {{"run", "--store", "NUL", example("count.qv")}, "NUL is a device, not a regular file"},
      {{"vars", "."}, ". is a directory"},
  };
#else
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const Case cases[] = {
      {{"vars", "/dev/zero"}, "/dev/zero is a device, not a regular file"},
      {{"get", "/dev/zero", "N"}, "/dev/zero is a device, not a regular file"},
      {{"vars", "fifo"}, "fifo is a FIFO, not a regular file"},
      {{"get", "fifo", "N"}, "fifo is a FIFO, not a regular file"},
      {{"list", "fifo"}, "fifo is a FIFO, not a regular file"},
      {{"list", "/dev/zero"}, "/dev/zero is a device, not a regular file"},
      {{"vars", "."}, ". is a directory"},
      {{"run", "--store", "fifo", example("count.qv")}, "fifo is a FIFO, not a regular file"},
  };
#endif
  for (const Case& c : cases) {
    ToolResult r = qv(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// 32-bit little-endian field of a slot.
void put32(std::string& bytes, std::size_t offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
}

TEST_F(StoreSafetyTest, AStoreOfOverlappingArraysIsRefusedNotUnfolded) {
  // 64 KB: a header and 2047 entries, each a character array of 32767
  // elements whose next entry is the very next slot.
  const std::size_t slots = 2048;
  std::string bytes(slots * 32, ' ');
  for (std::size_t i = 0; i < 32; ++i) bytes[i] = 0;
  put32(bytes, 0, 0);                            // block level
  put32(bytes, 4, static_cast<std::int32_t>(slots));  // block base
  put32(bytes, 8, static_cast<std::int32_t>(slots));  // global free slot
  put32(bytes, 12, static_cast<std::int32_t>(slots));
  for (std::size_t s = 1; s < slots; ++s) {
    const std::size_t at = s * 32;
    bytes[at] = 28;  // a character array
    bytes[at + 1] = static_cast<char>(0xff);
    bytes[at + 2] = 0x7f;  // 32767 elements
    bytes[at + 3] = 0;
    bytes.replace(at + 4, 12, "T" + std::to_string(s) + std::string(11 - std::to_string(s).size(), ' '));
    put32(bytes, at + 24, static_cast<std::int32_t>(s - 1));
    put32(bytes, at + 28, static_cast<std::int32_t>(s + 1));
  }
  write("overlap.qvs", bytes);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"vars", "overlap.qvs"}, {"get", "overlap.qvs", "T9"}}) {
    ToolResult r = qv(args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_NE(r.err.find("overlap.qvs: the values of the entry in slot 1 overlap the next entry"), std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace qvtest
