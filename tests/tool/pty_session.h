// A program run on a pseudo-terminal, as a user at a terminal runs it: the
// test writes what the user types and reads what the terminal shows.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace qvtest {

class PtySession {
 public:
  // Starts argv[0] with the arguments in dir, its standard input, output
  // and error all on the terminal; env holds NAME=VALUE settings added to
  // its environment.
  PtySession(const std::vector<std::string>& args, const std::string& dir,
             const std::vector<std::string>& env = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    const std::string slave_name = name;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int slave = open(slave_name.c_str(), O_RDWR);
      if (slave < 0) _exit(127);
      ioctl_controlling(slave);
      termios t{};
      if (tcgetattr(slave, &t) == 0) {
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // what is typed is not shown twice
        tcsetattr(slave, TCSANOW, &t);
      }
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      if (chdir(dir.c_str()) != 0) _exit(127);
      for (const std::string& setting : env) {
        const std::size_t eq = setting.find('=');
        setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
      }
      std::vector<std::string> copy = args;
      std::vector<char*> argv;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return master_ >= 0 && pid_ > 0; }

  // Types text (a line end is "\n"; the terminal turns it into a return).
  void type(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(master_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads what the terminal shows until it ends with the text, or the
  // program closes the terminal, or 10 seconds pass; gives everything read
  // since the last call, line ends as "\n".
  std::string read_until(const std::string& ending) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ends_with(shown_, ending) && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has closed the terminal
      for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\r') shown_ += buffer[i];
    }
    std::string out = shown_;
    shown_.clear();
    return out;
  }

  // Waits for the program to end; gives its exit status (128 plus the
  // signal that ended it), -1 if it did not end within 10 seconds.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      }
      drain();
    }
    return -1;
  }

 private:
  // Takes in what the terminal shows within 100 ms, for the next read.
  void drain() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) usleep(10 * 1000);  // the terminal is closed: nothing more comes
    for (ssize_t i = 0; i < n; ++i)
      if (buffer[i] != '\r') shown_ += buffer[i];
  }

  static bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  // Makes the terminal the controlling one of the new session, so that
  // Ctrl-C typed on it sends SIGINT.
  static void ioctl_controlling(int fd) {
#ifdef TIOCSCTTY
    ioctl(fd, TIOCSCTTY, 0);
#endif
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  std::string shown_;
};

}  // namespace qvtest
