#include "file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qvtool {

namespace {

// The reason a file of this mode is no regular file, or "".
std::string kind_problem(const std::string& path, mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return path + " is a directory";
  if (S_ISFIFO(mode)) return path + " is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return path + " is a socket, not a regular file";
  return path + " is a device, not a regular file";
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) return false;
  // One of them is still to be written: the same place is the same file.
  auto place = [&ec](const std::string& p) {
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    return ec ? std::filesystem::path(p) : std::filesystem::weakly_canonical(absolute, ec);
  };
  const std::filesystem::path pa = place(a);
  if (ec) return false;
  const std::filesystem::path pb = place(b);
  return !ec && pa == pb;
}

std::optional<std::string> not_a_regular_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "cannot open " + path + ": " + std::strerror(errno);
  std::string problem = kind_problem(path, st.st_mode);
  if (problem.empty()) return std::nullopt;
  return problem;
}

int open_regular_file(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  error = kind_problem(path, st.st_mode);
  if (!error.empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace qvtool
