// Signals stop qv run as they stop tools people know: Ctrl-C to the process
// group, also while --exec waits for a command; a command that dies of
// SIGINT or SIGQUIT; SIGTERM, SIGHUP and SIGQUIT sent to the tool alone; a
// closed output pipe. The tool then ends by the same signal (the shell
// reports 128 plus it), the store is left as it was, and neither the
// scratch folder nor a working copy stays behind.
//
// Windows has none of these signals: Ctrl-C and Ctrl-Break are events of a
// console, which reach only the programs attached to it, and the headless
// test run has none. There the cases that send a signal are skipped, and
// the one case without a console runs: a command that Ctrl-C ended.
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "tool_runner.h"

namespace qvtest {
namespace {

class SignalTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::filesystem::create_directory(temp());
    ASSERT_EQ(qv({"set", "s.qvs", "COUNT", "1"}).exit_code, 0);
    store_ = read(path("s.qvs"));
  }

  // The folder the tool makes its scratch folder in, through TMPDIR (TMP on
  // Windows).
  std::string temp() const { return path("tmp"); }

#ifndef _WIN32
  // Starts qv in a process group of its own, as a shell starts a job, with
  // its scratch folder under temp().
  pid_t start(const std::vector<std::string>& args, int stdout_fd = -1) const {
    std::vector<std::string> argv_text = {QV_TOOL_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    const std::string out = path(".stdout"), err = path(".stderr"), tmp = temp();
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      std::vector<char*> argv;
      for (std::string& a : argv_text) argv.push_back(a.data());
      argv.push_back(nullptr);
      setenv("TMPDIR", tmp.c_str(), 1);
      if (chdir(dir_.c_str()) != 0 || !freopen(err.c_str(), "w", stderr)) _exit(127);
      if (stdout_fd >= 0) dup2(stdout_fd, 1);
      else if (!freopen(out.c_str(), "w", stdout)) _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid, pid);
    return pid;
  }

  // Waits until the file exists (a command has started).
  bool wait_for(const std::string& name) const {
    for (int i = 0; i < 1000; ++i) {
      if (std::filesystem::exists(path(name))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static int finish(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? shell_status(status) : -1;
  }
#endif

  // What a stopped run must leave: the store as it was, no working copy
  // beside it, no scratch folder.
  void expect_nothing_left() const {
    EXPECT_EQ(read(path("s.qvs")), store_);
    EXPECT_TRUE(std::filesystem::is_empty(temp()));
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find(".qv-"), std::string::npos) << e.path();
  }

  std::string store_;
};

#ifdef _WIN32
// What each case needs that Windows does not have.
constexpr const char* kNoSignals =
    "POSIX signals sent to the tool or its process group; Windows has console control events instead, "
    "which reach only the programs of one console, and the test run has none";
TEST_F(SignalTest, CtrlCWhileACommandRunsStopsTheRun) { GTEST_SKIP() << kNoSignals; }
TEST_F(SignalTest, ACommandThatDiesOfSigintOrSigquitStopsTheRun) {
  GTEST_SKIP() << "a command that kills itself with kill -INT $$ (POSIX signals and /bin/sh); "
                  "ACommandThatCtrlCEndedStopsTheRun is the Windows case";
}
TEST_F(SignalTest, StopSignalsEndALoopWithoutCommands) { GTEST_SKIP() << kNoSignals; }
TEST_F(SignalTest, SigtermWhileACommandRunsIsPassedOnAndStopsTheRun) { GTEST_SKIP() << kNoSignals; }
TEST_F(SignalTest, AStopAtAnyMomentOfASetEndsItCommittedOrAsItWas) { GTEST_SKIP() << kNoSignals; }
TEST_F(SignalTest, ASigkillAtAnyMomentLeavesNoCopyAndNoHalfTransfer) { GTEST_SKIP() << kNoSignals; }
TEST_F(SignalTest, AClosedOutputPipeEndsTheRunBySigpipe) {
  GTEST_SKIP() << "SIGPIPE, which Windows does not have: there the write to a closed pipe fails, "
                  "and the run ends with an error";
}

// A command that Ctrl-C ended exits with STATUS_CONTROL_C_EXIT: the run
// stops before the next command and the tool ends with the same code, the
// store left as it was and nothing left behind.
TEST_F(SignalTest, ACommandThatCtrlCEndedStopsTheRun) {
  constexpr DWORD kControlCExit = 0xC000013A;
  write("die.qv", "BEGIN\nCOUNT := 2\nRUN 'exit " + std::to_string(static_cast<int>(kControlCExit)) +
                      "'\nRUN 'echo x> goes-on'\nEND\n");
  char old_tmp[32768];
  const DWORD had_tmp = ::GetEnvironmentVariableA("TMP", old_tmp, sizeof old_tmp);
  ::SetEnvironmentVariableA("TMP", temp().c_str());
  const ToolResult r = qv({"run", "--exec", "--store", "s.qvs", "die.qv"});
  ::SetEnvironmentVariableA("TMP", had_tmp > 0 && had_tmp < sizeof old_tmp ? old_tmp : nullptr);
  EXPECT_EQ(static_cast<DWORD>(r.exit_code), kControlCExit) << r.err;
  EXPECT_FALSE(std::filesystem::exists(path("goes-on")));
  EXPECT_NE(r.err.find("the store s.qvs is left as it was"), std::string::npos) << r.err;
  expect_nothing_left();
}
#else
TEST_F(SignalTest, CtrlCWhileACommandRunsStopsTheRun) {
  write("wait.qv",
        "BEGIN\nCOUNT := COUNT + 1\nWHILE (COUNT > 0) DO\n"
        "  RUN 'touch started; sleep 30'\n  RUN 'touch goes-on'\nENDDO\nEND\n");
  pid_t qv = start({"run", "--exec", "--store", "s.qvs", "wait.qv"});
  ASSERT_TRUE(wait_for("started"));
  kill(-qv, SIGINT);  // the terminal sends it to the whole foreground job
  EXPECT_EQ(finish(qv), 128 + SIGINT);
  EXPECT_FALSE(std::filesystem::exists(path("goes-on")));
  EXPECT_NE(read(path(".stderr")).find("the store s.qvs is left as it was"), std::string::npos);
  expect_nothing_left();
}

TEST_F(SignalTest, ACommandThatDiesOfSigintOrSigquitStopsTheRun) {
  for (const char* name : {"INT", "QUIT"}) {
    write("die.qv", std::string("BEGIN\nCOUNT := 2\nRUN 'kill -") + name + " $$'\nRUN 'touch goes-on'\nEND\n");
    EXPECT_EQ(finish(start({"run", "--exec", "--store", "s.qvs", "die.qv"})),
              128 + (std::string(name) == "INT" ? SIGINT : SIGQUIT))
        << name;
    EXPECT_FALSE(std::filesystem::exists(path("goes-on"))) << name;
    expect_nothing_left();
  }
  // Other ends of a command are its exit status, which the program sees.
  write("term.qv", "BEGIN\nRUN 'kill -TERM $$'\nIF (RC = " + std::to_string(128 + SIGTERM) +
                       ") THEN\n  COUNT := 7\nENDIF\nEND\n");
  EXPECT_EQ(finish(start({"run", "--exec", "--store", "s.qvs", "term.qv"})), 0);
  EXPECT_EQ(qv({"get", "s.qvs", "COUNT"}).out, "7\n");
}

TEST_F(SignalTest, StopSignalsEndALoopWithoutCommands) {
  write("spin.qv", "BEGIN\nCOUNT := 5\nN = 0\nWHILE (N < 1) DO\n  N = 0\nENDDO\nEND\n");
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    pid_t qv = start({"run", "--store", "s.qvs", "spin.qv"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(qv, signal);
    EXPECT_EQ(finish(qv), 128 + signal) << signal;
    expect_nothing_left();
  }
}

TEST_F(SignalTest, SigtermWhileACommandRunsIsPassedOnAndStopsTheRun) {
  write("wait.qv", "BEGIN\nCOUNT := 3\nRUN 'touch started; sleep 30'\nRUN 'touch goes-on'\nEND\n");
  pid_t qv = start({"run", "--exec", "--store", "s.qvs", "wait.qv"});
  ASSERT_TRUE(wait_for("started"));
  const auto sent = std::chrono::steady_clock::now();
  kill(qv, SIGTERM);  // to the tool alone
  EXPECT_EQ(finish(qv), 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(20));
  EXPECT_FALSE(std::filesystem::exists(path("goes-on")));
  expect_nothing_left();
}

// How long the command takes, run once to the end: the span the stops of
// the next tests are spread over.
std::chrono::microseconds duration_of(const std::function<void()>& command) {
  const auto begun = std::chrono::steady_clock::now();
  command();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
}

// The exit status says whether the store was committed: 0 when it was
// (also when the stop came while it was being written), the stop's 128
// plus SIGTERM when it is as it was. Stops at moments drawn with a fixed
// seed over the command's whole life.
TEST_F(SignalTest, AStopAtAnyMomentOfASetEndsItCommittedOrAsItWas) {
  std::mt19937 draw(28);
  const auto span = duration_of([&] { EXPECT_EQ(finish(start({"set", "s.qvs", "N", "1"})), 0); });
  std::string value = "1";
  for (int i = 2; i <= 200; ++i) {
    pid_t tool = start({"set", "s.qvs", "N", std::to_string(i)});
    std::this_thread::sleep_for(std::chrono::microseconds(draw() % (span.count() * 3 / 2 + 1)));
    kill(tool, SIGTERM);
    const int code = finish(tool);
    const std::string err = read(path(".stderr"));
    if (code == 0) {
      value = std::to_string(i);
    } else {
      EXPECT_EQ(code, 128 + SIGTERM) << i << ": " << err;
      EXPECT_EQ(err.find("is committed"), std::string::npos) << i << ": " << err;
    }
    ASSERT_EQ(qv({"get", "s.qvs", "N"}).out, value + "\n") << i << ": exit " << code << ", " << err;
  }
}

// A SIGKILL at any moment of a run leaves no copy beside the store and the
// store at one of its commits: both halves of a transfer, or neither.
TEST_F(SignalTest, ASigkillAtAnyMomentLeavesNoCopyAndNoHalfTransfer) {
  write("start.qv", "DIMCH PAD(20)\nBEGIN\nACC1 := 100\nPAD(20) := 'between'\nACC2 := 100\nEND\n");
  ASSERT_EQ(qv({"run", "--store", "s.qvs", "start.qv"}).exit_code, 0);
  write("move.qv", "BEGIN\nACC1 := ACC1 - 10\nI = 0\nWHILE (I < 200) DO\n  I = I + 1\nENDDO\n"
                   "ACC2 := ACC2 + 10\nEND\n");
  std::mt19937 draw(28);
  const auto span = duration_of([&] { EXPECT_EQ(finish(start({"run", "--store", "s.qvs", "move.qv"})), 0); });
  for (int i = 0; i < 200; ++i) {
    pid_t tool = start({"run", "--store", "s.qvs", "move.qv"});
    std::this_thread::sleep_for(std::chrono::microseconds(draw() % (span.count() * 3 / 2 + 1)));
    kill(tool, SIGKILL);
    finish(tool);
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      ASSERT_EQ(e.path().filename().string().find(".qv-"), std::string::npos) << i << ": " << e.path();
    const ToolResult acc1 = qv({"get", "s.qvs", "ACC1"}), acc2 = qv({"get", "s.qvs", "ACC2"});
    ASSERT_EQ(acc1.exit_code, 0) << i << ": " << acc1.err;
    ASSERT_EQ(std::stoi(acc1.out) + std::stoi(acc2.out), 200) << i << ": " << acc1.out << acc2.out;
  }
}

TEST_F(SignalTest, AClosedOutputPipeEndsTheRunBySigpipe) {
  write("talk.qv", "BEGIN\nCOUNT := 4\nN = 0\nWHILE (N < 1) DO\n  RUN 'say something'\nENDDO\nEND\n");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  pid_t qv = start({"run", "--store", "s.qvs", "talk.qv"}, pipe_fds[1]);
  close(pipe_fds[1]);
  EXPECT_EQ(finish(qv), 128 + SIGPIPE);
  expect_nothing_left();
}

#endif

}  // namespace
}  // namespace qvtest
