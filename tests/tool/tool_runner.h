// Runs the qv tool as a user does, in a scratch directory of its own, and
// gives back what it printed and its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvtest {

struct ToolResult {
  int exit_code = -1;  // as a shell gives it: 128 plus the signal for a tool ended by one
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A file in the scratch directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes a file into the scratch directory and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The sample program of that name from examples/programs.
  static std::string example(const std::string& name) { return std::string(QV_EXAMPLES_DIR) + "/programs/" + name; }

  // Runs qv with the arguments in the scratch directory, with standard
  // input from the text (empty: none).
  ToolResult qv(const std::vector<std::string>& args, const std::string& input = "") const {
    const std::string in = write(".stdin", input), out = path(".stdout"), err = path(".stderr");
    std::vector<std::string> argv_text = {QV_TOOL_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0 || !freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
          !freopen(err.c_str(), "w", stderr))
        _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ToolResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) r.exit_code = shell_status(status);
    r.out = read(out);
    r.err = read(err);
    return r;
  }

  // A wait status as a shell reports it.
  static int shell_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }

  std::string dir_;
};

}  // namespace qvtest
